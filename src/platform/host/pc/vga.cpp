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
    touch(pc);
}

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
        touch(pc);
    }
}

uint8_t* framebuffer(Machine& pc) {
    touch(pc);
    return pc.pixels;
}

void copyToFramebuffer(Machine& pc, uint16_t offset, const uint8_t* source, uint16_t count) {
    const uint32_t room = kFramebufferBytes - offset;
    if (count <= room) {
        memcpy(pc.pixels + offset, source, count);
    } else {
        memcpy(pc.pixels + offset, source, room);
        memcpy(pc.pixels, source + room, count - room);
    }
    touch(pc);
}

void copyWithinFramebuffer(Machine& pc, uint16_t to, uint16_t from, uint16_t count) {
    const uint32_t toEnd = uint32_t{to} + count, fromEnd = uint32_t{from} + count;
    // Disjoint and unwrapped: one block move; otherwise byte by byte, rising.
    if (toEnd <= kFramebufferBytes && fromEnd <= kFramebufferBytes && (toEnd <= from || fromEnd <= to)) {
        memcpy(pc.pixels + to, pc.pixels + from, count);
    } else {
        for (uint16_t i = 0; i < count; ++i)
            pc.pixels[static_cast<uint16_t>(to + i)] = pc.pixels[static_cast<uint16_t>(from + i)];
    }
    touch(pc);
}

void storeFramebufferByte(Machine& pc, uint16_t offset, uint8_t value) {
    pc.pixels[offset] = value;
    touch(pc);
}

}  // namespace platform
