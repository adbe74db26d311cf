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
// Fixed buffers: the page's module carries no string library for this.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/host/pc/machine.h"

namespace host::web {

enum class Said : uint8_t {
    ScreenLine,  // a line of a text screen
    Drawn,       // a text drawn over the picture
    Typed,       // a line the user entered
};

class Transcript {
public:
    // Where each line goes, as it is said: its kind, its text (UTF-8, ended
    // by a 0, without a screen's layout spaces around it; a typed line as it
    // was typed) and whether it begins a text screen that follows the picture.
    using Sink = void (*)(void* context, Said kind, const char* text, bool newScreen);

    Transcript(Sink sink, void* context) : sink_(sink), context_(context) {}

    void wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour);
    void echoed(const Machine& pc, uint8_t character);
    void keyRead(const Machine& pc, uint8_t code, bool scan);
    // The run has ended: a screen line written without its line end.
    void ended();

    // A screen line holds at most this many characters (more are left out);
    // an echo is followed over as many cells from its start.
    static constexpr size_t kLineLimit = 512;

private:
    // Says `length` CP852 bytes, less the spaces around them when `trim`.
    void say(Said kind, const uint8_t* chars, size_t length, bool trim);
    void endScreenLine();

    Sink sink_;
    void* context_;
    uint8_t screenLine_[kLineLimit];  // the text screen's line being written
    size_t screenLength_ = 0;
    bool echoing_ = false;            // a line is being typed over the picture
    int echoStart_ = 0;               // the echo's first cell, as row * 80 + column
    uint8_t echo_[kLineLimit];        // its cells from there
    size_t echoLength_ = 0;
    char utf8_[kLineLimit * 4 + 1];   // the line being said
    bool anySaid_ = false;
    Said lastKind_ = Said::ScreenLine;
};

}  // namespace host::web
