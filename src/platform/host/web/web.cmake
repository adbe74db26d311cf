# The page in the browser, built by Emscripten: the seam, the core, the host's
# emulated PC and the page's front end (web/), without the desktop's front
# ends and tests. The top directory includes this in place of the rest when
# the toolchain is Emscripten's.
set(CHATTERLODE_PICTURE ${PROJECT_SOURCE_DIR}/assets/tovik.gif CACHE FILEPATH "The picture the program carries")
set(CHATTERLODE_WEB_OUTPUT ${PROJECT_BINARY_DIR}/web CACHE PATH "Where the page's files go")

# Small rather than fast, for the download: the page spends its time waiting.
# No exceptions or run-time types: a run ends suspended (web_run.cpp), so
# nothing throws, and the standard library's own failures abort.
# The toolchain's -Oz also marks every function not to be inlined (leaving
# inlining to its module optimiser, which takes only the tiniest and those
# called once); the compiler's own size-minded inlining, allowed again, takes
# accessors and small helpers into their callers, which is smaller still.
add_compile_options(-Oz -sINLINING_LIMIT=0 -fno-exceptions -fno-rtti)
# Linked as one: what no caller across files reaches goes, and the rest is
# inlined and folded over the whole program.
add_compile_options(-flto)
add_link_options(-flto)

add_subdirectory(src/platform)
add_subdirectory(src/replies)
add_subdirectory(src/hw)
add_subdirectory(src/picture)
add_subdirectory(src/app)
add_subdirectory(src/platform/host)  # the PC alone (without run.cpp), then web/
