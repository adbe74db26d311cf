// The program's fixed texts packed by byte pairs, unpacked one text at a time.
//
// The reply pool is most of the program's data, and a 16-bit DOS program has
// little room, so the pool's lines, the keyword rules' replies and most of the
// screens' texts are carried packed, with one table of pairs for all of them
// (tools/replies/pack_texts.py makes packed_texts.h). Printable ASCII
// (0x20-0x7E) stands for itself and symbol 0 ends a text; every other value
// is a pair symbol that stands for two symbols, each a character or again a
// pair, so a text's symbols expand depth first back to its characters. A pair
// whose first half is 0 stands for the one byte of its second half, which is
// how a byte above 0x7E is written. Texts share no pair across their ends, so
// each unpacks alone: text N begins after the Nth end. The symbols are carried
// in a canonical Huffman code (the most frequent in the fewest bits), read one
// bit at a time; a text is found from the kept start of every 32nd text.
#pragma once

#include <stdint.h>

#include "platform/text255.h"

namespace texts {

namespace packing {
inline constexpr uint8_t kEnd = 0;
inline constexpr uint8_t kFirstLiteral = 0x20;
inline constexpr uint8_t kLastLiteral = 0x7E;
inline constexpr uint8_t kPairSlots = 160;   // slot = symbol ^ 0x80: 0x80-0xFF give 0-127, 0x01-0x1F 129-159
inline constexpr uint8_t kUnpackDepth = 24;  // symbols nest at most 23 deep (the packer keeps to it)
inline constexpr uint8_t kMaxCodeBits = 15;  // the longest code (the packer keeps to it)
}  // namespace packing

// Text `number` (packed_texts.h names them) into `to`, replacing its content.
void unpack(uint8_t number, Text255& to);

}  // namespace texts
