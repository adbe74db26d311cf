// The front end for a desktop window: the machine's screens as a VGA monitor
// shows them, at 4:3 in a resizable window, and the keyboard's typed text into
// the keyboard queue in CP852.
#pragma once

#include <memory>

#include "platform/host/pc/front_end.h"

namespace host {

// The run's exit code when the connection to the display is lost (the X
// server ended): 69, "service unavailable" in the BSD convention of
// <sysexits.h>. Distinct from 1, the code of ended input, which Xlib's own
// handler would give.
inline constexpr int kDisplayLostExitCode = 69;

// Null when no display is available: SDL's video does not start, or starts
// only with a driver that shows nothing (offscreen, dummy).
std::unique_ptr<FrontEnd> makeWindowFrontEnd();

}  // namespace host
