#include "replies/packed_texts.h"

namespace texts {

void unpack(uint8_t number, Text255& to) {
    using namespace packing;
    const uint8_t* at = kBytes;
    for (; number != 0; --number)
        while (*at++ != kEnd) {
        }
    uint8_t pending[kUnpackDepth];
    uint8_t length = 0;
    for (; *at != kEnd; ++at) {
        uint8_t depth = 0;
        pending[depth++] = *at;
        while (depth > 0) {
            const uint8_t symbol = pending[--depth];
            const uint8_t* pair = kPairs[symbol ^ 0x80];
            if (symbol >= kFirstLiteral && symbol <= kLastLiteral) {
                to.chars[length++] = symbol;
            } else if (pair[0] == kEnd) {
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
