# Compiles read_only_view_check.cpp with ATTEMPT 0, which must build, and with
# each of ATTEMPTS, which must fail: the compiler keeps front ends from
# changing the machine.
set(include_flags "")
foreach(folder IN LISTS INCLUDES)
  list(APPEND include_flags -I${folder})
endforeach()
foreach(attempt 0 ${ATTEMPTS})
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${include_flags} -DATTEMPT=${attempt} ${SOURCE}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
  if(attempt EQUAL 0 AND NOT result EQUAL 0)
    message(FATAL_ERROR "a front end that only reads the machine does not build:\n${errors}")
  elseif(NOT attempt EQUAL 0 AND result EQUAL 0)
    message(FATAL_ERROR "attempt ${attempt} of read_only_view_check.cpp changes the machine from a front end and builds")
  endif()
  message(STATUS "attempt ${attempt}: ${result}")
endforeach()
