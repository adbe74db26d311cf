// The bytes that bring a terminal from what it shows to what it should show,
// and the lines left on its normal screen at the end.
//
// The writer keeps a pen, the terminal's cursor and colours as it last set
// them, and sends for each stretch of changed cells only the moves, colour
// changes and characters that it needs.
#pragma once

#include <string>

#include "platform/host/pc/machine.h"
#include "platform/host/terminal/terminal_charset.h"
#include "platform/host/terminal/terminal_screen.h"

namespace host {

// What the terminal was last told: where its cursor stands and which colours
// it writes with, so that a change is sent with no more bytes than it needs.
// Unknown (a column of -1) after anything that the encoder did not write.
struct TerminalPen {
    int column = -1;
    int row = -1;
    bool foregroundKnown = false;
    bool backgroundKnown = false;
    TerminalColour foreground = kTerminalDefault;
    TerminalColour background = kTerminalDefault;
};

// The bytes that turn the terminal's `shown` cells into `next`'s (same size
// and depth): for each stretch of changed cells a cursor move where the cursor
// is not already there, colour changes where the colours change, and the
// characters. Short unchanged gaps are written over rather than jumped.
// Characters go out in `charset`, UTF-8 where it is null.
std::string encodeChanges(const TerminalScreen& shown, const TerminalScreen& next, TerminalPen& pen,
                          const TerminalCharset* charset = nullptr);


// The text console as lines to leave on the terminal's normal screen at the
// end: rows up to the last one with text, each ended by CR LF, blanks at the
// ends of rows left out. Plain text, in the terminal's own colours: the
// normal screen's background is the terminal's, which may be light.
std::string textTranscript(const Machine& pc, const TerminalCharset* charset = nullptr);

}  // namespace host
