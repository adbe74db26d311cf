// The VGA and the firmware's mode set: colour registers through ports
// 0x3C8/0x3C9, and the framebuffer window with its block copies.
#include "platform/host/pc/vga.h"

#include <string.h>

#include "platform/host/pc/console.h"

namespace host {

namespace {

// A hue wheel of 24 colours between a low and a high component, with three
// steps between them: blue, magenta, red, yellow, green, cyan and back. Each
// component rises for four entries, stays high for eight, falls for four and
// stays low for eight; green follows red by eight entries, blue by sixteen.
constexpr void hueWheel(DacTable& dac, int first, uint8_t low, uint8_t s1, uint8_t s2, uint8_t s3, uint8_t high) {
    const uint8_t steps[5] = {low, s1, s2, s3, high};
    for (int i = 0; i < 24; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int p = (i - 8 * c + 24) % 24;
            uint8_t v = low;
            if (p < 4)
                v = steps[p];
            else if (p < 12)
                v = high;
            else if (p < 16)
                v = steps[16 - p];
            dac.entries[first + i][c] = v;
        }
    }
}

constexpr DacTable makeDefaultDac() {
    DacTable dac{};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) dac.entries[i][c] = kTextPaletteDac[i][c];
    constexpr uint8_t greys[16] = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) dac.entries[16 + i][c] = greys[i];
    hueWheel(dac, 32, 0x00, 0x10, 0x1F, 0x2F, 0x3F);  // bright, full colour
    hueWheel(dac, 56, 0x1F, 0x27, 0x2F, 0x37, 0x3F);  // bright, paler
    hueWheel(dac, 80, 0x2D, 0x31, 0x36, 0x3A, 0x3F);  // bright, palest
    hueWheel(dac, 104, 0x00, 0x07, 0x0E, 0x15, 0x1C);  // dim
    hueWheel(dac, 128, 0x0E, 0x11, 0x15, 0x18, 0x1C);
    hueWheel(dac, 152, 0x14, 0x16, 0x18, 0x1A, 0x1C);
    hueWheel(dac, 176, 0x00, 0x04, 0x08, 0x0C, 0x10);  // dark
    hueWheel(dac, 200, 0x08, 0x0A, 0x0C, 0x0E, 0x10);
    hueWheel(dac, 224, 0x0B, 0x0C, 0x0D, 0x0F, 0x10);
    return dac;  // 248-255 stay black
}

}  // namespace

constexpr DacTable kDefaultDac = makeDefaultDac();
static_assert(kDefaultDac.entries[32][2] == 0x3F && kDefaultDac.entries[36][0] == 0x3F &&
              kDefaultDac.entries[41][1] == 0x10 && kDefaultDac.entries[55][1] == 0x10);

}  // namespace host

namespace platform {

using namespace host;

void setVideoMode(Machine& pc, uint8_t mode) {
    pc.mode = mode == kModeGraphics ? kModeGraphics : kModeText;
    pc.cursorColumn = pc.cursorRow = 0;
    // The firmware loads its default colours on every mode set; a program's
    // table replaces as many of them as it holds. Mode 0x13 clears the whole
    // window, the text mode its cells.
    memcpy(pc.dac, kDefaultDac.entries, sizeof pc.dac);
    if (pc.mode == kModeGraphics) {
        memset(pc.pixels, 0, sizeof pc.pixels);
        clearCells(pc);
    } else {
        clearText(pc, kStartAttribute);
    }
    pc.dacWriteIndex = 0;
    pc.dacComponent = 0;
    markScreenChanged(pc);
}

// The ports served, as the VGA's colour table (DAC) takes them:
//
//   port   dir    does
//   0x3C8  OUT    the colour register that the next writes go to; they start
//                 again at its red component
//   0x3C9  OUT    red, green, then blue of that register, 6 bits each (the top
//                 two bits dropped); after blue the register moves on by one,
//                 from 255 to 0
//
// The DAC's read side (0x3C7, IN from 0x3C9) and every other port have no
// device here: the program only loads colours, and an OUT elsewhere changes
// nothing, as on a bus where nothing answers.
void writePort(Machine& pc, uint16_t port, uint8_t value) {
    if (port == kDacWriteIndexPort) {
        pc.dacWriteIndex = value;
        pc.dacComponent = 0;
    } else if (port == kDacDataPort) {
        pc.dac[pc.dacWriteIndex][pc.dacComponent] = value & 0x3F;
        if (++pc.dacComponent == 3) {
            pc.dacComponent = 0;
            ++pc.dacWriteIndex;  // wraps from 255 to 0, as the DAC does
        }
        markScreenChanged(pc);
    }
}

void writePortBytes(Machine& pc, uint16_t port, const uint8_t* bytes, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) writePort(pc, port, bytes[i]);
}

void copyToFramebuffer(Machine& pc, uint16_t offset, const uint8_t* source, uint16_t count) {
    const uint32_t room = kFramebufferBytes - offset;
    if (count <= room) {
        memcpy(pc.pixels + offset, source, count);
    } else {
        memcpy(pc.pixels + offset, source, room);
        memcpy(pc.pixels, source + room, count - room);
    }
    markScreenChanged(pc);
}

namespace {

// 2 to 16 bytes from one block to another that does not overlap it (or lies
// behind it), in two overlapping moves of 8, 4 or 2 bytes: both are read
// before either is written.
template <typename Word>
inline void moveHeadAndTail(uint8_t* to, const uint8_t* from, uint16_t count) {
    Word head, tail;
    memcpy(&head, from, sizeof head);
    memcpy(&tail, from + count - sizeof tail, sizeof tail);
    memcpy(to, &head, sizeof head);
    memcpy(to + count - sizeof tail, &tail, sizeof tail);
}

inline void moveShort(uint8_t* to, const uint8_t* from, uint16_t count) {
    if (count >= 8)
        moveHeadAndTail<uint64_t>(to, from, count);
    else if (count >= 4)
        moveHeadAndTail<uint32_t>(to, from, count);
    else
        moveHeadAndTail<uint16_t>(to, from, count);
}

// The copies that copyWithinFramebuffer leaves to a call of their own: long
// ones, ones that write into their own reads, and ones that wrap at 65,536.
__attribute__((noinline)) void copyWithinFramebufferSlowly(uint8_t* pixels, uint16_t to, uint16_t from,
                                                           uint16_t count) {
    const uint16_t ahead = static_cast<uint16_t>(to - from);  // how far the copy writes ahead of its reads
    if (uint32_t{to} + count > kFramebufferBytes || uint32_t{from} + count > kFramebufferBytes) {
        for (uint16_t i = 0; i < count; ++i)
            pixels[static_cast<uint16_t>(to + i)] = pixels[static_cast<uint16_t>(from + i)];
        return;
    }
    uint8_t* const out = pixels + to;
    const uint8_t* const in = pixels + from;
    if (ahead >= count || to <= from) {
        memmove(out, in, count);  // apart, or writing behind its reads: as a rising copy
    } else if (ahead >= 8) {
        // Writing into its own reads: each 8 bytes read were written before.
        uint16_t i = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t word;
            memcpy(&word, in + i, 8);
            memcpy(out + i, &word, 8);
        }
        for (; i < count; ++i) out[i] = in[i];
    } else {
        for (uint16_t i = 0; i < count; ++i) out[i] = in[i];
    }
}

}  // namespace

// The decoder's common cases are short, apart and unwrapped: two moves, no call.
void copyWithinFramebuffer(Machine& pc, uint16_t to, uint16_t from, uint16_t count) {
    markScreenChanged(pc);
    if (count - 2u <= 14u && static_cast<uint16_t>(to - from) >= count && uint32_t{to} + 16 <= kFramebufferBytes &&
        uint32_t{from} + 16 <= kFramebufferBytes) {
        moveShort(pc.pixels + to, pc.pixels + from, count);
        return;
    }
    copyWithinFramebufferSlowly(pc.pixels, to, from, count);
}

void storeFramebufferByte(Machine& pc, uint16_t offset, uint8_t value) {
    pc.pixels[offset] = value;
    markScreenChanged(pc);
}

void copyFromFramebuffer(Machine& pc, uint8_t* to, uint16_t from, uint16_t count) {
    if (count - 2u <= 14u && uint32_t{from} + 16 <= kFramebufferBytes) {
        moveShort(to, pc.pixels + from, count);
        return;
    }
    const uint32_t room = kFramebufferBytes - from;
    if (count <= room) {
        memcpy(to, pc.pixels + from, count);
    } else {
        memcpy(to, pc.pixels + from, room);
        memcpy(to + room, pc.pixels, count - room);
    }
}

}  // namespace platform
