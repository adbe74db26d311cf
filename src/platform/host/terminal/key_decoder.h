// Turns the bytes a terminal sends in raw mode into the keys of a PC keyboard:
// UTF-8 text as code page 852 bytes, control keys as their codes, and the
// escape sequences of cursor and function keys as extended keys (code 0 and
// the BIOS scan code).
//
// A lone ESC byte is the Esc key only once no further byte has come for a
// short while; the front end asks for that with escapeTimedOut() after
// kEscapeTimeoutMs of silence. A sequence that has begun (ESC [ or ESC O) but
// stays incomplete for kSequenceTimeoutMs is dropped whole.
#pragma once

#include <stdint.h>

#include "platform/host/machine.h"

namespace platform {

inline constexpr int kEscapeTimeoutMs = 50;
inline constexpr int kSequenceTimeoutMs = 500;

// BIOS scan codes of the extended keys that a terminal can send.
namespace scan {
inline constexpr uint8_t kCtrl2 = 0x03;  // Ctrl-2 / Ctrl-@: the PC's code 0 key
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kF1 = 0x3B;  // F1 to F10 run on to 0x44
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

class KeyDecoder {
public:
    // Keys that one byte (or a timeout) can complete: an aborted sequence
    // gives at most its ESC and the byte that ended it.
    struct Keys {
        Key keys[4];
        int count = 0;
    };

    // Takes the next byte from the terminal; gives the keys it completes.
    Keys feed(uint8_t byte);

    // Milliseconds that the front end may wait for the next byte before it
    // must call timedOut(), or -1 when nothing is pending.
    int timeoutMs() const;

    // No byte came within timeoutMs(): a lone ESC becomes the Esc key, an
    // unfinished sequence is dropped.
    Keys timedOut();

private:
    enum class State : uint8_t { Ground, Escape, Csi, CsiLinux, Ss3, Utf8 };

    void ground(uint8_t byte, Keys& out);
    void finishCsi(uint8_t final, Keys& out);

    State state_ = State::Ground;
    // CSI parameters: the first number, and whether anything but digits and
    // ';' came (private markers, intermediates: sequences no key sends).
    uint32_t firstParam_ = 0;
    bool inFirstParam_ = true;
    bool foreign_ = false;
    uint8_t length_ = 0;  // parameter bytes so far, to bound a runaway sequence
    // UTF-8: the code point so far and the continuation bytes still due.
    uint32_t codepoint_ = 0;
    uint8_t continuations_ = 0;
    uint32_t smallest_ = 0;  // the least code point that needs this many bytes
};

}  // namespace platform
