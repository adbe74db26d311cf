// The window as a module loaded at run time: the program links neither SDL2
// nor X11, so a start in a terminal or headless loads neither. Where a
// display is named, loadWindowFrontEnd() opens chatterlode-window.so (beside
// the executable in the build tree, or in the library folder of the install)
// and asks it for its front end.
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"

// The module's one entry: makeWindowFrontEnd() of window_front_end.h, handed
// over as a plain pointer (null without a display).
#define CHATTERLODE_WINDOW_ENTRY "chatterlode_window_front_end"
extern "C" {
using ChatterlodeWindowEntry = host::FrontEnd* (*)();
}

namespace host {

// Null when no display is named, when the module is not there or does not
// load (a note then goes to standard error), or when its window does not open.
std::unique_ptr<FrontEnd> loadWindowFrontEnd();

}  // namespace host
