// What the front end asks of the page's script (web_library.js).
#pragma once

#include <stdint.h>

extern "C" {

// Draws a screen into the canvas: `rgba` holds widthPx x heightPx pixels, of
// which the rectangle at dirtyX, dirtyY (dirtyW x dirtyH) changed; `rows` is
// the screen's text, a line per row, for the page's text and its live region,
// or null when the text did not change; the cursor cell is 0-based.
void pageShowScreen(int graphics, const uint8_t* rgba, int widthPx, int heightPx, const char* rows,
                    int cursorColumn, int cursorRow, int dirtyX, int dirtyY, int dirtyW, int dirtyH);

// Suspends the program (Asyncify) until the page has put a key into the
// machine's queue; gives back at once if one is waiting. The one import that
// suspends: the link lists it in ASYNCIFY_IMPORTS.
void pageWaitForKey();

// The run has ended with `code`; the page keeps its last screen.
void pageFinished(int code);
}
