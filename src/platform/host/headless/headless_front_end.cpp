#include "platform/host/pc/keyboard.h"
#include "platform/host/headless/headless_front_end.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/font.h"

namespace host {

namespace {

const char kHex[] = "0123456789abcdef";

// One row of the protocol, built in place and appended to the screen at once.
class RowWriter {
public:
    void character(uint8_t byte) { at_ += cp852ToUtf8(byte, bytes_ + at_); }
    void text(const char* s, size_t n) {
        memcpy(bytes_ + at_, s, n);
        at_ += n;
    }
    void hex(uint8_t value) {
        bytes_[at_++] = kHex[value >> 4];
        bytes_[at_++] = kHex[value & 0x0F];
    }
    void appendTo(std::string& out) {
        bytes_[at_++] = '\n';
        out.append(bytes_, at_);
        at_ = 0;
    }

private:
    char bytes_[kTextColumns * 4 + 1 + kTextColumns * 2 + 1];  // UTF-8 cells, '|', hex, line end
    size_t at_ = 0;
};

constexpr char kUndrawn[] = "\u2591";  // ░: nothing drawn here since the mode was set

}  // namespace

std::string screenAsText(const Machine& pc) {
    std::string out;
    out.reserve(64 + kTextRows * (kTextColumns * 3 + 1 + kTextColumns * 2 + 1));
    RowWriter row;
    char heading[64];
    if (pc.mode == kModeGraphics) {
        snprintf(heading, sizeof heading, "== graphics %ux%u cursor %u,%u\n", kGraphicsColumns, kGraphicsRows,
                 pc.cursorColumn, pc.cursorRow);
        out += heading;
        for (const auto& cells : pc.graphicsText) {
            for (const GraphicsCell& cell : cells) {
                if (cell.drawn)
                    row.character(cell.character);
                else
                    row.text(kUndrawn, sizeof kUndrawn - 1);
            }
            row.text("|", 1);
            for (const GraphicsCell& cell : cells) {
                if (cell.drawn)
                    row.hex(cell.colour);
                else
                    row.text("..", 2);
            }
            row.appendTo(out);
        }
    } else {
        snprintf(heading, sizeof heading, "== text %ux%u cursor %u,%u\n", kTextColumns, kTextRows,
                 pc.cursorColumn + 1, pc.cursorRow + 1);
        out += heading;
        for (const auto& cells : pc.text) {
            for (const TextCell& cell : cells) row.character(cell.character);
            row.text("|", 1);
            for (const TextCell& cell : cells) row.hex(cell.attribute);
            row.appendTo(out);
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
    std::string screen = screenAsText(pc);
    if (!always && screen == lastPrinted_) return;
    emit(screen);
    lastPrinted_ = std::move(screen);
}

// A pipe or socket on the output can lose its reader while the program
// waits for a key; other outputs (files, terminals) only fail on a write.
int HeadlessFrontEnd::watchedOutput() {
    if (watchedOutputFd_ == kOutputNotKnown) {
        watchedOutputFd_ = -1;
        struct stat info;
        const int fd = fileno(output_);
        if (fd >= 0 && fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
            watchedOutputFd_ = fd;
    }
    return watchedOutputFd_;
}

// Until the input has a byte or ends; false, and the output lost, when the
// output's reader goes away first.
bool HeadlessFrontEnd::awaitInput() {
    const int output = watchedOutput();
    if (output < 0) return true;
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {output, 0, 0}};
    for (;;) {
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return true;  // the read below reports what is wrong
        if (fds[1].revents & (POLLERR | POLLHUP)) {
            errno = EPIPE;
            lose();
            return false;
        }
        if (fds[0].revents) return true;
    }
}

bool HeadlessFrontEnd::nextByte(uint8_t& byte) {
    if (bufferStart_ == bufferEnd_) {
        flush();  // what was printed reaches the reader before the wait
        if (lost_ || !awaitInput()) return false;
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
KeyWait HeadlessFrontEnd::awaitKey(const Machine& pc) {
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

void HeadlessFrontEnd::finish(const Machine& pc, int code, bool inputEnded) {
    if (lost_) return;      // nothing more can reach the reader
    printScreen(pc, true);  // the last screen, however the run ended
    if (inputEnded) emit("end of input\n");
    emit("exit " + std::to_string(code) + "\n");
    flush();
}

}  // namespace host
