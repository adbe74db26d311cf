# The page in the browser, built by Emscripten: the core, the host's emulated
# PC and the page's front end, without the desktop's front ends. Included by
# the top directory in place of everything else when the toolchain is
# Emscripten's.
set(CHATTERLODE_PICTURE ${PROJECT_SOURCE_DIR}/assets/tovik.gif CACHE FILEPATH "The picture the program carries")
set(CHATTERLODE_WEB_OUTPUT ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the page's files go")

# The host ends a run by a C++ exception (exitProgram); the glue's
# exceptions, since Asyncify cannot unwind through WebAssembly's own.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

add_library(platform_services INTERFACE)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/replies ${PROJECT_BINARY_DIR}/replies)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/hw ${PROJECT_BINARY_DIR}/hw)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/picture ${PROJECT_BINARY_DIR}/picture)
add_subdirectory(${PROJECT_SOURCE_DIR}/src/app ${PROJECT_BINARY_DIR}/app)

set(host ${PROJECT_SOURCE_DIR}/src/platform/host)
add_library(host_pc STATIC
  ${host}/machine.cpp ${host}/line_input.cpp ${host}/font_data.cpp ${host}/cp852.cpp ${host}/cpu_probes.cpp
  ${host}/run.cpp ${host}/picture_offset.cpp ${host}/window/screen_image.cpp)

add_subdirectory(${PROJECT_SOURCE_DIR}/src/platform/host/web ${PROJECT_BINARY_DIR}/web-front-end)
