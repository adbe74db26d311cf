// What the terminal tells of itself when asked at start-up: whether it takes
// 24-bit colours, the colours of its 16 themed entries, the size of its cells
// in pixels.
//
// The questions go out together, the device attributes' request last: every
// terminal answers that one, and answers in order, so its answer means that
// nothing more is coming. The front end waits for it at most
// kProbeDeadlineMs, so that a terminal that answers nothing costs no more.
// Direct colour is asked twice: a background set to 1:2:3 and read back with
// DECRQSS (a terminal that keeps 24-bit colours gives them back as they were
// set), and the RGB and Tc capabilities through XTGETTCAP.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/host/pc/vga.h"
#include "platform/host/terminal/key_decoder.h"

namespace host {

inline constexpr int kProbeDeadlineMs = 100;
// How long after the questions their answers may still come (over a slow
// link, or from a terminal that never answers the last): the key decoder
// waits for a late answer's rest this long (KeyDecoder::expectAnswers).
inline constexpr int kAnswersAwaitedMs = 3000;

struct TerminalTraits {
    bool directColour = false;
    uint16_t paletteKnown = 0;  // bit n: basic[n] is the terminal's colour n (0-7 normal, 8-15 bright)
    Rgb basic[16] = {};
    uint16_t cellWidthPx = 0;  // 0: not told
    uint16_t cellHeightPx = 0;
    bool attributesSeen = false;  // the last question's answer came: all answers are in
};

struct ProbeQuestions {
    bool directColour = false;
    bool palette = false;
    bool cellSize = false;
};

// The bytes that ask the questions; the device attributes' request ends them.
std::string probeQueries(ProbeQuestions questions);

// Reads one answer into `traits`; false when it is no answer to our questions.
bool takeAnswer(const TerminalAnswer& answer, TerminalTraits& traits);

}  // namespace host
