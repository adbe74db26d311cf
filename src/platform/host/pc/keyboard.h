// The keyboard: the type-ahead queue that front ends fill, and readKey.
#pragma once

#include "platform/host/pc/key_codes.h"
#include "platform/host/pc/machine.h"

namespace host {

bool pushKey(KeyQueue& queue, Key key);  // false (and counted) when full
bool popKey(KeyQueue& queue, Key& key);

}  // namespace host
