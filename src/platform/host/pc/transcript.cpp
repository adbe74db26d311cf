/*
 * Turns the services' calls into lines and keeps them in two byte queues, fixed-size records and
 * their UTF-8 texts, which gain and lose lines together. wrote() and keyRead() lead to say(),
 * which converts, stores and, at the bound, forgets the oldest; entry() and at() read back by an
 * index that counts the forgotten lines as well. Screen text gathers in one buffer until its line
 * end, the echo in another until Enter.
 */
#include "platform/host/pc/transcript.h"

#include <string.h>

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

uint8_t* ByteQueue::room(size_t count) {
    // Take a full block of 100 and a call for 10 bytes: with 50 kept, 180 is under 200 and the
    // bytes move down in place; with 60 kept, 210 is over it and a block of 105 takes over.
    if (capacity_ - end_ >= count) return data_ + end_;
    const size_t kept = size();
    uint8_t* data = data_;
    if ((kept + count) * 3 > capacity_ * 2) {
        capacity_ = (kept + count) * 3 / 2;
        data = new uint8_t[capacity_];
    }
    if (kept > 0) memmove(data, data_ + first_, kept);
    if (data != data_) delete[] data_;
    data_ = data;
    first_ = 0;
    end_ = kept;
    return data_ + end_;
}

Transcript::Entry Transcript::entry(size_t index) const {
    Entry line;
    memcpy(&line, lines_.at((index - forgotten_) * sizeof line), sizeof line);
    return line;
}

SaidLine Transcript::at(size_t index) const {
    const Entry line = entry(index);
    // Unsigned subtraction gives the right offset even after the byte count wraps: a start of 4
    // with forgottenText_ at 2^32 - 6 is byte 10.
    const auto* text = reinterpret_cast<const char*>(text_.at(static_cast<uint32_t>(line.start - forgottenText_)));
    return SaidLine{line.kind, line.newScreen, std::string_view(text, line.length)};
}

void Transcript::say(Said kind, const uint8_t* chars, size_t length, bool trim) {
    if (trim) {
        while (length > 0 && chars[length - 1] == ' ') --length;
        while (length > 0 && chars[0] == ' ') ++chars, --length;
    }
    const bool newScreen = kind == Said::ScreenLine && end() > begin() && entry(end() - 1).kind != Said::ScreenLine;
    if (end() - begin() == kKeptLines) {  // the oldest line's text is the first kept
        const uint32_t bytes = entry(begin()).length + 1u;
        text_.drop(bytes);
        forgottenText_ += bytes;
        lines_.drop(sizeof(Entry));
        ++forgotten_;
    }
    // Four bytes a character and the 0 byte are reserved, but only those used are taken: three
    // characters of one byte each reserve 13 and take 4. The start below must be read before
    // extend(), while the size is still where this text begins.
    const size_t used = cp852ToUtf8(chars, length, reinterpret_cast<char*>(text_.room(length * 4 + 1)));
    const Entry line{static_cast<uint32_t>(forgottenText_ + text_.size()), static_cast<uint16_t>(used), kind, newScreen};
    text_.extend(used + 1);
    memcpy(lines_.room(sizeof line), &line, sizeof line);
    lines_.extend(sizeof line);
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
    // An empty buffer counts as blank, so ended() after a finished line says nothing.
    screenLength_ = 0;
}

void Transcript::echoed(const Machine& pc, uint8_t character) {
    if (!echoing_) return;
    // Counting cells makes the echo one run across rows: started at row 20, column 5 (1605), a
    // character at row 21, column 0 (1680) goes to echo_[75].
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
    // The cursor sets the length, not echoLength_, which never shrinks within a line: after "abc",
    // two erased and "z", the cursor stands 2 cells on and "az" is said.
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
    // Cells the cursor passed without an echo are not filled before Enter, so the count stops at
    // what echo_ holds.
    return length < echoLength_ ? length : echoLength_;
}

void Transcript::ended() { endScreenLine(); }

std::string Transcript::conversation() const {
    std::string text;
    for (size_t i = begin(); i < end(); ++i) {
        const SaidLine line = at(i);
        if (line.kind == Said::ScreenLine) continue;
        text += line.text;
        text += '\n';
    }
    return text;
}

}  // namespace host
