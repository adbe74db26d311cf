// The conversation as lines of text, for every front end that gives it to a
// reader (the page's log, the terminal's scrollback, the window's copy):
// taken from what the program does, not from its screens. The services tell
// it what they do as they do it (the teletype writes, the line input's echo,
// the keys taken) and it makes lines of them:
// - in the text mode, each line a screen writes (its texts up to endLine), so
//   a line longer than a row is still one line;
// - in the graphics mode, each text drawn over the picture (the greeting, each
//   reply) unless it is blank or the screen shows it there already (the
//   greeting drawn again on every turn);
// - each line the user enters: the line input's echo from where its first key
//   was taken to where the cursor stands when Enter is taken, so every line
//   counts, however fast its keys came and however long it is.
// A front end reads the lines kept by index; the index of a line never
// changes, so one that shows them as they come keeps the index it reached.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

namespace platform {
struct Machine;
}

namespace host {

using platform::Machine;

enum class Said : uint8_t {
    ScreenLine,  // a line of a text screen
    Drawn,       // a text drawn over the picture: the greeting, a reply
    Typed,       // a line the user entered
};

struct SaidLine {
    Said kind;
    // It begins a text screen that follows the picture (the farewell's).
    bool newScreen;
    // UTF-8, without a screen's layout spaces around it; a typed line as it
    // was typed (empty for an empty line). A 0 byte follows it, so data() is
    // also a C string; it stays valid until the line is forgotten.
    std::string_view text;
};

// Bytes added at the end and dropped from the start, in one block: when the
// end reaches the block's, what is kept moves down, or to a block half as
// large again as it if it would fill more than two thirds: a third of a
// block is free after each move, so a byte is moved a few times on average.
class ByteQueue {
public:
    ByteQueue() = default;
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;
    ~ByteQueue() { delete[] data_; }

    size_t size() const { return end_ - first_; }
    uint8_t* at(size_t offset) const { return data_ + first_ + offset; }
    // Room for `count` more bytes at the end, which extend() then takes.
    uint8_t* room(size_t count);
    void extend(size_t count) { end_ += count; }
    void drop(size_t count) { first_ += count; }

private:
    uint8_t* data_ = nullptr;
    size_t first_ = 0, end_ = 0, capacity_ = 0;
};

class Transcript {
public:
    // The lines kept: the oldest go beyond this many.
    static constexpr size_t kKeptLines = 100000;
    // A screen line holds at most this many characters (more are left out);
    // an echo is followed over as many cells from its start.
    static constexpr size_t kLineLimit = 512;

    // The index of the oldest line kept, and the index the next line said
    // will get (the count of lines said so far).
    size_t begin() const { return forgotten_; }
    size_t end() const { return forgotten_ + lines_.size() / sizeof(Entry); }
    // A line kept: begin() <= index < end().
    SaidLine at(size_t index) const;
    // The conversation so far as text: the greeting, each typed line and each
    // reply kept, in order, each ended by a line break (UTF-8).
    std::string conversation() const;

    // What the services tell it (console.cpp, keyboard.cpp), each before it
    // changes the screen: one call of a teletype service (writeText,
    // writeChar, writeNumber, drawText; endLine as 13, 10) at the cursor in
    // `colour` (drawText's colour index, else the text attribute); one
    // character of the line input's echo put at the cursor; a key taken from
    // the queue, its character code, or (`scan`) the scan code after a 0.
    void wrote(const Machine& pc, const uint8_t* chars, uint8_t length, uint8_t colour);
    void echoed(const Machine& pc, uint8_t character);
    void keyRead(const Machine& pc, uint8_t code, bool scan);
    // The run has ended: a screen line written without its line end.
    void ended();

    // The line being typed over the picture as far as the program took it:
    // its echo from the first cell to the cursor, CP852 bytes; 0 when no line
    // is being typed (none before its first key, nor on a text screen).
    size_t typing(const Machine& pc, const uint8_t*& chars) const;

private:
    // Says `length` CP852 bytes, less the spaces around them when `trim`.
    void say(Said kind, const uint8_t* chars, size_t length, bool trim);
    void endScreenLine();
    // The echo's cells from its start to the cursor.
    size_t typedLength(const Machine& pc) const;

    // A line kept: where its text starts among all the text said (modulo
    // 2^32, as only differences count), its length and what it is.
    struct Entry {
        uint32_t start;
        uint16_t length;
        Said kind;
        bool newScreen;
    };
    Entry entry(size_t index) const;

    ByteQueue lines_;                 // an Entry a line kept
    ByteQueue text_;                  // their texts, each with its 0 byte
    size_t forgotten_ = 0;            // lines said and no longer kept
    uint32_t forgottenText_ = 0;      // and their texts' bytes, modulo 2^32
    uint8_t screenLine_[kLineLimit];  // the text screen's line being written
    size_t screenLength_ = 0;
    bool echoing_ = false;            // a line is being typed over the picture
    int echoStart_ = 0;               // the echo's first cell, as row * 80 + column
    uint8_t echo_[kLineLimit];        // its cells from there
    size_t echoLength_ = 0;
};

}  // namespace host
