// Text255: the length-counted text of up to 255 one-byte characters that every
// message, typed line and reply is held in, and TextRef, a read-only view of a
// fixed text built into the program (a table row, a screen line).
//
// Bytes are in the console's code page; the program's own texts use only bytes
// that code pages 437 and 852 share (0xAE and 0xAF are the frame marks).
#pragma once

#include <stddef.h>
#include <stdint.h>

inline constexpr uint16_t kText255Capacity = 255;

struct Text255 {
    uint8_t length = 0;
    uint8_t chars[kText255Capacity] = {};
};

struct TextRef {
    const char* chars;
    uint8_t length;

    constexpr uint8_t at(uint8_t i) const { return static_cast<uint8_t>(chars[i]); }
};

namespace text {

// A fixed text from a string literal; the literal's terminator is not counted.
template <size_t N>
constexpr TextRef ref(const char (&literal)[N]) {
    static_assert(N >= 1 && N - 1 <= kText255Capacity, "a text holds at most 255 characters");
    return TextRef{literal, static_cast<uint8_t>(N - 1)};
}

// Replaces the whole content of `to`.
constexpr void assign(Text255& to, TextRef from) {
    to.length = from.length;
    for (uint8_t i = 0; i < from.length; ++i) to.chars[i] = from.at(i);
}

constexpr bool equals(const Text255& a, TextRef b) {
    if (a.length != b.length) return false;
    for (uint8_t i = 0; i < b.length; ++i)
        if (a.chars[i] != b.at(i)) return false;
    return true;
}

// True when the first b.length characters of `a` are those of `b`.
constexpr bool startsWith(const Text255& a, TextRef b) {
    if (a.length < b.length) return false;
    for (uint8_t i = 0; i < b.length; ++i)
        if (a.chars[i] != b.at(i)) return false;
    return true;
}

inline TextRef view(const Text255& t) {
    return TextRef{reinterpret_cast<const char*>(t.chars), t.length};
}

}  // namespace text
