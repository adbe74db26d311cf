// The console: the text services, the firmware's teletype (one for both
// modes), and the cursor and character writes that the line input echoes
// with. In mode 0x13 text is painted into the framebuffer in 8x8 cells.
#pragma once

#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host {

void clearText(Machine& pc, uint8_t attribute);
void clearCells(Machine& pc);  // the graphics mode's record of drawn cells

// INT 10h AH=0Eh: carriage return, line feed, backspace and bell act, every
// other byte is shown at the cursor, which moves on and wraps to the next row
// (scrolling at the bottom). In text mode the cell takes the current
// attribute; in mode 0x13 the cell is painted in `colour` on index 0.
void teletype(Machine& pc, uint8_t character, uint8_t colour);

}  // namespace host
