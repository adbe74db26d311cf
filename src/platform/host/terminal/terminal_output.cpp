// The bytes written to the terminal: SGR colours and characters in its
// character set (Pieces), the changes from one screen to the next (Changes),
// and the lines left on the normal screen at the end (Transcript).
#include "platform/host/terminal/terminal_output.h"

#include <stdio.h>

#include "platform/host/pc/cp852.h"

namespace host {

namespace {

// --- Pieces --------------------------------------------------------------------------

void appendNumber(std::string& out, unsigned value) {
    // The longest 32-bit value, 4294967295, takes ten digits and a terminating null, so twelve
    // bytes hold it and the count snprintf returns is the length appended.
    char digits[12];
    int n = snprintf(digits, sizeof digits, "%u", value);
    out.append(digits, size_t(n));
}

// SGR parameters for one colour; `background` picks 48/40 over 38/30.
void appendColour(std::string& out, TerminalColour colour, bool background, ColourDepth depth) {
    // Tested before the depth: 39 and 49 mean the terminal's own colour at every depth, and the
    // marker must not be split into channels or used as an index.
    if (colour == kTerminalDefault) {
        out += background ? "49" : "39";
        return;
    }
    switch (depth) {
    case ColourDepth::Direct24:
        out += background ? "48;2;" : "38;2;";
        // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: a foreground of 0x102030 goes
        // out as 38;2;16;32;48.
        appendNumber(out, (colour >> 16) & 0xFF);
        out += ';';
        appendNumber(out, (colour >> 8) & 0xFF);
        out += ';';
        appendNumber(out, colour & 0xFF);
        break;
    case ColourDepth::Indexed256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, colour);
        break;
    case ColourDepth::Basic16: {
        // Bit 3 picks the bright range. The mask on the next line keeps the offset within 0 to 7,
        // so a bright background stays within 100 to 107.
        unsigned base = (colour & 8) ? (background ? 100 : 90) : (background ? 40 : 30);
        appendNumber(out, base + (ansiColourNumber(static_cast<uint8_t>(colour)) & 7));
        break;
    }
    }
}

void appendCharacter(std::string& out, uint32_t codepoint, const TerminalCharset* charset) {
    if (charset) {
        charset->append(out, codepoint);
        return;
    }
    // Four bytes are the longest UTF-8 sequence; the returned length is used, so no terminator is
    // needed.
    char utf8[4];
    out.append(utf8, static_cast<size_t>(encodeUtf8(codepoint, utf8)));
}

}  // namespace

// --- Changes -------------------------------------------------------------------------

std::string encodeChanges(const TerminalScreen& shown, const TerminalScreen& next, TerminalPen& pen,
                          const TerminalCharset* charset) {
    // Writing over up to this many unchanged cells is cheaper than a cursor move.
    constexpr uint16_t kLongestGap = 3;
    std::string out;
    // The pen's colours are compared as plain values, which only works while the depth stays the
    // same; a switch in applyTraits() forces a full redraw, which resets the pen.
    const ColourDepth depth = next.depth;
    for (uint16_t row = 0; row < next.rows; ++row) {
        for (uint16_t column = 0; column < next.columns;) {
            if (shown.at(column, row) == next.at(column, row)) {
                ++column;
                continue;
            }
            // Moves only onto changed cells, so unchanged cells after the final change of a run
            // are not sent.
            uint16_t last = column;
            for (uint16_t j = column + 1; j < next.columns && j - last <= kLongestGap; ++j)
                if (shown.at(j, row) != next.at(j, row)) last = j;
            // Runs go left to right, so a cursor to the right on the same row was left there
            // before this call. With the pen at 10 and a change at 8, two backspaces go out,
            // shorter than any escape sequence.
            if (pen.row == row && pen.column > column && pen.column - column <= 3) {
                out.append(size_t(pen.column - column), '\b');  // a step or three back
            } else if (pen.row != row || pen.column != column) {
                out += "\x1b[";
                // A column of -1 fails this test even on the right row, so an uncertain cursor
                // gets a full row and column position. Both count from 1 on the wire.
                if (pen.row == row && pen.column >= 0) {
                    appendNumber(out, column + 1u);
                    out += 'G';
                } else {
                    appendNumber(out, row + 1u);
                    out += ';';
                    appendNumber(out, column + 1u);
                    out += 'H';
                }
            }
            for (; column <= last; ++column) {
                const TerminalCell& cell = next.at(column, row);
                // A blank shows no foreground: the one set is kept, saving bytes.
                bool setForeground = cell.codepoint != ' ' && !(pen.foregroundKnown && pen.foreground == cell.foreground);
                // Blanks are not exempt here, since a space does show its background.
                bool setBackground = !(pen.backgroundKnown && pen.background == cell.background);
                if (setForeground || setBackground) {
                    out += "\x1b[";
                    if (setForeground) appendColour(out, cell.foreground, false, depth);
                    if (setForeground && setBackground) out += ';';
                    if (setBackground) appendColour(out, cell.background, true, depth);
                    out += 'm';
                }
                // Recorded only when sent: after a blank whose foreground was skipped, the next
                // letter must still be compared with what the terminal really has.
                if (setForeground) {
                    pen.foreground = cell.foreground;
                    pen.foregroundKnown = true;
                }
                pen.background = cell.background;
                pen.backgroundKnown = true;
                appendCharacter(out, cell.codepoint, charset);
            }
            pen.row = row;
            // Without auto-wrap the cursor stays on the last column once it is written.
            pen.column = column < next.columns ? column : -1;
        }
    }
    // Empty when no cell differs, which present() uses to decide whether to write at all. The pen
    // already assumes these bytes were sent, so they must go out in order.
    return out;
}

// --- Transcript ----------------------------------------------------------------------

std::string textTranscript(const Machine& pc, const TerminalCharset* charset) {
    auto blank = [](const TextCell& cell) { return shownCodepoint(cell.character) == ' '; };
    // Stays -1 on a blank screen, so the result is then empty.
    int lastRow = -1;
    for (int r = 0; r < kTextRows; ++r)
        for (const TextCell& cell : pc.text[r])
            if (!blank(cell)) lastRow = r;
    std::string out;
    for (int r = 0; r <= lastRow; ++r) {
        // One past the row's last visible character; a blank row between lines of text gives 0 and
        // is kept as a bare line ending.
        int end = kTextColumns;
        while (end > 0 && blank(pc.text[r][end - 1])) --end;
        for (int c = 0; c < end; ++c) appendCharacter(out, shownCodepoint(pc.text[r][c].character), charset);
        out += "\r\n";
    }
    return out;
}

}  // namespace host
