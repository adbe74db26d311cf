// The module's side: its entry over the window front end.
#include "platform/host/window/window_front_end.h"
#include "platform/host/window/window_module.h"

extern "C" __attribute__((visibility("default"))) host::FrontEnd* chatterlode_window_front_end() {
    return host::makeWindowFrontEnd().release();
}
