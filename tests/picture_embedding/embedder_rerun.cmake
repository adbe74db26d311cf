# The embedding step run again on a program that has its block: the same
# image changes nothing, another image replaces the block (never a second
# block behind the first), and bad input is refused with a message.
include(${CMAKE_CURRENT_LIST_DIR}/run_check.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/chatterlode)
file(COPY_FILE ${CHATTERLODE} ${copy})

function(embed exe image expected_result)
  execute_process(COMMAND ${EMBEDDER} ${exe} ${image} RESULT_VARIABLE code ERROR_VARIABLE err)
  if(expected_result STREQUAL "ok" AND NOT code EQUAL 0)
    message(FATAL_ERROR "embedding ${image} into ${exe} failed: ${err}")
  elseif(expected_result STREQUAL "refused")
    if(code EQUAL 0 OR NOT err MATCHES "picture_embedder: ")
      message(FATAL_ERROR "embedding ${image} into ${exe} was not refused with a message (exit ${code}): ${err}")
    endif()
  endif()
endfunction()

embed(${copy} ${PICTURE} ok)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CHATTERLODE} ${copy} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "embedding the same image again changed the program")
endif()

# Another image (a 1x1 GIF) takes the old block's place, then the stored one
# comes back to the very same file.
embed(${copy} ${FIXTURES}/one_pixel.gif ok)
file(SIZE ${CHATTERLODE} built_size)
file(SIZE ${FIXTURES}/one_pixel.gif small_size)
file(SIZE ${PICTURE} picture_size)
file(SIZE ${copy} replaced_size)
math(EXPR expected "${built_size} - ${picture_size} + ${small_size}")
if(NOT replaced_size EQUAL expected)
  message(FATAL_ERROR "a new image left ${replaced_size} bytes, expected ${expected}: the old block was kept")
endif()
set(saved_picture ${PICTURE})
set(PICTURE ${FIXTURES}/one_pixel.gif)
expect_block(${copy})
set(PICTURE ${saved_picture})
embed(${copy} ${PICTURE} ok)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CHATTERLODE} ${copy} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "putting the stored image back did not give the built program again")
endif()
expect_conversation(${copy} ${WORK})

# Refusals: a file without the record, an image that is not a GIF, a missing file.
embed(${PICTURE} ${PICTURE} refused)
embed(${copy} ${CMAKE_CURRENT_LIST_FILE} refused)
embed(${WORK}/missing ${PICTURE} refused)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CHATTERLODE} ${copy} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "a refused embedding changed the program")
endif()
