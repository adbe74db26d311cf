// A second decoder for the fuzz target to hold the real one to: the same
// decisions, written the plain way (every code bit by bit, every chain walked
// into a string of its own, the whole image data in one piece), with nothing
// shared with the program's code.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

namespace reference {

// The sub-blocks' data bytes from `at` to the end, length bytes of 0 passed
// over like any other, and a block cut short by the end taken as far as it goes.
inline std::vector<uint8_t> gatherCodeBytes(const uint8_t* data, size_t size, size_t at) {
    std::vector<uint8_t> out;
    while (at < size) {
        size_t length = data[at++];
        for (size_t i = 0; i < length && at < size; ++i) out.push_back(data[at++]);
    }
    return out;
}

// Decodes `codes` with minimum code size `m` into `framebuffer` (65,536 bytes).
inline void decode(uint8_t m, const std::vector<uint8_t>& codes, uint8_t* framebuffer) {
    if (m > 11) return;
    const uint32_t clear = 1u << m, end = clear + 1;
    static uint16_t prefix[4096];
    static uint8_t suffix[4096];
    uint32_t width = m + 1, nextFree = clear + 2, previous = 0xFFFF;
    uint8_t previousFirst = 0;
    uint16_t offset = 0;
    size_t bit = 0;
    std::vector<uint8_t> string;
    for (;;) {
        // A code is used only while some code byte lies behind its last bit.
        if (bit / 8 + (bit % 8 + width) / 8 >= codes.size()) return;
        uint32_t code = 0;
        for (uint32_t i = 0; i < width; ++i, ++bit) code |= ((codes[bit / 8] >> (bit % 8)) & 1u) << i;
        if (code == clear) {
            width = m + 1;
            nextFree = clear + 2;
            previous = 0xFFFF;
            continue;
        }
        if (code == end) return;
        string.clear();
        uint32_t k = code;
        if (code >= nextFree) {
            string.push_back(previousFirst);
            k = previous;
        }
        uint32_t steps = 0;
        while (k >= clear) {
            if (k >= nextFree) return;
            if (++steps > nextFree - clear - 2) return;  // a circle
            string.push_back(suffix[k]);
            k = prefix[k];
        }
        previousFirst = static_cast<uint8_t>(k);
        string.push_back(previousFirst);
        if (previous != 0xFFFF && nextFree <= 4095) {
            prefix[nextFree] = static_cast<uint16_t>(previous);
            suffix[nextFree] = previousFirst;
            ++nextFree;
            if (nextFree >= (1u << width) && width < 12) ++width;
        }
        previous = code;
        for (size_t i = string.size(); i-- > 0;) framebuffer[offset++] = string[i];
    }
}

}  // namespace reference
