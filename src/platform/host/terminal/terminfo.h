// What the terminal's terminfo entry says of cursor addressing, read from the
// compiled entry itself (no curses library): where TERM is found and the
// entry has no `cup`, the terminal cannot be drawn on, only written to.
#pragma once

namespace host {

enum class CursorAddressing {
    Yes,
    No,
    Unknown,  // no entry found or readable: most such terminals (a new one, one
              // whose entry the host lacks over ssh) address the cursor all the same
};

// Searched as curses searches: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an
// empty part for the system's), then /etc/terminfo, /lib/terminfo and
// /usr/share/terminfo; each as DIR/c/NAME or DIR/hh/NAME (c the name's first
// letter, hh its hex code).
CursorAddressing terminfoCursorAddressing(const char* term);

}  // namespace host
