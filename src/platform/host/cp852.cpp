// Code page 852 to and from Unicode, from the table in font_data.cpp.
#include "platform/host/font.h"

namespace platform {

int unicodeToCp852(uint32_t codepoint) {
    if (codepoint < 0x20 || codepoint == 0x7F) return -1;
    if (codepoint < 0x7F) return static_cast<int>(codepoint);
    // ASCII is answered above, so only the upper half is searched; the lowest matching byte wins.
    for (int byte = 0x80; byte < 256; ++byte)
        if (kCp852ToUnicode[byte] == codepoint) return byte;
    return -1;
}

// Writes no terminating NUL, so callers must use the returned count.
int cp852ToUtf8(uint8_t byte, char out[4]) {
    uint32_t c = kCp852ToUnicode[byte];
    if (c == 0) c = ' ';  // the blank glyph
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    // U+0141, for example, gives C5 81.
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    // Table entries are 16 bits wide, so three bytes always suffice: U+2591 gives E2 96 91.
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

}  // namespace platform
