#include "replies/packed_texts.h"

namespace texts {

namespace {

using namespace packing;

// The next symbol of the canonical code, from bit `at` of kBits on: its bits
// one by one until the code read so far is one of the codes of its length.
// `rest` is that code less the first code of its length, and the symbols of
// the shorter codes are passed over as the length grows.
uint8_t nextSymbol(uint16_t& at) {
    const uint8_t* symbols = kSymbolsInCodeOrder;
    uint16_t rest = 0;
    for (const uint8_t* count = kCodesOfLength + 1;; ++count) {
        if (static_cast<uint8_t>(kBits[at >> 3] << (at & 7)) & 0x80) ++rest;
        ++at;
        if (rest < *count) return symbols[rest];
        symbols += *count;
        rest = static_cast<uint16_t>((rest - *count) << 1);
    }
}

}  // namespace

void unpack(uint8_t number, Text255& to) {
    uint16_t at = kBitStarts[number / kTextsPerStart];
    for (number %= kTextsPerStart; number != 0; --number)
        while (nextSymbol(at) != kEnd) {
        }
    uint8_t pending[kUnpackDepth];
    uint8_t length = 0;
    for (uint8_t next; (next = nextSymbol(at)) != kEnd;) {
        uint8_t depth = 0;
        pending[depth++] = next;
        while (depth > 0) {
            const uint8_t symbol = pending[--depth];
            if (symbol >= kFirstLiteral && symbol <= kLastLiteral) {
                to.chars[length++] = symbol;
                continue;
            }
            const uint8_t* pair = kPairs[symbol ^ 0x80];
            if (pair[0] == kEnd) {
                to.chars[length++] = pair[1];
            } else {
                pending[depth++] = pair[1];
                pending[depth++] = pair[0];
            }
        }
    }
    to.length = length;
}

}  // namespace texts
