// The reference LZW decoder that the tests hold the program's to, written
// from the picture format's rules alone, the plain way (every code bit by
// bit, every chain walked into a string of its own, the whole image data in
// one piece), with nothing shared with the program's code. It also tells what
// it met on the way, for the checks of our own encoder's output.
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

// What a decoding met.
struct Walk {
    bool endCode = false;            // it ended on the end code (else on bad data or the data's end)
    bool invalid = false;            // it ended on a chain that meets an entry not yet made
    bool codeAboveNextFree = false;  // a code above the next entry to be made came
    bool clearMissed = false;        // a code other than clear came with 4,095 entries made
    bool clearEarly = false;         // a clear came after codes, with fewer than 4,095 entries made
    unsigned clears = 0;             // clear codes read
    unsigned highestNextFree = 0;    // the most entries the table held, the first free index
    size_t pixels = 0;               // pixels given
    bool cut = false;                // it stopped short of a string that would pass the most pixels asked for
};

// Decodes `codes` with minimum code size `m`, giving each pixel in stream
// order to `put` (a callable taking the pixel's index and its byte), and no
// more than `mostPixels` of them.
template <typename Put>
Walk walk(uint8_t m, const std::vector<uint8_t>& codes, Put&& put, size_t mostPixels = SIZE_MAX) {
    Walk walk;
    if (m > 11) return walk;
    const uint32_t clear = 1u << m, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096);
    uint32_t width = m + 1, nextFree = clear + 2, previous = 0xFFFF;
    uint8_t previousFirst = 0;
    size_t bit = 0;
    // Each string is gathered from its last byte down, from the end of this
    // array: a chain through every entry, its root and one first byte more.
    uint8_t string[4096 + 2];
    for (;;) {
        // A code is used only while some code byte lies behind its last bit.
        if (bit / 8 + (bit % 8 + width) / 8 >= codes.size()) return walk;
        uint32_t code = 0;
        for (uint32_t i = 0; i < width; ++i, ++bit) code |= ((codes[bit / 8] >> (bit % 8)) & 1u) << i;
        if (code == clear) {
            ++walk.clears;
            if (previous != 0xFFFF && nextFree != 4095) walk.clearEarly = true;
            width = m + 1;
            nextFree = clear + 2;
            previous = 0xFFFF;
            continue;
        }
        if (nextFree == 4095) walk.clearMissed = true;
        if (code == end) {
            walk.endCode = true;
            return walk;
        }
        size_t first = sizeof string;
        uint32_t k = code;
        if (code >= nextFree) {
            walk.codeAboveNextFree |= code > nextFree;
            string[--first] = previousFirst;
            k = previous;
        }
        uint32_t steps = 0;
        while (k >= clear) {
            // An entry not made yet (a first code after a clear that is no
            // root, too), or a chain longer than the entries made: a circle.
            if (k >= nextFree || ++steps > nextFree - clear - 2) {
                walk.invalid = true;
                return walk;
            }
            string[--first] = suffix[k];
            k = prefix[k];
        }
        previousFirst = static_cast<uint8_t>(k);
        string[--first] = previousFirst;
        if (previous != 0xFFFF && nextFree <= 4095) {
            prefix[nextFree] = static_cast<uint16_t>(previous);
            suffix[nextFree] = previousFirst;
            ++nextFree;
            if (nextFree > walk.highestNextFree) walk.highestNextFree = nextFree;
            if (nextFree >= (1u << width) && width < 12) ++width;
        }
        previous = code;
        if (sizeof string - first > mostPixels - walk.pixels) {
            walk.cut = true;
            return walk;
        }
        for (size_t i = first; i < sizeof string; ++i) put(walk.pixels++, string[i]);
    }
}

// Decodes `codes` with minimum code size `m` into `framebuffer` (65,536
// bytes), later pixels writing over earlier ones from offset 0 again.
inline Walk decode(uint8_t m, const std::vector<uint8_t>& codes, uint8_t* framebuffer,
                   size_t mostPixels = SIZE_MAX) {
    return walk(
        m, codes, [framebuffer](size_t at, uint8_t pixel) { framebuffer[at & 0xFFFF] = pixel; }, mostPixels);
}

}  // namespace reference
