# Compiles each of SOURCES with the flags of the 16-bit target; fails on the
# first error or warning.
file(MAKE_DIRECTORY ${OUTPUT})
foreach(source IN LISTS SOURCES)
  get_filename_component(name ${source} NAME_WE)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -m16 -Os -ffreestanding -fno-exceptions -fno-rtti
            -fno-threadsafe-statics -Wall -Wextra -Werror -I${SOURCE_ROOT} -c ${source} -o ${OUTPUT}/${name}.o
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "not freestanding 16-bit code: ${source}")
  endif()
  message(STATUS "ok ${source}")
endforeach()
