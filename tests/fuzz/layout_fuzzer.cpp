// libFuzzer target: the terminal's composition of the PC's screen at any
// terminal size and any cell shape that a terminal (or an ssh visitor's
// window-size message) can report, with text drawn over the picture. Built
// with clang's -fsanitize=fuzzer,address,undefined.
//
// The input: columns, rows, the cell's width and height in pixels (two bytes
// each, little-endian), a byte of flags (bit 0 the text mode, bits 1-2 the
// colour depth, bit 3 no half blocks, bit 4 sizes up to the front end's own
// bounds rather than small ones), then runs of text, each its row,
// column, colour, length and characters. Beyond the sanitizers it checks
// that each screen is composed in bounded steps (a CPU-time watchdog, as a
// loop that stops advancing never ends), that the picture lies inside the
// terminal and never holds fewer columns or rows than its text needs where
// the terminal has them, and that with a row a text row every character of
// the text shows.
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "platform/host/pc/machine.h"
#include "platform/host/terminal/terminal_screen.h"

namespace {

// Far beyond the largest screen's composition under the sanitizers.
constexpr int kWatchdogSeconds = 10;

void onWatchdog(int) {
    static const char message[] = "layout fuzzer: a screen's composition does not end\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    abort();
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint16_t word() {
        uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }
    bool more() const { return at < size; }
};

void fail(const char* what, uint16_t columns, uint16_t rows, host::CellShape cell) {
    fprintf(stderr, "layout fuzzer: %s at %ux%u, cell %ux%u\n", what, columns, rows, cell.widthPx, cell.heightPx);
    abort();
}

bool shownAsLetter(uint32_t codepoint) { return codepoint != ' ' && codepoint != 0x2580u; }

// The picture drawn under the text, the same for every input: a band of its
// own colour to each text row, as each colour's mix is worked out anew in
// every run and a few of them keep that short.
struct Picture {
    uint8_t pixels[host::kFramebufferBytes];
    Picture() {
        for (size_t i = 0; i < sizeof pixels; ++i) pixels[i] = static_cast<uint8_t>(32 + 9 * (i / (320 * 25)));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<host::Machine> machine = std::make_unique<host::Machine>();
    static const std::unique_ptr<Picture> picture = std::make_unique<Picture>();
    static host::TerminalScreen screen;
    static host::ColourMatcher colours;
    static const bool watched = signal(SIGPROF, onWatchdog) != SIG_ERR;
    (void)watched;
    host::Machine& pc = *machine;
    host::resetMachine(pc);
    Input in{data, size};
    const uint16_t wideColumns = in.word(), wideRows = in.word();
    const host::CellShape cell{in.word(), in.word()};
    const uint8_t flags = in.byte();
    // Most screens small, as a large one takes many times as long
    // under the sanitizers; the flag reaches every size within the front
    // end's own bounds.
    const bool wide = (flags & 16) != 0;
    const uint16_t columns = static_cast<uint16_t>(wideColumns % (wide ? 1025 : 129));
    const uint16_t rows = static_cast<uint16_t>(wideRows % (wide ? 513 : 65));
    const host::ColourDepth depths[4] = {host::ColourDepth::Direct24, host::ColourDepth::Indexed256,
                                         host::ColourDepth::Basic16, host::ColourDepth::Direct24};
    const host::TerminalLook look{depths[(flags >> 1) & 3], cell, (flags & 8) == 0};
    platform::setVideoMode(pc, (flags & 1) ? host::kModeText : host::kModeGraphics);
    if (pc.mode == host::kModeGraphics) memcpy(pc.pixels, picture->pixels, sizeof pc.pixels);
    while (in.more()) {
        const uint8_t row = in.byte() % 25, column = in.byte() % 40, colour = in.byte(), length = in.byte();
        platform::setCursorCell(pc, column, row);
        char chars[255];
        for (uint8_t i = 0; i < length; ++i) {
            chars[i] = static_cast<char>(in.byte());
            if (chars[i] == '\r' || chars[i] == '\n' || chars[i] == 7 || chars[i] == 8) chars[i] = '.';
        }
        platform::drawText(pc, TextRef{chars, length}, colour);
    }

    // The matcher's memos emptied, as a fresh matcher's are, so that no run's
    // work depends on the runs before it: a picture of no pixels clears them.
    colours.beginPicture(0, 0, host::ColourDepth::Direct24);
    itimerval watchdog{};
    watchdog.it_value.tv_sec = kWatchdogSeconds;
    setitimer(ITIMER_PROF, &watchdog, nullptr);
    host::composeTerminalScreen(pc, columns, rows, look, colours, screen);
    watchdog.it_value.tv_sec = 0;
    setitimer(ITIMER_PROF, &watchdog, nullptr);

    if (screen.columns != columns || screen.rows != rows || screen.cells.size() != size_t(columns) * rows)
        fail("the screen is not the terminal's size", columns, rows, cell);
    if (screen.tooSmall || pc.mode != host::kModeGraphics) return 0;
    const host::PictureLayout layout = host::pictureLayout(columns, rows, cell);
    const uint32_t usedRows = (layout.heightHalfRows + 1u) / 2;
    if (layout.left + layout.widthCells > columns || layout.top + usedRows > rows)
        fail("the picture goes past the terminal", columns, rows, cell);
    if (layout.widthCells < host::kGraphicsColumns) fail("the picture is narrower than its text", columns, rows, cell);
    if (usedRows < (rows < host::kGraphicsRows ? rows : host::kGraphicsRows))
        fail("the picture has fewer rows than its text", columns, rows, cell);
    // A terminal row for each text row: no two bands share one, so each
    // letter of the text shows once.
    if (usedRows >= host::kGraphicsRows) {
        size_t letters = 0, shown = 0;
        for (uint8_t r = 0; r < host::kGraphicsRows; ++r)
            for (uint8_t c = 0; c < host::kGraphicsColumns; ++c)
                if (host::cellShowsText(pc, c, r) && pc.graphicsText[r][c].colour != 0 &&
                    shownAsLetter(host::shownCodepoint(pc.graphicsText[r][c].character)))
                    ++letters;
        for (const host::TerminalCell& out : screen.cells) shown += shownAsLetter(out.codepoint);
        if (letters != shown) fail("the text does not show whole", columns, rows, cell);
    }
    return 0;
}
