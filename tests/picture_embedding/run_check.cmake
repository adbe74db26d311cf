# Shared by the scripts: a headless run of a program, which must reach the
# conversation over its picture (no fatal message of the loading sequence).
function(expect_conversation program work)
  file(WRITE ${work}/keys " bye\r")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${program}
    INPUT_FILE ${work}/keys OUTPUT_VARIABLE screens ERROR_VARIABLE errors
    RESULT_VARIABLE code TIMEOUT 30)
  foreach(message "there was a file access error!" "this program is damaged!" "his picture is damaged!")
    string(FIND "${screens}" "${message}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${program} stopped with \"Tovik says ${message}\"")
    endif()
  endforeach()
  string(FIND "${screens}" "== graphics" at)
  if(at EQUAL -1 OR NOT code EQUAL 0)
    message(FATAL_ERROR "${program} did not reach the conversation (exit ${code}):\n${screens}\n${errors}")
  endif()
endfunction()

function(expect_block program)
  execute_process(COMMAND ${CHECKER} embedded ${program} ${PICTURE}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${program}: the picture block is not as it should be:\n${out}")
  endif()
endfunction()
