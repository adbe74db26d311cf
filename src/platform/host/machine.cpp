// The host's emulated PC: the display, keyboard, clock, file and memory
// services of platform/services.h, acting on a Machine.
#include "platform/host/machine.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/font.h"
#include "platform/host/front_end.h"

namespace platform {

namespace {

// The text services call this once after their loop, so a whole writeText or drawText is one step
// of the version, however many cells it changed.
void touch(Machine& pc) { ++pc.screenVersion; }

// --- Text console -------------------------------------------------------------

void clearText(Machine& pc, uint8_t attribute) {
    for (auto& row : pc.text)
        for (auto& cell : row) cell = TextCell{' ', attribute};
}

// The cursor stays where it is. The freed bottom row takes the attribute in use rather than the
// start one, so a background colour that the program set carries on into new lines.
void scrollTextUp(Machine& pc) {
    // The source and destination rows overlap, which memmove allows and memcpy does not.
    memmove(&pc.text[0][0], &pc.text[1][0], sizeof(TextCell) * kTextColumns * (kTextRows - 1));
    for (auto& cell : pc.text[kTextRows - 1]) cell = TextCell{' ', pc.textAttribute};
}

// Only the row changes. On the last row the cursor stays and the contents move up instead, so the
// row never leaves the screen here.
void textLineFeed(Machine& pc) {
    if (pc.cursorRow + 1 < kTextRows)
        ++pc.cursorRow;
    else
        scrollTextUp(pc);
}

// Writes one byte at the cursor as the console's text output does: carriage
// return, line feed, backspace and bell act, every other byte is shown.
void textPut(Machine& pc, uint8_t ch) {
    switch (ch) {
    case 7: return;
    case 8:
        // Backspace only moves the cursor: the character there stays until something overwrites
        // it, and at column 0 the cursor does not go back to the row above.
        if (pc.cursorColumn > 0) --pc.cursorColumn;
        return;
    case 10: textLineFeed(pc); return;
    case 13: pc.cursorColumn = 0; return;
    default: break;
    }
    pc.text[pc.cursorRow][pc.cursorColumn] = TextCell{ch, pc.textAttribute};
    // The wrap comes as soon as the last column is written, not before the next character, so a
    // byte put in the bottom right corner scrolls the screen at once.
    if (++pc.cursorColumn == kTextColumns) {
        pc.cursorColumn = 0;
        textLineFeed(pc);
    }
}

// --- Graphics mode --------------------------------------------------------------

// Paints the whole 8x8 cell: glyph pixels in `colour`, the rest in index 0.
void paintCell(Machine& pc, uint8_t column, uint8_t row, uint8_t ch, uint8_t colour) {
    // The line input's echo runs to column 79, which this mode does not have. Without this return
    // the pixel and cell writes would land outside the row.
    if (column >= kGraphicsColumns || row >= kGraphicsRows) return;  // off the visible screen
    const uint8_t* glyph = kGlyphs8x8[ch];
    // A cell is 8 pixels each way: column 3 of row 2 starts 16 pixel lines down and 24 pixels to
    // the right.
    uint8_t* origin = pc.pixels + (row * 8) * kScreenWidthPx + column * 8;
    for (int y = 0; y < 8; ++y) {
        uint8_t bits = glyph[y];
        // The highest bit is the leftmost pixel, so a glyph byte of 0xC0 sets x 0 and 1. Clear
        // bits are written too, which is how a space wipes the character that was there.
        for (int x = 0; x < 8; ++x) origin[y * kScreenWidthPx + x] = (bits & (0x80 >> x)) ? colour : 0;
    }
    pc.cells[row][column] = GraphicsCell{ch, colour, true};
}

// The firmware scrolls mode 0x13 up by one row of cells, filling with index 0.
void scrollGraphicsUp(Machine& pc) {
    const size_t rowBytes = 8u * kScreenWidthPx;
    // Only the visible pixels move; framebuffer bytes beyond kVisiblePixels keep their values.
    memmove(pc.pixels, pc.pixels + rowBytes, kVisiblePixels - rowBytes);
    memset(pc.pixels + kVisiblePixels - rowBytes, 0, rowBytes);
    // The record of drawn characters moves with the picture, so that each entry still describes
    // the cell it stands for.
    memmove(&pc.cells[0][0], &pc.cells[1][0], sizeof(GraphicsCell) * kGraphicsColumns * (kGraphicsRows - 1));
    for (auto& cell : pc.cells[kGraphicsRows - 1]) cell = GraphicsCell{};
}

void graphicsLineFeed(Machine& pc) {
    if (pc.cursorRow + 1 < kGraphicsRows)
        ++pc.cursorRow;
    else
        scrollGraphicsUp(pc);
}

// INT 10h AH=0Eh in mode 0x13.
void teletypeGraphics(Machine& pc, uint8_t ch, uint8_t colour) {
    switch (ch) {
    case 7: return;
    case 8:
        if (pc.cursorColumn > 0) --pc.cursorColumn;
        return;
    case 10: graphicsLineFeed(pc); return;
    case 13: pc.cursorColumn = 0; return;
    default: break;
    }
    paintCell(pc, pc.cursorColumn, pc.cursorRow, ch, colour);
    // The comparison is >= because the line input can leave the cursor beyond this mode's last
    // column. paintCell then draws nothing, and the cursor still wraps to the next row.
    if (++pc.cursorColumn >= kGraphicsColumns) {
        pc.cursorColumn = 0;
        graphicsLineFeed(pc);
    }
}

// --- Memory --------------------------------------------------------------------

[[noreturn]] void refuseMemory(Machine& pc, uint16_t size) {
    char line[128];
    snprintf(line, sizeof line, "Runtime error 203: not enough memory for a buffer of %u bytes.",
             static_cast<unsigned>(size));
    // The report must be stored before exitProgram throws, since nothing after that call runs. It
    // is kept in the machine because the local buffer goes with this frame.
    pc.exitReport = line;
    exitProgram(pc, kOutOfMemoryExitCode);
}

}  // namespace

// --- Keyboard queue -------------------------------------------------------------

bool pushKey(KeyQueue& queue, Key key) {
    // When the queue is full the new key is lost and counted, and those already waiting keep their
    // order.
    if (queue.count == kKeyQueueDepth) {
        ++queue.dropped;
        return false;
    }
    // The queue is a ring: head is the oldest key and the next free slot is count places on. With
    // head 4095 and count 2 the key goes to slot 4097 % 4096 = 1.
    queue.keys[(queue.head + queue.count) % kKeyQueueDepth] = key;
    ++queue.count;
    return true;
}

bool popKey(KeyQueue& queue, Key& key) {
    // On an empty queue the caller's key is left as it was.
    if (queue.count == 0) return false;
    key = queue.keys[queue.head];
    queue.head = static_cast<uint16_t>((queue.head + 1) % kKeyQueueDepth);
    --queue.count;
    return true;
}

// --- Machine ---------------------------------------------------------------------

void resetMachine(Machine& pc) {
    pc.mode = kModeText;
    pc.textAttribute = kStartAttribute;
    clearText(pc, kStartAttribute);
    pc.cursorColumn = pc.cursorRow = 0;
    memset(pc.pixels, 0, sizeof pc.pixels);
    memset(pc.dac, 0, sizeof pc.dac);
    touch(pc);
}

std::string runningExecutablePath() {
    char path[4096];
    // readlink does not terminate what it stores, so one byte is held back for the zero written
    // below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

// --- Text console services ----------------------------------------------------------

void setTextMode(Machine& pc) {
    // setVideoMode clears the cells with the start attribute but leaves textAttribute alone, so it
    // is reset separately here.
    setVideoMode(pc, kModeText);
    pc.textAttribute = kStartAttribute;
}

void setTextColor(Machine& pc, uint8_t colour) {
    // The low four bits are replaced and background bits 4 to 6 kept: 0x17 with colour 14 becomes
    // 0x10 | 0x0E = 0x1E. Bit 7 is always cleared.
    pc.textAttribute = static_cast<uint8_t>((pc.textAttribute & 0x70) | (colour & 0x0F));
}

void setTextBackground(Machine& pc, uint8_t colour) {
    // The background has three bits, so colour 9 counts as 1: with 0x07 in use, either gives 0x17.
    pc.textAttribute = static_cast<uint8_t>((pc.textAttribute & 0x0F) | ((colour & 0x07) << 4));
}

void clearScreen(Machine& pc) {
    clearText(pc, pc.textAttribute);
    pc.cursorColumn = pc.cursorRow = 0;
    touch(pc);
}

void writeChar(Machine& pc, uint8_t character) {
    textPut(pc, character);
    touch(pc);
}

void writeText(Machine& pc, TextRef text) {
    for (uint8_t i = 0; i < text.length; ++i) textPut(pc, text.at(i));
    touch(pc);
}

void writeText(Machine& pc, const Text255& text) { writeText(pc, text::view(text)); }

void writeNumber(Machine& pc, int32_t value) {
    // Ten digits are the most an int32_t needs; the sign is written directly and takes no room
    // here.
    char digits[12];
    int n = 0;
    // Work in the negative range, which holds every int32_t value.
    int32_t rest = value > 0 ? -value : value;
    do {
        // The remainder is zero or negative, so subtracting it gives the digit. For -120 the loop
        // stores 0, 2, 1, which are then written from the last to the first. The do loop runs once
        // even for 0, which therefore prints one digit.
        digits[n++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) textPut(pc, '-');
    while (n > 0) textPut(pc, static_cast<uint8_t>(digits[--n]));
    touch(pc);
}

void endLine(Machine& pc) {
    textPut(pc, 13);
    textPut(pc, 10);
    touch(pc);
}

// --- Firmware and VGA ----------------------------------------------------------------

void setVideoMode(Machine& pc, uint8_t mode) {
    // Every value other than kModeGraphics selects text mode, so the rest of the code has just two
    // modes to tell apart.
    pc.mode = mode == kModeGraphics ? kModeGraphics : kModeText;
    pc.cursorColumn = pc.cursorRow = 0;
    if (pc.mode == kModeGraphics) {
        // The firmware clears the whole window and loads its default colours;
        // the program loads its own table right after, so black stands for them.
        memset(pc.pixels, 0, sizeof pc.pixels);
        memset(pc.dac, 0, sizeof pc.dac);
        for (auto& row : pc.cells)
            for (auto& cell : row) cell = GraphicsCell{};
    } else {
        clearText(pc, kStartAttribute);
    }
    // A colour triple left half written before the mode change is dropped, so the next data byte
    // is taken as red.
    pc.dacWriteIndex = 0;
    pc.dacComponent = 0;
    touch(pc);
}

void writePort(Machine& pc, uint16_t port, uint8_t value) {
    // Choosing an index changes nothing visible, so the screen version stays. It also restarts the
    // triple at red.
    if (port == kDacWriteIndexPort) {
        pc.dacWriteIndex = value;
        pc.dacComponent = 0;
    } else if (port == kDacDataPort) {
        // The DAC keeps six bits per component, so 0xFF is stored as 0x3F.
        pc.dac[pc.dacWriteIndex][pc.dacComponent] = value & 0x3F;
        // After the third component the index moves on by itself, so a program can set index 0
        // once and then send all 768 bytes of the table.
        if (++pc.dacComponent == 3) {
            pc.dacComponent = 0;
            ++pc.dacWriteIndex;  // wraps from 255 to 0, as the DAC does
        }
        touch(pc);
    }
}

uint8_t* framebuffer(Machine& pc) {
    // The version rises when the pointer is handed out, before the caller has written anything.
    // Writes made through it later do not raise the version again.
    touch(pc);
    return pc.pixels;
}

void copyToFramebuffer(Machine& pc, uint16_t offset, const uint8_t* source, uint16_t count) {
    // This is the number of bytes up to the end of the framebuffer. A longer copy goes on at
    // offset 0: with room for 100 bytes and a count of 150, the last 50 land at the start.
    uint32_t room = kFramebufferBytes - offset;
    if (count <= room) {
        memcpy(pc.pixels + offset, source, count);
    } else {
        memcpy(pc.pixels + offset, source, room);
        memcpy(pc.pixels, source + room, count - room);
    }
    touch(pc);
}

void copyWithinFramebuffer(Machine& pc, uint16_t to, uint16_t from, uint16_t count) {
    // The sums are kept in 32 bits so that a block running past the end shows: 60000 + 10000 is
    // 70000 here, but would be 4464 in 16 bits.
    const uint32_t toEnd = uint32_t{to} + count, fromEnd = uint32_t{from} + count;
    // Disjoint and unwrapped: one block move; otherwise byte by byte, rising.
    if (toEnd <= kFramebufferBytes && fromEnd <= kFramebufferBytes && (toEnd <= from || fromEnd <= to)) {
        memcpy(pc.pixels + to, pc.pixels + from, count);
    } else {
        // The rising order matters when the blocks overlap: with `to` one above `from`, the first
        // byte is repeated through the whole range. The casts make both offsets wrap at 65536.
        for (uint16_t i = 0; i < count; ++i)
            pc.pixels[static_cast<uint16_t>(to + i)] = pc.pixels[static_cast<uint16_t>(from + i)];
    }
    touch(pc);
}

void storeFramebufferByte(Machine& pc, uint16_t offset, uint8_t value) {
    pc.pixels[offset] = value;
    touch(pc);
}

void readCursorCell(Machine& pc, uint8_t& column, uint8_t& row) {
    column = pc.cursorColumn;
    row = pc.cursorRow;
}

uint8_t textAttribute(Machine& pc) { return pc.textAttribute; }

void setCursorCell(Machine& pc, uint8_t column, uint8_t row) {
    pc.cursorColumn = column;
    pc.cursorRow = row;
    touch(pc);
}

void drawText(Machine& pc, TextRef text, uint8_t colour) {
    for (uint8_t i = 0; i < text.length; ++i) {
        if (pc.mode == kModeGraphics)
            teletypeGraphics(pc, text.at(i), colour);
        else
            textPut(pc, text.at(i));  // in text mode the cell keeps the attribute in use
    }
    touch(pc);
}

void drawText(Machine& pc, const Text255& text, uint8_t colour) { drawText(pc, text::view(text), colour); }

// INT 10h AH=09h, one character, count 1: the cursor does not move.
void writeCharAndAttribute(Machine& pc, uint8_t ch, uint8_t attribute) {
    // Control codes are drawn here as characters and not acted on, unlike in textPut. paintCell
    // checks the cursor's range itself; the text branch has to do it here.
    if (pc.mode == kModeGraphics) {
        paintCell(pc, pc.cursorColumn, pc.cursorRow, ch, attribute);
    } else if (pc.cursorColumn < kTextColumns && pc.cursorRow < kTextRows) {
        pc.text[pc.cursorRow][pc.cursorColumn] = TextCell{ch, attribute};
    }
    touch(pc);
}

// --- Keyboard -------------------------------------------------------------------------

void disableBreak(Machine& pc) { pc.breakDisabled = true; }

// An extended key takes two calls: the first gives 0, the second its scan code. A caller that gets
// 0 must read once more, as readLine does, or it will take the scan code for a character.
uint8_t readKey(Machine& pc) {
    // The second half is served before any wait, so the front end is not asked for a key in the
    // middle of a pair.
    if (pc.scanPending) {
        pc.scanPending = false;
        return pc.pendingScan;
    }
    Key key;
    for (;;) {
        // With no front end, or none that can give more keys, the run ends by exception with code
        // 1 and inputEnded set. A wait that succeeds but leaves the queue empty just leads to
        // another wait.
        if (!pc.frontEnd || !pc.frontEnd->awaitKey(pc)) throw ProgramExit{1, true};
        if (popKey(pc.keys, key)) break;
    }
    if (key.code == 0) {
        pc.scanPending = true;
        pc.pendingScan = key.scan;
    }
    return key.code;
}

// --- Clock ------------------------------------------------------------------------------

ClockReading readClock(Machine& pc) {
    if (pc.clockFixed) return pc.fixedClock;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // A leap second can give 60, which is held at 59. Hundredths come from nanoseconds:
    // 250,000,000 / 10,000,000 = 25.
    return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                        static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

// --- The program's own executable ------------------------------------------------------

const char* ownPath(Machine& pc) { return pc.exePath.c_str(); }

// The host keeps no DOS attributes: read-only, hidden, system and archive have
// no counterpart to change, so the call does nothing.
void setFileAttributes(Machine&, const char*, uint8_t) {}

// A running executable cannot be opened for writing on Linux, and the program
// only reads it, so the host opens it read-only.
uint16_t openFile(Machine& pc, const char* path, FileHandle& handle) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 2;  // DOS's "file not found" stands for every refusal
    // A larger descriptor would be cut short by the 16-bit handle and could then name another
    // file, so it is closed and refused.
    if (fd > 0xFFFF) {
        close(fd);
        return 4;  // "too many open files"
    }
    handle = static_cast<FileHandle>(fd);
    // The list is what isOpen checks and what reclaimResources closes at the end of the run.
    pc.openFiles.push_back(fd);
    return 0;
}

namespace {

// Only handles that openFile gave reach the host's files.
bool isOpen(const Machine& pc, FileHandle handle) {
    for (int fd : pc.openFiles)
        if (fd == handle) return true;
    return false;
}

}  // namespace

void seekFile(Machine& pc, FileHandle handle, uint32_t offset) {
    if (isOpen(pc, handle)) lseek(handle, static_cast<off_t>(offset), SEEK_SET);
}

uint16_t readBlock(Machine& pc, FileHandle handle, uint8_t* destination, uint16_t count) {
    if (!isOpen(pc, handle)) return 0;
    uint16_t total = 0;
    // read may give fewer bytes than asked, so the loop goes on until the count is met or the file
    // ends. A short result therefore means the end of the file.
    while (total < count) {
        ssize_t n = read(handle, destination + total, count - total);
        // An error gives 0 even when earlier rounds have already stored bytes in the destination.
        if (n < 0) return 0;
        if (n == 0) break;
        total = static_cast<uint16_t>(total + n);
    }
    return total;
}

void closeFile(Machine& pc, FileHandle handle) {
    for (size_t i = 0; i < pc.openFiles.size(); ++i) {
        if (pc.openFiles[i] == handle) {
            // The entry goes along with the descriptor. If it stayed, reclaimResources would close
            // the number again, by when it might belong to another file.
            pc.openFiles.erase(pc.openFiles.begin() + static_cast<long>(i));
            close(handle);
            return;
        }
    }
}

// --- Memory and exit ------------------------------------------------------------------------

uint8_t* obtainBuffer(Machine& pc, uint16_t size) {
    // refuseMemory throws, so a refused request leaves the count and the block list unchanged.
    if (size > pc.memoryLimit - pc.memoryInUse) refuseMemory(pc, size);
    // malloc may return null for size 0, which would look like a refusal, so one byte is asked for
    // while the count grows by 0.
    auto* block = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (!block) refuseMemory(pc, size);
    pc.memoryInUse += size;
    pc.blocks.push_back(block);
    return block;
}

void releaseBuffer(Machine& pc, uint8_t* buffer, uint16_t size) {
    // A pointer that is not in the list is ignored, so neither free nor the count is touched for
    // it.
    for (size_t i = 0; i < pc.blocks.size(); ++i) {
        if (pc.blocks[i] == buffer) {
            pc.blocks.erase(pc.blocks.begin() + static_cast<long>(i));
            free(buffer);
            // The size is the caller's word, so the subtraction is capped: the unsigned count
            // stops at 0 instead of wrapping to a huge value.
            pc.memoryInUse -= size <= pc.memoryInUse ? size : pc.memoryInUse;
            return;
        }
    }
}

// The exception unwinds the program's frames up to whoever catches it, so no caller gets control
// back from this call. inputEnded keeps its default of false.
void exitProgram(Machine&, uint8_t code) { throw ProgramExit{code}; }

Machine::~Machine() { reclaimResources(*this); }

// Both lists are emptied, so the destructor's call does nothing more when the resources were
// already reclaimed.
void reclaimResources(Machine& pc) {
    for (int fd : pc.openFiles) close(fd);
    pc.openFiles.clear();
    for (uint8_t* block : pc.blocks) free(block);
    pc.blocks.clear();
    pc.memoryInUse = 0;
}

}  // namespace platform
