#include "platform/host/terminal/conversation_log.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/vga.h"
#include "platform/host/terminal/terminal_screen.h"

namespace host {

namespace {

// One graphics row's text as the picture shows it: the cells that still show
// their characters, the others blanks; the blanks at both ends left out.
std::u32string rowText(const Machine& pc, uint8_t row) {
    std::u32string text;
    for (uint8_t c = 0; c < kGraphicsColumns; ++c) {
        uint32_t codepoint = ' ';
        if (cellShowsText(pc, c, row) && pc.graphicsText[row][c].colour != 0) {
            codepoint = kCp852ToUnicode[pc.graphicsText[row][c].character];
            if (codepoint == 0) codepoint = ' ';
        }
        text += static_cast<char32_t>(codepoint);
    }
    size_t first = text.find_first_not_of(U' ');
    if (first == std::u32string::npos) return std::u32string();
    return text.substr(first, text.find_last_not_of(U' ') - first + 1);
}

}  // namespace

void ConversationLog::add(const std::u32string& line) {
    // Bounded: a run that goes on for days keeps its latest lines.
    constexpr size_t kMostLines = 5000;
    if (lines_.size() == kMostLines) lines_.erase(lines_.begin());
    lines_.push_back(line);
}

void ConversationLog::observe(const Machine& pc) {
    if (pc.mode != kModeGraphics) {
        // The picture gave way to a text screen: the line typed last was ended.
        if (!echo_.empty()) add(echo_);
        echo_.clear();
        echoRow_ = -1;
        shownRows_.clear();
        return;
    }
    std::vector<std::u32string> rows(kGraphicsRows);
    for (uint8_t r = 0; r < kGraphicsRows; ++r) rows[r] = rowText(pc, r);
    const int cursorRow = pc.cursorRow < kGraphicsRows ? pc.cursorRow : -1;
    auto newLine = [&](int r) {
        return r != cursorRow && !rows[r].empty() && (shownRows_.empty() || rows[r] != shownRows_[r]);
    };
    bool answered = false;
    for (int r = 0; r < kGraphicsRows; ++r) answered = answered || newLine(r);
    // The line typed before was ended: the cursor left its row, or an answer
    // came (which may have run on into the line's row). A row cleared with no
    // answer is a line removed.
    if (!echo_.empty() && (echoRow_ != cursorRow || answered)) add(echo_);
    for (int r = 0; r < kGraphicsRows; ++r)
        if (newLine(r)) add(rows[r]);
    echoRow_ = cursorRow;
    echo_ = cursorRow >= 0 ? rows[cursorRow] : std::u32string();
    shownRows_ = rows;
}

}  // namespace host
