// Code page 852, the console's code page, as Unicode and as glyphs: 8x8 cells
// for the graphics mode's teletype, 8x16 for the text mode. Each glyph row is
// one byte, most significant bit leftmost. Data in font_data.cpp (generated).
#pragma once

#include <stdint.h>

namespace platform {

extern const uint16_t kCp852ToUnicode[256];
extern const uint8_t kGlyphs8x8[256][8];
extern const uint8_t kGlyphs8x16[256][16];

// The CP852 byte of a Unicode character, or -1 when the code page lacks it.
// Control bytes are not given for their symbol glyphs: those come as keys.
int unicodeToCp852(uint32_t codepoint);

// Appends the UTF-8 form of the byte's character to `out`; gives the count (1-3).
int cp852ToUtf8(uint8_t byte, char out[4]);

}  // namespace platform
