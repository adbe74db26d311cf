#include "platform/host/pc/keyboard.h"
#include "platform/host/headless/headless_front_end.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host {

namespace {

const char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, uint8_t value) {
    out += kHex[value >> 4];
    out += kHex[value & 0x0F];
}

void appendChar(std::string& out, uint8_t byte) {
    char utf8[4];
    out.append(utf8, static_cast<size_t>(cp852ToUtf8(byte, utf8)));
}

}  // namespace

std::string renderScreen(const Machine& pc) {
    std::string out;
    char heading[64];
    if (pc.mode == kModeGraphics) {
        snprintf(heading, sizeof heading, "== graphics %ux%u cursor %u,%u\n", kGraphicsColumns, kGraphicsRows,
                 pc.cursorColumn, pc.cursorRow);
        out += heading;
        for (const auto& row : pc.cells) {
            for (const GraphicsCell& cell : row) {
                if (cell.drawn)
                    appendChar(out, cell.character);
                else
                    out += "\u2591";  // ░: nothing drawn here since the mode was set
            }
            out += '|';
            for (const GraphicsCell& cell : row) {
                if (cell.drawn)
                    appendHex(out, cell.colour);
                else
                    out += "..";
            }
            out += '\n';
        }
    } else {
        snprintf(heading, sizeof heading, "== text %ux%u cursor %u,%u\n", kTextColumns, kTextRows,
                 pc.cursorColumn + 1, pc.cursorRow + 1);
        out += heading;
        for (const auto& row : pc.text) {
            for (const TextCell& cell : row) appendChar(out, cell.character);
            out += '|';
            for (const TextCell& cell : row) appendHex(out, cell.attribute);
            out += '\n';
        }
    }
    return out;
}

void HeadlessFrontEnd::lose() {
    if (lost_) return;
    lost_ = true;
    const int error = errno;
    // Standard error may be gone as well; there is nothing more to do then.
    fprintf(stderr, "chatterlode: the screens cannot be written to standard output: %s\n",
            error ? strerror(error) : "write failed");
}

void HeadlessFrontEnd::emit(const std::string& text) {
    if (lost_) return;
    errno = 0;
    if (fwrite(text.data(), 1, text.size(), output_) != text.size() || ferror(output_)) lose();
}

void HeadlessFrontEnd::flush() {
    if (lost_) return;
    errno = 0;
    if (fflush(output_) != 0 || ferror(output_)) lose();
}

void HeadlessFrontEnd::printScreen(const Machine& pc, bool always) {
    if (!always && pc.screenVersion == lastVersion_) return;
    lastVersion_ = pc.screenVersion;
    std::string screen = renderScreen(pc);
    if (!always && screen == lastPrinted_) return;
    emit(screen);
    lastPrinted_ = std::move(screen);
}

bool HeadlessFrontEnd::nextByte(uint8_t& byte) {
    if (bufferStart_ == bufferEnd_) {
        flush();  // what was printed reaches the reader before the wait
        if (lost_) return false;
        ssize_t n;
        do {
            n = read(inputFd_, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        bufferStart_ = 0;
        bufferEnd_ = static_cast<size_t>(n);
    }
    byte = buffer_[bufferStart_++];
    return true;
}

// Every byte is one key as readKey gives it; a 0 byte and the byte after it
// are one extended key.
KeyWait HeadlessFrontEnd::awaitKey(Machine& pc) {
    printScreen(pc, false);
    // No byte: the input is over, or the flush ahead of the read failed.
    const auto noByte = [this] { return lost_ ? KeyWait::OutputLost : KeyWait::InputEnded; };
    uint8_t code;
    if (!nextByte(code)) return noByte();
    Key key{code, 0};
    if (code == 0 && !nextByte(key.scan)) return noByte();
    pushKey(pc.keys, key);
    return KeyWait::KeyReady;
}

void HeadlessFrontEnd::finish(Machine& pc, int code, bool inputEnded) {
    if (lost_) return;      // nothing more can reach the reader
    printScreen(pc, true);  // the last screen, however the run ended
    if (inputEnded) emit("end of input\n");
    emit("exit " + std::to_string(code) + "\n");
    flush();
}

}  // namespace host
