/*
 * Turns the PC's writes, echoes and key reads into lines of UTF-8 text, which say() appends to
 * `lines` in the order they happen. Text mode gathers characters in screenLine_ until a line feed,
 * while graphics mode says each write at once. Typed lines are rebuilt from cursor positions
 * between the first key and Enter, so keyRead() has to see a key before echoed() sees its
 * character.
 */
#include "platform/host/web/transcript.h"

#include "platform/host/pc/cp852.h"

namespace host::web {

namespace {

constexpr int kEchoColumns = 80;  // the line input's echo runs over 80 columns in both modes
constexpr size_t kEchoCells = 2 * 256;  // more than a line takes, from anywhere on its row

int cursorCell(const Machine& pc) { return pc.cursorRow * kEchoColumns + pc.cursorColumn; }

std::string utf8(const uint8_t* bytes, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char encoded[4];
        out.append(encoded, static_cast<size_t>(cp852ToUtf8(bytes[i], encoded)));
    }
    return out;
}

// A screen's layout spaces are not part of what it says.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether drawing `chars` at the cursor in `colour` would change nothing: the
// teletype's cells from there already hold them.
bool alreadyShown(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) {
    int column = pc.cursorColumn, row = pc.cursorRow;
    for (uint8_t i = 0; i < length; ++i) {
        if (row >= kGraphicsRows || column >= kGraphicsColumns) return false;
        const GraphicsCell& cell = pc.cells[row][column];
        if (!cell.drawn || cell.character != chars[i] || cell.colour != colour) return false;
        // Text runs on from the last column to the start of the next row.
        if (++column == kGraphicsColumns) column = 0, ++row;
    }
    return true;
}

}  // namespace

void Transcript::say(Said kind, const std::string& text) {
    SaidLine line{kind, text};
    // Set only on the first screen line after a drawn or typed one, never on the very first line
    // said.
    line.newScreen = kind == Said::ScreenLine && anySaid_ && lastKind_ != Said::ScreenLine;
    lines.push_back(line);
    anySaid_ = true;
    lastKind_ = kind;
}

// In graphics mode this must run before the cells are drawn, or every text would count as already
// shown.
void Transcript::wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour) {
    if (pc.mode == kModeGraphics) {
        if (trimmed(std::string(reinterpret_cast<const char*>(chars), length)).empty() ||
            alreadyShown(pc, chars, length, colour))
            return;
        say(Said::Drawn, trimmed(utf8(chars, length)));
        return;
    }
    for (uint8_t i = 0; i < length; ++i) {
        if (chars[i] == 13) continue;
        if (chars[i] != 10) {
            screenLine_ += static_cast<char>(chars[i]);
            continue;
        }
        endScreenLine();
    }
}

void Transcript::endScreenLine() {
    // Blank lines are dropped here and leave lastKind_ as it was.
    const std::string text = trimmed(screenLine_);
    screenLine_.clear();
    if (!text.empty()) say(Said::ScreenLine, utf8(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Transcript::echoed(const Machine& pc, uint8_t character) {
    if (!echoing_) return;
    const int at = cursorCell(pc) - echoStart_;
    if (at < 0 || static_cast<size_t>(at) >= kEchoCells) return;
    // Cells the cursor skipped are filled with spaces.
    if (echo_.size() <= static_cast<size_t>(at)) echo_.resize(static_cast<size_t>(at) + 1, ' ');
    echo_[static_cast<size_t>(at)] = static_cast<char>(character);
}

void Transcript::keyRead(const Machine& pc, uint8_t code, bool scan) {
    if (pc.mode != kModeGraphics || scan) return;  // lines are typed over the picture
    if (!echoing_) {
        echoing_ = true;
        echoStart_ = cursorCell(pc);
        echo_.clear();
    }
    if (code != key::kEnter) return;
    const int length = cursorCell(pc) - echoStart_;
    // The cursor decides the length, so characters erased before Enter are cut off. From row 20,
    // column 2 (1602) to row 21, column 1 (1681) gives 79 cells; Enter as the first key gives an
    // empty line, which is still said.
    echo_.resize(length <= 0 ? 0 : length < static_cast<int>(kEchoCells) ? static_cast<size_t>(length) : kEchoCells, ' ');
    say(Said::Typed, utf8(reinterpret_cast<const uint8_t*>(echo_.data()), echo_.size()));
    echoing_ = false;
}

void Transcript::ended() { endScreenLine(); }

}  // namespace host::web
