// The firmware and DOS calls that the services make, one named call each:
// INT 10h (video), INT 16h (keyboard) and INT 21h (DOS). Each is an `int` in
// inline assembly that names the registers its call takes and gives, written
// beside it as AH=..h with the 8- and 16-bit register names (AL, BH, DX...),
// so that a call site loads only what its call needs. Real mode: nothing here
// touches the upper halves of ESP or the segment registers but for the one
// call that names ES or DS. A video call keeps EBP, which some video firmware
// loses while it scrolls (and which the compiler may hold a value in, since the
// code has no frame pointer), and is taken to change AX, SI and DI, as some
// firmware does even where the call gives nothing back.
#pragma once

#include <stdint.h>

#define CHATTERLODE_FIRMWARE_CALL [[gnu::always_inline]] inline

namespace platform::dos {

// --- INT 10h: video ------------------------------------------------------------

// AH=00h: AL the mode; the screen is cleared.
CHATTERLODE_FIRMWARE_CALL void setVideoMode(uint8_t mode) {
    uint16_t ax = mode;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax) : : "si", "di", "memory", "cc");
}

// AH=02h: BH the page (0), DH the row, DL the column.
CHATTERLODE_FIRMWARE_CALL void setCursorPosition(uint8_t row, uint8_t column) {
    uint16_t ax = 0x0200;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(uint16_t{0}), "d"(static_cast<uint16_t>(row << 8 | column))
                 : "si", "di", "memory", "cc");
}

// AH=03h: BH the page (0); gives DH the row, DL the column (and CX the shape).
CHATTERLODE_FIRMWARE_CALL uint16_t cursorPosition() {
    uint16_t ax = 0x0300, dx, cx;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "=d"(dx), "=c"(cx)
                 : "b"(uint16_t{0})
                 : "si", "di", "memory", "cc");
    return dx;
}

// AH=06h: AL the rows to scroll up (0 blanks the window), BH the attribute of
// the new rows, CX the window's top left (CH row, CL column), DX its bottom right.
CHATTERLODE_FIRMWARE_CALL void scrollUp(uint8_t rows, uint8_t attribute, uint16_t bottomRight) {
    uint16_t ax = static_cast<uint16_t>(0x0600 | rows);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(static_cast<uint16_t>(attribute << 8)),
                   "c"(uint16_t{0}), "d"(bottomRight)
                 : "si", "di", "memory", "cc");
}

// AH=09h: AL the character, BH the page (0), BL the attribute (the colour
// index in the graphics mode), CX how many times; the cursor stays.
CHATTERLODE_FIRMWARE_CALL void writeCharacterAndAttribute(uint8_t character, uint8_t attribute) {
    uint16_t ax = static_cast<uint16_t>(0x0900 | character);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(uint16_t{attribute}), "c"(uint16_t{1})
                 : "si", "di", "memory", "cc");
}

// AH=0Eh: AL the character, BL its colour in a graphics mode; the cursor moves on.
CHATTERLODE_FIRMWARE_CALL void writeTeletype(uint8_t character, uint8_t colour) {
    uint16_t ax = static_cast<uint16_t>(0x0E00 | character);
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(uint16_t{colour})
                 : "si", "di", "memory", "cc");
}

// AH=0Fh: gives AL the mode (bit 7: the screen was kept), AH the columns, BH the page.
CHATTERLODE_FIRMWARE_CALL uint8_t videoMode() {
    uint16_t ax = 0x0F00, bx;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax), "=b"(bx) : : "si", "di", "memory", "cc");
    return static_cast<uint8_t>(ax);
}

// AX=1A00h, read the display combination: gives AL 1Ah where the call exists
// (a VGA's firmware), BL the active display.
CHATTERLODE_FIRMWARE_CALL uint8_t readDisplayCombinationCode() {
    uint16_t ax = 0x1A00, bx;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp" : "+a"(ax), "=b"(bx) : : "si", "di", "memory", "cc");
    return static_cast<uint8_t>(ax);
}

// --- INT 16h: keyboard -----------------------------------------------------------

// AH=00h: waits for a key; gives AL its character code, AH its scan code.
CHATTERLODE_FIRMWARE_CALL uint16_t readKeyboard() {
    uint16_t ax = 0x0000;
    asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

// --- INT 21h: DOS ------------------------------------------------------------------
// Calls that can fail give the carry flag as false, AX then the error code;
// every call is taken to change AX.

// AH=25h: AL the interrupt, DS:DX its new handler.
CHATTERLODE_FIRMWARE_CALL void setInterruptVector(uint8_t number, uint16_t segment, uint16_t offset) {
    uint16_t ax = static_cast<uint16_t>(0x2500 | number);
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(ax)
                 : "d"(offset), "r"(segment)
                 : "memory", "cc");
}

// AH=35h: AL the interrupt; gives ES:BX its handler, as segment << 16 | offset.
CHATTERLODE_FIRMWARE_CALL uint32_t interruptVector(uint8_t number) {
    uint16_t offset, segment, ax = static_cast<uint16_t>(0x3500 | number);
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %w1\n\tpopw %%es"
                 : "=b"(offset), "=r"(segment), "+a"(ax)
                 :
                 : "memory", "cc");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

// AH=2Ch: gives CH the hours, CL the minutes, DH the seconds, DL the hundredths.
struct TimeOfDay {
    uint16_t cx, dx;
};
CHATTERLODE_FIRMWARE_CALL TimeOfDay timeOfDay() {
    uint16_t ax = 0x2C00;
    TimeOfDay time;
    asm volatile("int $0x21" : "+a"(ax), "=c"(time.cx), "=d"(time.dx) : : "memory", "cc");
    return time;
}

// AX=4301h: CX the attributes, DS:DX the path (NUL-terminated).
CHATTERLODE_FIRMWARE_CALL bool setFileAttributes(uint16_t path, uint8_t attributes) {
    bool failed;
    uint16_t ax = 0x4301;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "c"(uint16_t{attributes}), "d"(path) : "memory");
    return !failed;
}

// AH=3Dh: AL the access (0 read), DS:DX the path; gives AX the handle.
CHATTERLODE_FIRMWARE_CALL bool openFile(uint16_t path, uint8_t access, uint16_t& ax) {
    bool failed;
    ax = static_cast<uint16_t>(0x3D00 | access);
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "d"(path) : "memory");
    return !failed;
}

// AH=3Eh: BX the handle.
CHATTERLODE_FIRMWARE_CALL void closeFile(uint16_t handle) {
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory", "cc");
}

// AH=3Fh: BX the handle, CX the count, DS:DX the buffer; gives AX the count read.
CHATTERLODE_FIRMWARE_CALL bool readFile(uint16_t handle, uint16_t buffer, uint16_t count, uint16_t& ax) {
    bool failed;
    ax = 0x3F00;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "b"(handle), "c"(count), "d"(buffer) : "memory");
    return !failed;
}

// AX=4200h: BX the handle, CX:DX the offset from the start; gives DX:AX the position.
CHATTERLODE_FIRMWARE_CALL void seekFile(uint16_t handle, uint32_t offset) {
    uint16_t ax = 0x4200, dx = static_cast<uint16_t>(offset);
    asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : "b"(handle), "c"(static_cast<uint16_t>(offset >> 16)) : "memory", "cc");
}

// AH=48h: BX the paragraphs; gives AX the block's segment (else BX the largest).
CHATTERLODE_FIRMWARE_CALL bool allocateMemory(uint16_t paragraphs, uint16_t& ax) {
    bool failed;
    ax = 0x4800;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "+b"(paragraphs) : : "memory");
    return !failed;
}

// AH=49h: ES the block's segment.
CHATTERLODE_FIRMWARE_CALL void freeMemory(uint16_t segment) {
    uint16_t ax = 0x4900;  // the error code if the call fails
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(ax)
                 : "r"(segment)
                 : "memory", "cc");
}

// AH=4Ch: AL the exit code; does not return.
[[noreturn]] CHATTERLODE_FIRMWARE_CALL void terminate(uint8_t code) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}

}  // namespace platform::dos

#undef CHATTERLODE_FIRMWARE_CALL
