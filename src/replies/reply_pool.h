// The reply pool: the persona's canned lines, one of which answers every line
// that no keyword rule catches.
#pragma once

#include <stdint.h>

#include "platform/services.h"
#include "platform/text255.h"

namespace replies {

inline constexpr uint8_t kPoolSize = 202;

extern const TextRef ReplyPool[kPoolSize];

// The index that a pick made at this clock reading draws: 0 to 201, every
// index equally likely over the readings of a day.
uint8_t poolIndexFor(platform::ClockReading reading);

// Line `index` (0 to 201) of the pool, unpacked from the program's packed copy
// into `to`, whole.
void poolLine(uint8_t index, Text255& to);

// Reads the clock and puts the entry it draws into CurrentReply, whole.
void pickPoolReply(platform::Machine& pc, Text255& CurrentReply);

}  // namespace replies
