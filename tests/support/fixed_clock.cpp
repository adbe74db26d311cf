// Loaded into a run of the program (LD_PRELOAD) by the terminal's tests: the
// wall clock stands at the time of day FIXED_CLOCK names (HH:MM:SS.hh, on the
// first day of 1970; run it with TZ=UTC), so that the replies the clock draws
// are known. Every other clock, and every run without FIXED_CLOCK, is the
// system's.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace {

bool fixed = false;
timespec fixedTime{};

__attribute__((constructor)) void readFixedClock() {
    const char* setting = getenv("FIXED_CLOCK");
    unsigned hours, minutes, seconds, hundredths;
    if (!setting || sscanf(setting, "%u:%u:%u.%u", &hours, &minutes, &seconds, &hundredths) != 4) return;
    fixedTime.tv_sec = static_cast<time_t>(hours * 3600u + minutes * 60u + seconds);
    fixedTime.tv_nsec = static_cast<long>(hundredths) * 10000000L;
    fixed = true;
}

}  // namespace

extern "C" int clock_gettime(clockid_t clock, timespec* now) {
    using ClockGettime = int (*)(clockid_t, timespec*);
    static ClockGettime system = nullptr;
    if (fixed && clock == CLOCK_REALTIME) {
        *now = fixedTime;
        return 0;
    }
    if (!system) system = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return system(clock, now);
}
