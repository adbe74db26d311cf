// The program's side: finds the module by the running executable's place.
#include "platform/host/window/window_module.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace host {

namespace {

constexpr char kModuleName[] = "chatterlode-window.so";

std::string executableFolder() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string{} : folder.substr(0, slash);
}

}  // namespace

std::unique_ptr<FrontEnd> loadWindowFrontEnd() {
    // The same test as the window's own: without a display to name there is
    // nothing to load.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("SDL_VIDEODRIVER")) return nullptr;
    const std::string folder = executableFolder();
    if (folder.empty()) return nullptr;
    // The build tree keeps the module beside the program; an install keeps it
    // in its library folder, at this path from the program's folder.
    void* module = nullptr;
    std::string tried;
    for (const std::string& path : {folder + "/" + kModuleName,
                                    folder + "/" CHATTERLODE_WINDOW_MODULE_FROM_PROGRAM "/" + kModuleName}) {
        if (access(path.c_str(), F_OK) != 0) continue;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module) break;
        const char* why = dlerror();
        tried = why ? why : path;
    }
    if (!module) {
        fprintf(stderr, "chatterlode: no window: %s\n",
                tried.empty() ? "the window module " CHATTERLODE_WINDOW_MODULE_FROM_PROGRAM "/chatterlode-window.so is missing"
                              : tried.c_str());
        return nullptr;
    }
    // Kept loaded for the rest of the run: the front end's code lives there.
    auto entry = reinterpret_cast<ChatterlodeWindowEntry>(dlsym(module, CHATTERLODE_WINDOW_ENTRY));
    if (!entry) {
        fprintf(stderr, "chatterlode: no window: the window module has no entry\n");
        return nullptr;
    }
    return std::unique_ptr<FrontEnd>(entry());
}

}  // namespace host
