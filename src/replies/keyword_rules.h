// Input normalisation and the keyword rules that replace the pool's line with
// a fixed answer for the empty line, names, greetings and rude words.
#pragma once

#include <stdint.h>

#include "platform/text255.h"

namespace replies {

// Upper-cases the letters a to z in place; every other byte stays.
void normaliseInputLine(Text255& InputLine);

// Tests every rule in table order on the normalised line; each match puts its
// reply into CurrentReply, so the last match decides.
void applyKeywordRules(const Text255& InputLine, Text255& CurrentReply);

}  // namespace replies
