// What the front end asks of the page's script (web_library.js).
#pragma once

#include <stdint.h>

extern "C" {

// The program starts: the page may call the module's functions from now on.
void pageStart();

// Draws a screen into the canvas: `rgba` holds widthPx x heightPx pixels, of
// which the rectangle at dirtyX, dirtyY (dirtyW x dirtyH) changed.
void pageShowScreen(int graphics, const uint8_t* rgba, int widthPx, int heightPx, int dirtyX, int dirtyY,
                    int dirtyW, int dirtyH);

// The program's icon for the page's: widthPx x heightPx pixels, 0xAARRGGBB.
void pageShowIcon(const uint32_t* pixels, int widthPx, int heightPx);

// A line of the conversation for the page's text (pc/transcript.h): `kind` is a
// Said, `text` UTF-8; `newScreen` when a text screen follows the picture.
void pageSay(int kind, const char* text, int newScreen);

// Suspends the program (Asyncify) until the page has put a key into the
// machine's queue; gives back at once if one is waiting. The one import that
// suspends: the link lists it in ASYNCIFY_IMPORTS.
void pageWaitForKey();

// The run has ended with `code`; the page keeps its last screen.
void pageFinished(int code);

// Suspends the program for good (Asyncify): how a run ends in the page, where
// nothing unwinds by exceptions. Listed in ASYNCIFY_IMPORTS too.
void pageHalt();
}
