// Taking the terminal on standard input and giving it back: its settings
// (raw mode), and with a screen the alternate screen, hidden cursor, colours
// and auto-wrap on standard output.
//
// What is changed is given back on every way out: giveTerminalBack() at the
// program's end, and the signals that end a process, whose handlers restore
// with async-signal-safe calls only and then die of the signal so the parent
// sees the usual status. The terminal is touched only while the program's
// process group is the terminal's foreground group: a run in the background
// or stopped leaves the terminal to the shell, and takes it (again) when it
// is continued in the foreground. On leaving, the leave sequence is drained
// to the terminal before the settings change, and the keys that raise
// signals (Ctrl-C, Ctrl-\, Ctrl-Z) stay plain keys until the program is
// stopped or done. Resizes and continues are told through a self-pipe.
//
// One terminal a process: the state is global, as the handlers need it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace host {

// Takes the terminal on standard input: raw mode, the handlers, and (with
// `screen`) the alternate screen on standard output. False when standard
// input is no terminal. Started in the background, the terminal is taken
// once the run is continued in the foreground.
bool takeTerminal(bool screen);

// The last of the terminal: `after` written after the leave sequence (with a
// screen), then the original settings, with nothing that could end the run
// between the two. Once given back, the terminal is not taken again. The
// writes never block: what the terminal has not taken by a deadline is lost,
// the settings go back all the same, a note goes to standard error, and the
// answer is false.
bool giveTerminalBack(const std::string& after = std::string());

// Whether the terminal has the program's settings now: false before
// takeTerminal, in the background, while stopped, and once given back.
bool terminalIsOurs();

int terminalInputFd();
int terminalOutputFd();

// Readable when what the terminal shows must be drawn again in full (resized,
// continued in the foreground); drainWakeUps() empties it.
int terminalWakeFd();
void drainWakeUps();

// The monotonic clock in milliseconds; async-signal-safe.
int64_t nowMs();

// write() until done, waiting where the description is non-blocking; false
// on an error (a terminal that has gone away).
bool writeAll(int fd, const char* data, size_t size);

}  // namespace host
