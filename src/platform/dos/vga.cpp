// The video modes, the VGA's colour registers and framebuffer, and text drawn
// in the graphics mode, on the real PC.
//
// In the graphics mode the teletype output (INT 10h AH=0Eh) draws: it takes
// the colour in BL there, and goes on at column 0 of the next row after 39.
// The framebuffer lies outside the program's segment, at 0xA000, and is
// reached only through far_memory.h.
#include "platform/dos/far_memory.h"
#include "platform/dos/firmware.h"
#include "platform/dos/machine.h"

namespace platform {

namespace {

// A block at `offset` of the framebuffer window in the pieces that its wrap
// at 65,536 leaves, so that no offset passes 0xFFFF: move(at, done, count)
// for each, `done` the bytes of the block before it.
template <typename Move>
void splitAtWrap(uint16_t offset, uint16_t count, Move move) {
    const uint32_t room = kFramebufferBytes - offset;
    if (count > room) {
        move(offset, 0, static_cast<uint16_t>(room));
        move(0, static_cast<uint16_t>(room), static_cast<uint16_t>(count - room));
    } else {
        move(offset, 0, count);
    }
}

}  // namespace

void setVideoMode(Machine&, uint8_t mode) { dos::setVideoMode(mode); }

uint8_t currentVideoMode(Machine&) { return static_cast<uint8_t>(dos::videoMode() & 0x7F); }

uint8_t readDisplayCombination(Machine&) { return dos::readDisplayCombinationCode(); }

void writePort(Machine&, uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "d"(port));
}

void writePortBytes(Machine&, uint16_t port, const uint8_t* bytes, uint16_t count) {
    uint32_t from = reinterpret_cast<uint32_t>(bytes), n = count;
    asm volatile("rep outsb" : "+S"(from), "+c"(n) : "d"(port) : "memory");
}

void copyToFramebuffer(Machine&, uint16_t offset, const uint8_t* source, uint16_t count) {
    splitAtWrap(offset, count, [source](uint16_t at, uint16_t done, uint16_t n) {
        dos::copyToFar(dos::kFramebufferSegment, at, source + done, n);
    });
}

void copyWithinFramebuffer(Machine&, uint16_t to, uint16_t from, uint16_t count) {
    // In pieces that wrap neither offset, each in rising order.
    while (count > 0) {
        uint32_t n = count;
        if (n > kFramebufferBytes - to) n = kFramebufferBytes - to;
        if (n > kFramebufferBytes - from) n = kFramebufferBytes - from;
        dos::copyWithinFar(dos::kFramebufferSegment, to, from, static_cast<uint16_t>(n));
        to = static_cast<uint16_t>(to + n);
        from = static_cast<uint16_t>(from + n);
        count = static_cast<uint16_t>(count - n);
    }
}

void storeFramebufferByte(Machine&, uint16_t offset, uint8_t value) {
    dos::writeFarByte(dos::kFramebufferSegment, offset, value);
}

void copyFromFramebuffer(Machine&, uint8_t* to, uint16_t from, uint16_t count) {
    splitAtWrap(from, count, [to](uint16_t at, uint16_t done, uint16_t n) {
        dos::copyFromFar(dos::kFramebufferSegment, at, to + done, n);
    });
}

void drawText(Machine&, TextRef text, uint8_t colour) {
    for (uint8_t i = 0; i < text.length; ++i) dos::writeTeletype(text.at(i), colour);
}

void drawText(Machine& pc, const Text255& text, uint8_t colour) { drawText(pc, text::view(text), colour); }

}  // namespace platform
