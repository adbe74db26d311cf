// The window as a module loaded at run time: the program links neither SDL2
// nor X11, so a start in a terminal or headless loads neither. Where a
// display is named, loadWindowFrontEnd() opens chatterlode-window.so and asks
// it for its front end, but only from a place that no one but its owner (or
// root) can change: beside the program's real path, or in the library folder
// of the install that the program was configured for. The folder, the file
// and every folder above them must be owned by root or by the user running
// the program and writable by no one else, as ssh and sudo hold their own
// files. The file is opened and checked before it is loaded, and what is
// loaded is the file checked (through /proc/self/fd).
#pragma once

#include <stdint.h>

#include <memory>

#include "platform/host/pc/front_end.h"
#include "platform/host/pc/machine.h"

// The module's one entry: it hands back the interface below, which lives in
// the module itself.
#define CHATTERLODE_WINDOW_ENTRY "chatterlode_window_module"

namespace host {

// What the module hands over, stamped so that a module of another build, or
// of something else, is turned away before any of its code is called.
struct WindowModuleInterface {
    uint32_t magic;          // kWindowModuleMagic
    uint32_t interfaceSize;  // sizeof(WindowModuleInterface)
    uint32_t machineSize;    // sizeof(Machine): the structure the front end reads
    uint32_t frontEndSize;   // sizeof(FrontEnd)
    char version[16];        // the program's version, as CHATTERLODE_VERSION
    // makeWindowFrontEnd() of window_front_end.h, as a plain pointer: null
    // without a display.
    FrontEnd* (*makeFrontEnd)();
};

inline constexpr uint32_t kWindowModuleMagic = 0x774C6843u;  // "ChLw"

// The stamps of this build, for the module to hand back.
constexpr WindowModuleInterface windowModuleStamps(FrontEnd* (*makeFrontEnd)()) {
    WindowModuleInterface interface{kWindowModuleMagic, sizeof(WindowModuleInterface), sizeof(Machine),
                                    sizeof(FrontEnd), {}, makeFrontEnd};
    const char* version = CHATTERLODE_VERSION;
    for (size_t i = 0; version[i] && i + 1 < sizeof interface.version; ++i) interface.version[i] = version[i];
    return interface;
}

// Null when no display is named, when the module is not there, is refused or
// does not load (a note then goes to standard error), or when its window does
// not open.
std::unique_ptr<FrontEnd> loadWindowFrontEnd();

}  // namespace host

extern "C" {
using ChatterlodeWindowEntry = const host::WindowModuleInterface* (*)();
}
