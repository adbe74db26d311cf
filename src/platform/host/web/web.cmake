# The page in the browser, built by Emscripten: the seam, the core, the host's
# emulated PC and the page's front end (web/), without the desktop's front
# ends and tests. The top directory includes this in place of the rest when
# the toolchain is Emscripten's.
set(CHATTERLODE_PICTURE ${PROJECT_SOURCE_DIR}/assets/tovik.gif CACHE FILEPATH "The picture the program carries")
set(CHATTERLODE_WEB_OUTPUT ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the page's files go")

add_subdirectory(src/platform)
add_subdirectory(src/replies)
add_subdirectory(src/hw)
add_subdirectory(src/picture)
add_subdirectory(src/app)
add_subdirectory(src/platform/host)  # the PC alone, then web/
