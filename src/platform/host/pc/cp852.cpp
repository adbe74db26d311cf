/*
 * Converts both ways between CP852 bytes and Unicode through one shared table, and between code
 * points and UTF-8. Showing text goes from the table to the encoder; reading it starts at the
 * decoder, whose result is then searched for in the table. No state is kept between calls.
 */
#include "platform/host/pc/cp852.h"

namespace host {

int unicodeToCp852(uint32_t codepoint) {
    if (codepoint < 0x20 || codepoint == 0x7F) return -1;
    if (codepoint < 0x7F) return static_cast<int>(codepoint);
    for (int byte = 0x80; byte < 256; ++byte)
        if (kCp852ToUnicode[byte] == codepoint) return byte;
    return -1;
}

int encodeUtf8(uint32_t c, char out[4]) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    // Code point 0x159 gives 0xC5 (0xC0 with 0x159 >> 6, which is 5) and 0x99 (0x80 with the low
    // six bits, 0x19).
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

int cp852ToUtf8(uint8_t byte, char out[4]) {
    const uint32_t c = kCp852ToUnicode[byte];
    return encodeUtf8(c == 0 ? ' ' : c, out);
}

size_t cp852ToUtf8(const uint8_t* bytes, size_t length, char* out) {
    size_t used = 0;
    for (size_t i = 0; i < length; ++i) used += static_cast<size_t>(cp852ToUtf8(bytes[i], out + used));
    out[used] = 0;
    return used;
}

int32_t decodeUtf8(const uint8_t* s, size_t size, size_t& used) {
    used = 1;
    const uint8_t lead = s[0];
    if (lead < 0x80) return lead;
    size_t length;
    uint32_t c;
    // 0xC0 and 0xC1 could only begin overlong forms of values below 0x80; refusing them here is
    // why the overlong check below needs no case for length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return -1;
    }
    if (size < length) return -1;
    for (size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return -1;
        c = (c << 6) | (s[i] & 0x3F);
    }
    // Overlong forms and surrogates are broken too.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    used = length;
    return static_cast<int32_t>(c);
}

}  // namespace host
