#include "platform/host/pc/transcript.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/machine.h"

namespace host {

namespace {

constexpr int kEchoColumns = 80;  // the line input's echo runs over 80 columns in both modes

int cursorCell(const Machine& pc) { return pc.cursorRow * kEchoColumns + pc.cursorColumn; }

bool blank(const uint8_t* chars, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (chars[i] != ' ') return false;
    return true;
}

// Whether drawing `chars` at the cursor in `colour` would change nothing: the
// teletype's cells from there already hold them.
bool alreadyShown(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) {
    int column = pc.cursorColumn, row = pc.cursorRow;
    for (uint8_t i = 0; i < length; ++i) {
        if (row >= kGraphicsRows || column >= kGraphicsColumns) return false;
        const GraphicsCell& cell = pc.graphicsText[row][column];
        if (!cell.drawn || cell.character != chars[i] || cell.colour != colour) return false;
        if (++column == kGraphicsColumns) column = 0, ++row;
    }
    return true;
}

}  // namespace

void Transcript::say(Said kind, const uint8_t* chars, size_t length, bool trim) {
    if (trim) {
        while (length > 0 && chars[length - 1] == ' ') --length;
        while (length > 0 && chars[0] == ' ') ++chars, --length;
    }
    const bool newScreen = kind == Said::ScreenLine && !lines_.empty() && lines_.back().kind != Said::ScreenLine;
    if (lines_.size() == kKeptLines) {
        lines_.pop_front();
        ++forgotten_;
    }
    SaidLine& line = lines_.emplace_back(SaidLine{kind, newScreen, std::string()});
    char utf8[4];
    for (size_t i = 0; i < length; ++i) line.text.append(utf8, static_cast<size_t>(cp852ToUtf8(chars[i], utf8)));
}

void Transcript::wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) {
    if (pc.mode == kModeGraphics) {
        if (!blank(chars, length) && !alreadyShown(pc, chars, length, colour)) say(Said::Drawn, chars, length, true);
        return;
    }
    for (uint8_t i = 0; i < length; ++i) {
        if (chars[i] == 10)
            endScreenLine();
        else if (chars[i] != 13 && screenLength_ < kLineLimit)
            screenLine_[screenLength_++] = chars[i];
    }
}

void Transcript::endScreenLine() {
    if (!blank(screenLine_, screenLength_)) say(Said::ScreenLine, screenLine_, screenLength_, true);
    screenLength_ = 0;
}

void Transcript::echoed(const Machine& pc, uint8_t character) {
    if (!echoing_) return;
    const int at = cursorCell(pc) - echoStart_;
    if (at < 0 || static_cast<size_t>(at) >= kLineLimit) return;
    while (echoLength_ <= static_cast<size_t>(at)) echo_[echoLength_++] = ' ';
    echo_[at] = character;
}

void Transcript::keyRead(const Machine& pc, uint8_t code, bool scan) {
    if (pc.mode != kModeGraphics || scan) return;  // lines are typed over the picture
    if (!echoing_) {
        echoing_ = true;
        echoStart_ = cursorCell(pc);
        echoLength_ = 0;
    }
    if (code != key::kEnter) return;
    const size_t length = typedLength(pc);
    while (echoLength_ < length) echo_[echoLength_++] = ' ';
    say(Said::Typed, echo_, length, false);
    echoing_ = false;
}

size_t Transcript::typedLength(const Machine& pc) const {
    const int typed = cursorCell(pc) - echoStart_;
    return typed <= 0 ? 0 : static_cast<size_t>(typed) < kLineLimit ? static_cast<size_t>(typed) : kLineLimit;
}

size_t Transcript::typing(const Machine& pc, const uint8_t*& chars) const {
    chars = echo_;
    if (!echoing_) return 0;
    const size_t length = typedLength(pc);
    return length < echoLength_ ? length : echoLength_;
}

void Transcript::ended() { endScreenLine(); }

std::string Transcript::conversation() const {
    std::string text;
    for (const SaidLine& line : lines_) {
        if (line.kind == Said::ScreenLine) continue;
        text += line.text;
        text += '\n';
    }
    return text;
}

}  // namespace host
