// The terminal front end: the PC's screens on the alternate screen of the
// terminal that the program runs in, its keyboard from the terminal in raw
// mode. Taking the terminal and giving it back, on every way out, is
// terminal_control.h's. Between keys the program sleeps in poll(); resizes
// and continues reach it through the control's self-pipe.
//
// Once the terminal is its own, the front end asks what it has (see
// terminal_probe.h) and waits for the answers a short while; keys typed
// meanwhile stay keys. Characters go both ways in the locale's character set
// (terminal_charset.h). On a normal end the conversation and the last text
// screen are left on the normal screen.
#include "platform/host/pc/keyboard.h"
#include "platform/host/terminal/terminal_front_end.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/line_front_end.h"
#include "platform/host/terminal/terminal_charset.h"
#include "platform/host/terminal/terminal_control.h"
#include "platform/host/terminal/terminal_probe.h"
#include "platform/host/terminal/terminal_output.h"
#include "platform/host/terminal/terminal_screen.h"

namespace host {

namespace {

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd(ColourDepth depth, bool askColour, std::unique_ptr<TerminalCharset> charset)
        : depth_(depth), askColour_(askColour), charset_(std::move(charset)) {
        measure();
    }
    ~TerminalFrontEnd() override { giveTerminalBack(); }

    KeyWait awaitKey(const Machine& pc) override {
        if (!probed_ && terminalIsOurs()) probe(pc);
        // With keys typed ahead, the program is not waiting yet: show the
        // screen once it has caught up.
        while (pc.keys.count == 0) {
            if (leave_) return KeyWait::Closed;
            present(pc);
            if (!readInput(pc)) return KeyWait::InputEnded;
        }
        return KeyWait::KeyReady;
    }

    void finish(const Machine& pc, int, bool inputEnded) override {
        // The last text screen stays on the normal screen, as the PC's did
        // after a program ended; a terminal that went away is left alone, and
        // so is one left from the too-small message.
        // Above it, the conversation (the PC's transcript), where the
        // scrollback keeps it: plain text, a line each, ended as the raw
        // terminal needs.
        std::string transcript;
        if (!inputEnded && !leave_ && pc.mode == kModeText) {
            charset_->appendText(transcript, pc.transcript.conversation(), "\r\n");
            transcript += textTranscript(pc, charset_.get());
        }
        if (!giveTerminalBack(transcript)) lost_ = true;
    }

    // A terminal that took no more of the last writes by the deadline.
    bool outputLost() const override { return lost_; }

private:
    void measure() {
        winsize size{};
        uint16_t columns = kMinTerminalColumns, rows = 25;
        cellFromSize_ = CellShape{};
        if (ioctl(terminalOutputFd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            // Beyond any real screen, a reported size only costs memory: the
            // part past these bounds stays blank.
            constexpr uint16_t kMostColumns = 1024, kMostRows = 512;
            columns = size.ws_col < kMostColumns ? size.ws_col : kMostColumns;
            rows = size.ws_row < kMostRows ? size.ws_row : kMostRows;
            // The cell's size in pixels, where the terminal fills them in.
            if (size.ws_xpixel >= size.ws_col && size.ws_ypixel >= size.ws_row)
                cellFromSize_ = CellShape{uint16_t(size.ws_xpixel / size.ws_col), uint16_t(size.ws_ypixel / size.ws_row)};
        }
        columns_ = columns;
        rows_ = rows;
        redrawAll_ = true;
    }

    CellShape cell() const {
        if (cellFromSize_.widthPx && cellFromSize_.heightPx) return cellFromSize_;
        return CellShape{traits_.cellWidthPx, traits_.cellHeightPx};
    }

    // The questions of terminal_probe.h, once the terminal is ours: the
    // answers are awaited until the last one comes or the deadline passes;
    // keys typed meanwhile are kept in order, and answers that come later
    // still count.
    void probe(const Machine& pc) {
        probed_ = true;
        ProbeQuestions questions;
        questions.directColour = askColour_;
        questions.palette = depth_ == ColourDepth::Basic16;
        questions.cellSize = !(cellFromSize_.widthPx && cellFromSize_.heightPx);
        const std::string queries = probeQueries(questions);
        if (!writeAll(terminalOutputFd(), queries.data(), queries.size())) return;
        answersAwaitedUntil_ = nowMs() + kAnswersAwaitedMs;
        decoder_.expectAnswers(true);
        const int64_t deadline = nowMs() + kProbeDeadlineMs;
        while (!traits_.attributesSeen) {
            int64_t left = deadline - nowMs();
            if (left <= 0) break;
            pollfd fd{terminalInputFd(), POLLIN, 0};
            int ready = poll(&fd, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            uint8_t bytes[512];
            ssize_t n = read(terminalInputFd(), bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;  // an end of input shows at the first wait for a key
            takeBytes(pc, bytes, size_t(n));
        }
    }

    // Bytes from the terminal, in its character set: keys for the PC,
    // answers for the traits.
    void takeBytes(const Machine& pc, const uint8_t* bytes, size_t n) {
        std::string utf8;
        charset_->decode(bytes, n, utf8);
        for (char byte : utf8) {
            KeyDecoder::Keys keys = decoder_.feed(static_cast<uint8_t>(byte));
            if (keys.answered && takeAnswer(decoder_.answer(), traits_)) applyTraits();
            push(pc, keys);
        }
    }

    void applyTraits() {
        if (traits_.directColour && depth_ != ColourDepth::Direct24) {
            depth_ = ColourDepth::Direct24;
            redrawAll_ = true;
        }
        if (traits_.paletteKnown == 0xFFFF && !paletteTaken_) {
            paletteTaken_ = true;
            colours_.setBasicPalette(traits_.basic);
            redrawAll_ = true;
        }
        const CellShape now = cell();
        if (now.widthPx != shownCell_.widthPx || now.heightPx != shownCell_.heightPx) redrawAll_ = true;
    }

    void present(const Machine& pc) {
        if (!terminalIsOurs()) {  // in the background: drawn in full once back
            redrawAll_ = true;
            return;
        }
        if (!redrawAll_ && pc.screenVersion == shownVersion_) return;
        shownVersion_ = pc.screenVersion;
        shownCell_ = cell();
        composeTerminalScreen(pc, columns_, rows_, TerminalLook{depth_, shownCell_, charset_->has(0x2580)}, colours_, screen_);

        std::string out;
        if (redrawAll_) {
            out += "\x1b[0m\x1b[H\x1b[2J";
            blankScreen(columns_, rows_, depth_, shown_);
            pen_ = TerminalPen{0, 0, true, true, kTerminalDefault, kTerminalDefault};
            cursorShown_ = false;
            redrawAll_ = false;
        }
        std::string cells = encodeChanges(shown_, screen_, pen_, charset_.get());
        std::swap(shown_, screen_);
        const TerminalScreen& now = shown_;
        bool cursorMoved = now.cursorVisible != cursorShown_ ||
                           (now.cursorVisible && (now.cursorColumn != pen_.column || now.cursorRow != pen_.row));
        if (cells.empty() && !cursorMoved && out.empty()) return;
        // No cursor flying about while cells are drawn.
        if (cursorShown_ && !cells.empty()) {
            out += "\x1b[?25l";
            cursorShown_ = false;
        }
        out += cells;
        if (now.cursorVisible) {
            if (now.cursorColumn != pen_.column || now.cursorRow != pen_.row) {
                out += "\x1b[" + std::to_string(now.cursorRow + 1) + ";" + std::to_string(now.cursorColumn + 1) + "H";
                pen_.column = now.cursorColumn;
                pen_.row = now.cursorRow;
            }
            if (!cursorShown_) out += "\x1b[?25h";
        } else if (cursorShown_) {
            out += "\x1b[?25l";
        }
        cursorShown_ = now.cursorVisible;
        writeAll(terminalOutputFd(), out.data(), out.size());
    }

    void push(const Machine& pc, const KeyDecoder::Keys& keys) {
        for (int i = 0; i < keys.count && i < KeyDecoder::Keys::kCapacity; ++i) {
            // While the terminal is too small to show the PC, its keys would be
            // typed blind: they are dropped, and one of them leaves.
            if (shown_.tooSmall) {
                if (keys.keys[i].code == kLeaveWhileTooSmall) leave_ = true;
                continue;
            }
            pushKey(pc.keys, keys.keys[i]);
        }
    }

    // Sleeps until the terminal sends something, the screen must be redrawn,
    // or a pending Esc times out. False when no more input can come.
    bool readInput(const Machine& pc) {
        // In the background the terminal's input is not ours: reading it would
        // stop the process, so only a wake-up (continued, resized) is awaited.
        const bool mine = terminalIsOurs();
        decoder_.expectAnswers(!traits_.attributesSeen && nowMs() < answersAwaitedUntil_);
        pollfd fds[2] = {{terminalWakeFd(), POLLIN, 0}, {terminalInputFd(), POLLIN, 0}};
        int ready = poll(fds, mine ? 2 : 1, mine ? decoder_.timeoutMs() : -1);
        if (ready < 0) return errno == EINTR || errno == EAGAIN;
        if (ready == 0) {
            push(pc, decoder_.timedOut());
            return true;
        }
        if (fds[0].revents & POLLIN) {
            drainWakeUps();
            measure();
        }
        if (mine && (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            uint8_t bytes[512];
            ssize_t n = read(terminalInputFd(), bytes, sizeof bytes);
            if (n == 0) return false;  // end of input: the terminal hung up
            if (n < 0) return errno == EINTR || errno == EAGAIN;
            takeBytes(pc, bytes, size_t(n));
        }
        return true;
    }

    ColourDepth depth_;
    ColourMatcher colours_;
    bool askColour_;
    std::unique_ptr<TerminalCharset> charset_;
    bool probed_ = false;
    bool paletteTaken_ = false;
    TerminalTraits traits_;
    CellShape cellFromSize_;
    CellShape shownCell_;
    KeyDecoder decoder_;
    int64_t answersAwaitedUntil_ = 0;
    uint16_t columns_ = 0;
    uint16_t rows_ = 0;
    bool redrawAll_ = true;
    bool leave_ = false;
    bool lost_ = false;
    uint32_t shownVersion_ = 0;
    TerminalScreen screen_;  // composed
    TerminalScreen shown_;   // what the terminal shows
    TerminalPen pen_;
    bool cursorShown_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> makeTerminalFrontEnd() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
    std::unique_ptr<TerminalCharset> charset = openLocaleCharset();
    if (lineModeFor(getenv("TERM"))) return makeLineFrontEnd(std::move(charset));
    if (!takeTerminal(true)) return nullptr;
    const char* colorterm = getenv("COLORTERM");
    const ColourDepth depth = colourDepthFor(colorterm, getenv("TERM"));
    return std::make_unique<TerminalFrontEnd>(depth, colourQueryWanted(colorterm, depth), std::move(charset));
}

}  // namespace host
