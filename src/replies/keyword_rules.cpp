#include "replies/keyword_rules.h"

namespace replies {

void normaliseInputLine(Text255& InputLine) {
    for (uint8_t i = 0; i < InputLine.length; ++i)
        if (InputLine.chars[i] >= 'a' && InputLine.chars[i] <= 'z') InputLine.chars[i] -= 0x20;
}

void applyKeywordRules(const Text255&, Text255&) {}

}  // namespace replies
