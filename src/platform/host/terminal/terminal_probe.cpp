#include "platform/host/terminal/terminal_probe.h"

#include <stdio.h>
#include <string.h>

namespace host {

namespace {

// The background colour 1:2:3, as ITU T.416 writes it (colons, an empty
// colour space); read back, it is 1:2:3 again only where 24-bit colours are kept.
constexpr char kDirectColourQuestion[] = "\x1b[48:2::1:2:3m\x1bP$qm\x1b\\\x1b[0m";
// XTGETTCAP for "RGB" and "Tc", the names in hexadecimal.
constexpr char kCapabilityQuestion[] = "\x1bP+q524742;5463\x1b\\";
constexpr char kCellSizeQuestion[] = "\x1b[16t";
constexpr char kAttributesQuestion[] = "\x1b[c";

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }

// "rgb:R/G/B" with one to four hexadecimal digits a component.
bool parseRgb(const char* text, Rgb& out) {
    if (strncmp(text, "rgb:", 4) != 0) return false;
    text += 4;
    uint8_t channel[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t value = 0;
        int digits = 0;
        for (; digits < 5; ++digits, ++text) {
            char c = *text;
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) break;
            value = value * 16 + uint32_t(d);
        }
        if (digits == 0 || digits > 4) return false;
        uint32_t most = (1u << (4 * digits)) - 1;
        channel[i] = static_cast<uint8_t>((value * 255 + most / 2) / most);
        if (i < 2 && *text++ != '/') return false;
    }
    if (*text != '\0') return false;
    out = Rgb{channel[0], channel[1], channel[2]};
    return true;
}

}  // namespace

std::string probeQueries(ProbeQuestions questions) {
    std::string out;
    if (questions.directColour) {
        out += kDirectColourQuestion;
        out += kCapabilityQuestion;
    }
    if (questions.palette) {
        for (int n = 0; n < 16; ++n) {
            char query[16];
            snprintf(query, sizeof query, "\x1b]4;%d;?\x1b\\", n);
            out += query;
        }
    }
    if (questions.cellSize) out += kCellSizeQuestion;
    out += kAttributesQuestion;
    return out;
}

bool takeAnswer(const TerminalAnswer& answer, TerminalTraits& traits) {
    if (answer.cut) return false;
    const std::string text(answer.text, answer.length);
    switch (answer.kind) {
    case TerminalAnswer::Kind::Dcs:
        if (text.size() >= 3 && text.compare(1, 2, "$r") == 0) {
            // The SGR state as the terminal keeps it; the background as set,
            // in either separator, only if it kept all 24 bits. (Terminals
            // differ in the digit that says valid; the contents say enough.)
            if (text.find("48:2::1:2:3") != std::string::npos || text.find("48:2:1:2:3") != std::string::npos ||
                text.find("48;2;1;2;3") != std::string::npos)
                traits.directColour = true;
            return true;
        }
        if (startsWith(text, "1+r")) {
            // A capability the terminal has: "RGB" or "Tc", with or without a value.
            if (startsWith(text.substr(3), "524742") || startsWith(text.substr(3), "5463")) traits.directColour = true;
            return true;
        }
        return startsWith(text, "0+r");
    case TerminalAnswer::Kind::Osc: {
        int n = -1, used = 0;
        if (sscanf(text.c_str(), "4;%d;%n", &n, &used) != 1 || used == 0 || n < 0 || n > 15) return false;
        Rgb colour;
        if (!parseRgb(text.c_str() + used, colour)) return false;
        traits.basic[n] = colour;
        traits.paletteKnown = static_cast<uint16_t>(traits.paletteKnown | (1u << n));
        return true;
    }
    case TerminalAnswer::Kind::Csi:
        if (answer.final == 'c' && startsWith(text, "?")) {
            traits.attributesSeen = true;
            return true;
        }
        if (answer.final == 't') {
            unsigned kind = 0, height = 0, width = 0;
            char end = 0;
            if (sscanf(text.c_str(), "%u;%u;%u%c", &kind, &height, &width, &end) == 3 && kind == 6 && height > 0 &&
                width > 0 && height < 1000 && width < 1000) {
                traits.cellHeightPx = static_cast<uint16_t>(height);
                traits.cellWidthPx = static_cast<uint16_t>(width);
                return true;
            }
        }
        return false;
    case TerminalAnswer::Kind::None: return false;
    }
    return false;
}

}  // namespace host
