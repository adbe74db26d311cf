// The conversation as text, for the page's log that a screen reader reads:
// taken from what the program does, not from its screens. The front end hands
// on what the PC's services hear (front_end.h: the teletype writes, the line
// input's echo, the keys taken) and the transcript makes lines of them:
// - in the text mode, each line a screen writes (its texts up to endLine), so
//   a line longer than a row is still one line;
// - in the graphics mode, each text drawn over the picture (the greeting, each
//   reply) unless it is blank or the screen shows it there already (the
//   greeting drawn again on every turn);
// - each line the user enters: the line input's echo from where its first key
//   was taken to where the cursor stands when Enter is taken, so every line
//   counts, however fast its keys came and however long it is.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/pc/machine.h"

namespace host::web {

enum class Said : uint8_t {
    ScreenLine,  // a line of a text screen
    Drawn,       // a text drawn over the picture
    Typed,       // a line the user entered
};

struct SaidLine {
    Said kind;
    std::string text;        // UTF-8
    bool newScreen = false;  // the first line of a text screen after the picture
};

class Transcript {
public:
    void wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour);
    void echoed(const Machine& pc, uint8_t character);
    void keyRead(const Machine& pc, uint8_t code, bool scan);
    // The run has ended: a screen line written without its line end.
    void ended();

    // What has been said and not yet taken; the front end takes it after
    // each of the calls above.
    std::vector<SaidLine> lines;

private:
    void say(Said kind, const std::string& text);
    void endScreenLine();

    std::string screenLine_;  // the text screen's line being written
    bool echoing_ = false;    // a line is being typed over the picture
    int echoStart_ = 0;       // the echo's first cell, as row * 80 + column
    std::string echo_;        // CP852 bytes of the echo's cells from there
    bool anySaid_ = false;
    Said lastKind_ = Said::ScreenLine;
};

}  // namespace host::web
