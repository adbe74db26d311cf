// The module's side: its entry, handing over the window front end's maker
// with this build's stamps.
#include "platform/host/window/window_front_end.h"
#include "platform/host/window/window_module.h"

namespace {

host::FrontEnd* makeFrontEnd() { return host::makeWindowFrontEnd().release(); }

constexpr host::WindowModuleInterface kInterface = host::windowModuleStamps(makeFrontEnd);

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::WindowModuleInterface* chatterlode_window_module() {
    return &kInterface;
}
