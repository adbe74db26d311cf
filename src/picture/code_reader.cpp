// The code reader's slow path, a function of its own (and out of the decoding
// loop's way) in either layout.
#include "picture/code_reader.h"

namespace picture {

CodeReader::SlowRead CodeReader::readSlowly(Refill refill, const uint8_t* bytes, Cursor cursor, uint8_t width) {
    uint16_t next = static_cast<uint16_t>(cursor.bit >> 3);  // the next byte to take
    const uint8_t skipped = cursor.bit & 7;                   // bits of it that went to the codes before
    uint32_t bits = 0;
    int8_t count = static_cast<int8_t>(-skipped);  // bits gathered: -7 to 19
    while (count <= width) {
        if (next < cursor.end) {
            const uint32_t byte = bytes[next++];
            bits = count < 0 ? byte >> skipped : bits | byte << count;
            count = static_cast<int8_t>(count + 8);
            continue;
        }
        if (refill.chunks->chunkShort) return {cursor, bits, false};  // nothing more to read
        readChunk(*refill.pc, *refill.chunks);
        unpackSubBlocks(*refill.chunks, *refill.codes);
        next = 0;
        cursor.end = refill.codes->codeEnd;
        cursor.fastBits = fastBitsFor(cursor.end);
    }
    // The next code begins `count - width` bits (1 to 8) before the next byte.
    cursor.bit = 8u * next - static_cast<uint8_t>(count - width);
    return {cursor, bits, true};
}

}  // namespace picture
