// The first hundredth of the day whose clock draws a pool line of a given
// length: for the tests of long replies (the transcript's, the page's in the
// browser), which fix their clocks there.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "platform/services.h"
#include "replies/reply_pool.h"

namespace support {

inline bool clockForReplyOf(uint8_t length, platform::ClockReading& reading, Text255& line) {
    for (uint32_t t = 0; t < 24u * 360000u; ++t) {
        reading = platform::ClockReading{static_cast<uint8_t>(t / 360000), static_cast<uint8_t>(t / 6000 % 60),
                                         static_cast<uint8_t>(t / 100 % 60), static_cast<uint8_t>(t % 100)};
        replies::poolLine(replies::poolIndexFor(reading), line);
        if (line.length == length) return true;
    }
    return false;
}

// Prints that time of day as HH:MM:SS.hh and the line under it, for a test
// that fixes a run's clock there; false where no pick has that length.
inline bool printClockForReplyOf(uint8_t length) {
    platform::ClockReading reading;
    Text255 line;
    if (!clockForReplyOf(length, reading, line)) return false;
    printf("%02u:%02u:%02u.%02u\n%.*s\n", reading.hours, reading.minutes, reading.seconds, reading.hundredths,
           static_cast<int>(line.length), reinterpret_cast<const char*>(line.chars));
    return true;
}

}  // namespace support
