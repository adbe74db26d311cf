// Modules that stand in for the window module in the loader's tests, one per
// build of this file:
//   MODULE_MARKER       this build's stamps and a window that never opens;
//                       loading it writes the file named by
//                       CHATTERLODE_TEST_MARKER, so a test sees whether it
//                       ran at all
//   MODULE_OTHER_BUILD  the stamps of a build whose machine is laid out
//                       otherwise
//   MODULE_GARBAGE      an entry that gives an address where nothing is
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/host/window/window_module.h"

namespace {

__attribute__((constructor)) void markLoaded() {
    if (const char* marker = getenv("CHATTERLODE_TEST_MARKER")) {
        const int fd = open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) close(fd);
    }
}

host::FrontEnd* noWindow() { return nullptr; }

constexpr host::WindowModuleInterface stamps() {
    host::WindowModuleInterface interface = host::windowModuleStamps(noWindow);
#ifdef MODULE_OTHER_BUILD
    interface.machineSize += 8;
#endif
    return interface;
}

constexpr host::WindowModuleInterface kInterface = stamps();

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::WindowModuleInterface* chatterlode_window_module() {
#ifdef MODULE_GARBAGE
    return reinterpret_cast<const host::WindowModuleInterface*>(0x1234);
#else
    return &kInterface;
#endif
}
