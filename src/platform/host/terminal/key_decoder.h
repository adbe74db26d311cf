// Turns the bytes a terminal sends in raw mode into the keys of a PC keyboard:
// UTF-8 text as code page 852 bytes, control keys as their codes, and the
// escape sequences of cursor and function keys as extended keys (code 0 and
// the BIOS scan code).
//
// A lone ESC byte is the Esc key only once no further byte has come for
// kEscapeTimeoutMs; ESC followed by a letter, digit or punctuation key within
// that time is Alt with that key, an extended key as the PC's keyboard gives
// it. The wait is 100 ms: long enough that a sequence whose bytes arrive 30 ms
// apart over a slow link (or a loaded machine) is still one key, short enough
// that Esc alone still feels at once. A sequence that has begun (ESC [ or
// ESC O) but stays incomplete for kAnswerTimeoutMs is dropped whole.
//
// The terminal's answers to the front end's queries arrive in the same
// stream as the keys: control strings (DCS "ESC P", OSC "ESC ]", up to ST,
// that is ESC and a backslash, or BEL) and CSI sequences that no key sends
// (the device attributes' "ESC [ ? ... c", the cell size's "ESC [ 6 ; h ; w t").
// Every byte of them is consumed, never a key; each whole one is handed over
// as an answer. An answer is known by its form, not by its timing: a control
// string's text begins with a digit (or the > or ! of a version or unit
// report), so ESC ] or ESC P and anything else is Alt with ] or P and then
// that key; an answer may pause up to kAnswerTimeoutMs between its bytes, and
// one that stops for longer is given up (dropped), the bytes after it keys.
// While the front end awaits answers to its start-up questions
// (expectAnswers), a lone ESC waits as long for the rest of an answer, and
// becomes the Esc key, then the next key, if no answer's form follows.
#pragma once

#include <stdint.h>

#include "platform/host/pc/key_codes.h"
#include "platform/host/pc/machine.h"

namespace host {

inline constexpr int kEscapeTimeoutMs = 100;
// Past the longest pause inside an answer over a slow or busy link.
inline constexpr int kAnswerTimeoutMs = 1500;

// One answer: the bytes between the introducer and the end (for a CSI
// sequence its parameter bytes, with the final byte apart). Longer answers
// than the buffer keep their start and are marked cut.
struct TerminalAnswer {
    enum class Kind : uint8_t { None, Dcs, Osc, Csi };
    Kind kind = Kind::None;
    uint8_t final = 0;
    bool cut = false;
    uint8_t length = 0;
    char text[200] = {};
};

class KeyDecoder {
public:
    // Keys that one byte (or a timeout) can complete: an aborted sequence
    // gives at most its ESC and the byte that ended it.
    struct Keys {
        static constexpr int kCapacity = 4;
        Key keys[kCapacity];
        int count = 0;
        bool answered = false;  // an answer ended with this byte: see answer()
    };

    // The last answer that ended.
    const TerminalAnswer& answer() const { return answer_; }

    // Takes the next byte from the terminal; gives the keys it completes.
    Keys feed(uint8_t byte);

    // Milliseconds that the front end may wait for the next byte before it
    // must call timedOut(), or -1 when nothing is pending.
    int timeoutMs() const;

    // No byte came within timeoutMs(): a lone ESC becomes the Esc key (or,
    // while answers are awaited, waits longer once), ESC ] or ESC P alone
    // Alt with ] or P, an unfinished sequence is dropped.
    Keys timedOut();

    // Whether answers to the start-up questions may still come.
    void expectAnswers(bool expecting) { expecting_ = expecting; }

private:
    enum class State : uint8_t { Ground, Escape, Csi, CsiLinux, Ss3, Utf8, String, StringEscape };

    // One function a kind of sequence, each taking the next byte in its state.
    void ground(uint8_t byte, Keys& out);
    void escape(uint8_t byte, Keys& out);
    void csi(uint8_t byte, Keys& out);
    void csiLinux(uint8_t byte, Keys& out);
    void ss3(uint8_t byte, Keys& out);
    void utf8(uint8_t byte, Keys& out);
    void string(uint8_t byte, Keys& out);
    void notAString(uint8_t byte, Keys& out);
    // In a control string, ESC ] or ESC P with nothing of an answer's text yet.
    bool introducerAlone() const { return answer_.length == 0 && !answer_.cut; }
    void stringEscape(uint8_t byte, Keys& out);
    void startAnswer(TerminalAnswer::Kind kind);
    void addToAnswer(uint8_t byte);
    void finishCsi(uint8_t final, Keys& out);

    State state_ = State::Ground;
    bool expecting_ = false;
    bool escapeWaited_ = false;  // the lone ESC has waited past kEscapeTimeoutMs for an answer
    uint8_t introducer_ = 0;     // ']' or 'P' of the control string begun
    // CSI parameters: the first number, and whether anything but digits and
    // ';' came (private markers, intermediates: sequences no key sends).
    uint32_t firstParam_ = 0;
    bool inFirstParam_ = true;
    bool foreign_ = false;
    uint8_t length_ = 0;  // parameter bytes so far, to bound a runaway sequence
    TerminalAnswer answer_;
    // UTF-8: the bytes of the character so far, and how many it has.
    uint8_t utf8_[4] = {};
    uint8_t utf8Length_ = 0;
    uint8_t utf8Expected_ = 0;
};

}  // namespace host
