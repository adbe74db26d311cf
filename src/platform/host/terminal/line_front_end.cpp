#include "platform/host/pc/keyboard.h"
#include "platform/host/terminal/line_front_end.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <utility>

#include "platform/host/terminal/key_decoder.h"
#include "platform/host/terminal/terminal_control.h"
#include "platform/host/terminal/terminfo.h"

namespace host {

namespace {

class LineFrontEnd final : public FrontEnd {
public:
    explicit LineFrontEnd(std::unique_ptr<TerminalCharset> charset) : charset_(std::move(charset)) {}

    KeyWait awaitKey(const Machine& pc) override {
        while (pc.keys.count == 0) {
            if (!pending_.empty()) {
                queuePending(pc);
                continue;
            }
            std::string out = newLines(pc);
            // A line is typed at the prompt, over the picture; a text screen
            // waits for its key (space) at the end of its own text.
            if (pc.mode == kModeGraphics) out += "> ";
            if (!emit(out)) return KeyWait::OutputLost;
            if (!readLine(pc.mode == kModeGraphics)) return KeyWait::InputEnded;
        }
        return KeyWait::KeyReady;
    }

    void finish(const Machine& pc, int, bool inputEnded) override {
        const std::string out = newLines(pc);
        if (inputEnded && !out.empty()) emit("\n");  // after the prompt that the input's end left open
        emit(out);
    }

    bool outputLost() const override { return lost_; }

private:
    // The lines said since the last look: a text screen's lines and what is
    // drawn over the picture; the typed lines stand on the terminal already.
    std::string newLines(const Machine& pc) {
        const Transcript& said = pc.transcript;
        if (next_ < said.begin()) next_ = said.begin();
        std::string out;
        for (; next_ < said.end(); ++next_) {
            const SaidLine& line = said.at(next_);
            if (line.kind == Said::Typed) continue;
            if (line.newScreen) out += '\n';  // the farewell apart from the conversation
            charset_->appendText(out, line.text);  // no control character of any kind reaches the terminal
            out += '\n';
        }
        return out;
    }

    // One line from the terminal, as keys: its characters, then Enter over
    // the picture, or the space that a text screen waits for.
    bool readLine(bool picture) {
        std::string utf8;
        for (;;) {
            char bytes[4096];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {  // a description left non-blocking: wait as a blocking read would
                pollfd in{STDIN_FILENO, POLLIN, 0};
                poll(&in, 1, -1);
                continue;
            }
            if (n <= 0) return false;  // Ctrl-D, or the terminal gone
            charset_->decode(reinterpret_cast<const uint8_t*>(bytes), size_t(n), utf8);
            if (bytes[n - 1] == '\n') break;
        }
        if (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
        KeyDecoder decoder;
        auto take = [&](const KeyDecoder::Keys& keys) {
            for (int i = 0; i < keys.count && i < KeyDecoder::Keys::kCapacity; ++i) pending_.push_back(keys.keys[i]);
        };
        for (char byte : utf8) take(decoder.feed(static_cast<uint8_t>(byte)));
        take(decoder.timedOut());
        pending_.push_back(Key{static_cast<uint8_t>(picture ? 13 : ' '), 0});
        return true;
    }

    void queuePending(const Machine& pc) {
        while (!pending_.empty() && pushKey(pc.keys, pending_.front())) pending_.pop_front();
    }

    bool emit(const std::string& out) {
        if (lost_) return false;
        if (!writeAll(STDOUT_FILENO, out.data(), out.size())) lost_ = true;
        return !lost_;
    }

    std::unique_ptr<TerminalCharset> charset_;
    size_t next_ = 0;  // the transcript's next line to write
    std::deque<Key> pending_;  // keys of a line that the queue had no room for yet
    bool lost_ = false;
};

}  // namespace

bool lineModeFor(const char* term) {
    if (!term || !*term || strcmp(term, "dumb") == 0) return true;
    return terminfoCursorAddressing(term) == CursorAddressing::No;
}

std::unique_ptr<FrontEnd> makeLineFrontEnd(std::unique_ptr<TerminalCharset> charset) {
    return std::make_unique<LineFrontEnd>(std::move(charset));
}

}  // namespace host
