# Compiles each of SOURCES (and checks each of HEADERS on its own) with FLAGS,
# the 16-bit target's, seeing only the core's include folders; fails on the
# first error or warning.
file(MAKE_DIRECTORY ${OUTPUT})
set(flags ${FLAGS})
set(include_flags "")
foreach(folder IN LISTS INCLUDES)
  list(APPEND include_flags -I${folder})
endforeach()
foreach(source IN LISTS SOURCES)
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${COMPILER} ${flags} ${include_flags} -c ${source} -o ${OUTPUT}/${name}.o
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "not freestanding 16-bit code: ${source}")
  endif()
  message(STATUS "ok ${source}")
endforeach()
foreach(header IN LISTS HEADERS)
  execute_process(COMMAND ${COMPILER} ${flags} ${include_flags} -fsyntax-only -x c++ -include ${header} /dev/null
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "not a freestanding 16-bit header: ${header}")
  endif()
  message(STATUS "ok ${header}")
endforeach()
