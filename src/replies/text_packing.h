// Texts packed by byte pairs, unpacked one line at a time.
//
// The reply pool is most of the program's data, and a 16-bit DOS program has
// little room, so its lines are carried packed (tools/replies/pack_pool.py
// makes the tables). Printable ASCII (0x20-0x7E) stands for itself; every
// other byte value is a pair symbol that stands for two symbols, each a
// character or again a pair, so a line's symbols expand depth first back to
// its characters. Lines share no pair across their ends, so each line unpacks
// alone from its 16-bit start.
#pragma once

#include <stdint.h>

#include "platform/text255.h"

namespace replies::packing {

inline constexpr uint8_t kFirstLiteral = 0x20;
inline constexpr uint8_t kLastLiteral = 0x7E;
inline constexpr uint8_t kPairSlots = 160;   // slot = symbol ^ 0x80: 0x80-0xFF give 0-127, 0x01-0x1F 129-159
inline constexpr uint8_t kUnpackDepth = 24;  // symbols nest at most 23 deep (the packer keeps to it)

// Line `index` of the packed texts, into `to` (replacing its content).
inline void unpack(const uint16_t* starts, const uint8_t (*pairs)[2], const uint8_t* bytes, uint16_t index,
                   Text255& to) {
    uint8_t pending[kUnpackDepth];
    uint8_t length = 0;
    for (uint16_t at = starts[index]; at < starts[index + 1]; ++at) {
        uint8_t depth = 0;
        pending[depth++] = bytes[at];
        while (depth > 0) {
            const uint8_t symbol = pending[--depth];
            if (symbol >= kFirstLiteral && symbol <= kLastLiteral) {
                to.chars[length++] = symbol;
            } else {
                pending[depth++] = pairs[symbol ^ 0x80][1];
                pending[depth++] = pairs[symbol ^ 0x80][0];
            }
        }
    }
    to.length = length;
}

}  // namespace replies::packing
