// Code page 852, the console's code page, and the one UTF-8 codec that the
// front ends use to show it and to read typed text into it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace host {

// Unicode of every byte as the console shows it (control bytes as their
// symbol glyphs; byte 0 as 0, the blank glyph). In font_data.cpp.
extern const uint16_t kCp852ToUnicode[256];

// The CP852 byte of a Unicode character, or -1 when the code page lacks it.
// Control characters are not given for their symbol glyphs: those come as keys.
int unicodeToCp852(uint32_t codepoint);

// The UTF-8 form of `codepoint` (below 0x10000) into `out`; gives the count (1-3).
int encodeUtf8(uint32_t codepoint, char out[4]);

// The UTF-8 form of the byte's character as the console shows it (byte 0 as a space).
int cp852ToUtf8(uint8_t byte, char out[4]);
// The UTF-8 form of `length` bytes, each as above, into `out` (room for 4
// bytes a byte and one more), followed by a 0; gives the count before the 0.
size_t cp852ToUtf8(const uint8_t* bytes, size_t length, char* out);

// One character from `s` (of `size` bytes, at least 1): its code point, or -1
// for a broken or cut sequence, whose first byte alone is then consumed. Sets
// `used` to the bytes consumed.
int32_t decodeUtf8(const uint8_t* s, size_t size, size_t& used);

}  // namespace host
