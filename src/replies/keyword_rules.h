// Input normalisation and the keyword rules that replace the pool's line with
// a fixed answer for the empty line, names, greetings and rude words.
#pragma once

#include <stdint.h>

#include "platform/text255.h"

namespace replies {

// How a rule's pattern is compared with the normalised line, byte for byte.
enum class MatchMode : uint8_t {
    WholeLine,  // the line is the pattern
    FirstWord,  // the line begins with the pattern, a word and one space
    Prefix,     // the line begins with the pattern, a word stem
};

struct KeywordRule {
    TextRef pattern;
    MatchMode mode;
    TextRef reply;
};

inline constexpr uint8_t kKeywordRuleCount = 113;

// The rules in the order they are tested; no line matches two of them.
extern const KeywordRule (&KeywordTable)[kKeywordRuleCount];

// Upper-cases the letters a to z in place; every other byte stays.
void normaliseInputLine(Text255& InputLine);

bool ruleMatches(const KeywordRule& rule, const Text255& InputLine);

// Tests every rule in table order on the normalised line; each match puts its
// reply into CurrentReply, so the last match decides.
void applyKeywordRules(const Text255& InputLine, Text255& CurrentReply);

}  // namespace replies
