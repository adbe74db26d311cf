# `cmake --install` into fresh prefixes, plainly and with --strip: the
# installed program must carry its block at its recorded offset and reach
# the conversation over the picture.
include(${CMAKE_CURRENT_LIST_DIR}/run_check.cmake)

foreach(way plain strip)
  set(prefix ${WORK}/${way})
  file(REMOVE_RECURSE ${prefix})
  file(MAKE_DIRECTORY ${prefix})
  set(extra "")
  if(way STREQUAL "strip")
    set(extra --strip)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${extra}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cmake --install (${way}) failed:\n${out}")
  endif()
  get_filename_component(name ${CHATTERLODE} NAME)
  set(installed ${prefix}/${GAMESDIR}/${name})
  if(NOT EXISTS ${installed})
    message(FATAL_ERROR "the install (${way}) put no ${installed}")
  endif()
  expect_block(${installed})
  expect_conversation(${installed} ${prefix})
endforeach()
