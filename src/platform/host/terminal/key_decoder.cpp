#include "platform/host/terminal/key_decoder.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/key_codes.h"

namespace host {

namespace {

constexpr uint8_t kMaxSequenceBytes = 32;  // longer than any key sends

void emit(KeyDecoder::Keys& out, uint8_t code, uint8_t scanCode = 0) {
    if (out.count < static_cast<int>(sizeof out.keys / sizeof out.keys[0])) out.keys[out.count++] = Key{code, scanCode};
}

void emitExtended(KeyDecoder::Keys& out, uint8_t scanCode) { emit(out, 0, scanCode); }

// "ESC [ n ~": the VT220 editing and function keys that xterm and most
// terminals send.
uint8_t tildeKeyScan(uint32_t n) {
    switch (n) {
    case 1: case 7: return scanCode(ExtendedKey::Home);
    case 2: return scanCode(ExtendedKey::Insert);
    case 3: return scanCode(ExtendedKey::Delete);
    case 4: case 8: return scanCode(ExtendedKey::End);
    case 5: return scanCode(ExtendedKey::PageUp);
    case 6: return scanCode(ExtendedKey::PageDown);
    case 11: case 12: case 13: case 14: case 15: return scanCode(static_cast<ExtendedKey>(n - 11));
    case 17: case 18: case 19: case 20: case 21: return scanCode(static_cast<ExtendedKey>(5 + n - 17));
    case 23: return scanCode(ExtendedKey::F11);
    case 24: return scanCode(ExtendedKey::F12);
    default: return 0;
    }
}

// The final letter of "ESC [ ... X" or "ESC O X"; modifiers are not told apart.
uint8_t letterKeyScan(uint8_t final) {
    switch (final) {
    case 'A': return scanCode(ExtendedKey::Up);
    case 'B': return scanCode(ExtendedKey::Down);
    case 'C': return scanCode(ExtendedKey::Right);
    case 'D': return scanCode(ExtendedKey::Left);
    case 'H': return scanCode(ExtendedKey::Home);
    case 'F': return scanCode(ExtendedKey::End);
    case 'P': case 'Q': case 'R': case 'S': return scanCode(static_cast<ExtendedKey>(final - 'P'));
    case 'Z': return scan::kShiftTab;
    default: return 0;
    }
}

}  // namespace

void KeyDecoder::ground(uint8_t byte, Keys& out) {
    if (byte == key::kEscape) {
        state_ = State::Escape;
        escapeWaited_ = false;
    } else if (byte == '\r' || byte == '\n') {
        emit(out, key::kEnter);
    } else if (byte == 0x7F || byte == 0x08) {
        emit(out, key::kBackspace);
    } else if (byte == 0) {
        emitExtended(out, scan::kCtrl2);  // code 0 alone would read as an extended key
    } else if (byte < 0x80) {
        emit(out, byte);  // printable ASCII and the other control codes, Ctrl-C (3) included
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        // A lead byte: gathered with its continuation bytes, then decoded whole.
        utf8_[0] = byte;
        utf8Length_ = 1;
        utf8Expected_ = byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        state_ = State::Utf8;
    }
    // Other bytes cannot begin a UTF-8 character: ignored.
}

void KeyDecoder::finishCsi(uint8_t final, Keys& out) {
    uint8_t scanCode = 0;
    if (!foreign_) scanCode = final == '~' ? tildeKeyScan(firstParam_) : letterKeyScan(final);
    if (scanCode != 0) {
        emitExtended(out, scanCode);
        return;
    }
    // Anything else (answers, mouse, focus, paste marks, keys the PC lacks)
    // is no key; the front end may read it as an answer.
    answer_.final = final;
    out.answered = true;
}

void KeyDecoder::startAnswer(TerminalAnswer::Kind kind) {
    answer_.kind = kind;
    answer_.final = 0;
    answer_.cut = false;
    answer_.length = 0;
}

void KeyDecoder::addToAnswer(uint8_t byte) {
    if (answer_.length < sizeof answer_.text)
        answer_.text[answer_.length++] = static_cast<char>(byte);
    else
        answer_.cut = true;
}

// After ESC: the introducer of a sequence, Alt with a key, or the Esc key
// and then another key.
void KeyDecoder::escape(uint8_t byte, Keys& out) {
    if (byte == '[') {
        state_ = State::Csi;
        firstParam_ = 0;
        inFirstParam_ = true;
        foreign_ = false;
        length_ = 0;
        startAnswer(TerminalAnswer::Kind::Csi);
    } else if (byte == 'P' || byte == ']') {
        // A control string if an answer's text follows; else Alt with P or ].
        state_ = State::String;
        introducer_ = byte;
        startAnswer(byte == 'P' ? TerminalAnswer::Kind::Dcs : TerminalAnswer::Kind::Osc);
    } else if (byte == 'O' && !escapeWaited_) {
        state_ = State::Ss3;
    } else if (uint8_t alt = escapeWaited_ ? 0 : altScan(static_cast<char>(byte)); alt != 0) {
        // ESC and a key at once: the terminal's way of sending Alt with it.
        state_ = State::Ground;
        emitExtended(out, alt);
    } else {
        // ESC and another key at once, or an ESC that waited for an answer
        // that did not come: the Esc key, then that key.
        emit(out, key::kEscape);
        state_ = State::Ground;
        ground(byte, out);
    }
}

// "ESC [" and its parameters, up to the final byte.
void KeyDecoder::csi(uint8_t byte, Keys& out) {
    if (length_ == 0 && byte == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
        state_ = State::CsiLinux;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::Ground;
        finishCsi(byte, out);
    } else if (byte >= 0x20 && byte <= 0x3F) {
        // A runaway sequence is no key's: it is dropped when it ends.
        addToAnswer(byte);
        if (length_ < kMaxSequenceBytes)
            ++length_;
        else
            foreign_ = true;
        if (byte >= '0' && byte <= '9') {
            if (inFirstParam_ && firstParam_ < 100000) firstParam_ = firstParam_ * 10 + (byte - '0');
        } else if (byte == ';') {
            inFirstParam_ = false;
        } else {
            foreign_ = true;
        }
    } else {
        // Not a key's sequence: drop it; a control byte that broke it off counts.
        state_ = State::Ground;
        if (byte < 0x20) ground(byte, out);
    }
}

// "ESC [ [" and one letter.
void KeyDecoder::csiLinux(uint8_t byte, Keys& out) {
    state_ = State::Ground;
    if (byte >= 'A' && byte <= 'E')
        emitExtended(out, scanCode(static_cast<ExtendedKey>(byte - 'A')));
    else if (byte < 0x20)
        ground(byte, out);
}

// "ESC O" and one letter.
void KeyDecoder::ss3(uint8_t byte, Keys& out) {
    state_ = State::Ground;
    if (byte == 'M') {
        emit(out, key::kEnter);  // keypad Enter
    } else if (uint8_t scanCode = letterKeyScan(byte); scanCode != 0 && byte != 'Z') {
        emitExtended(out, scanCode);
    } else if (byte < 0x20) {
        ground(byte, out);
    }
}

// The continuation bytes of a UTF-8 character.
void KeyDecoder::utf8(uint8_t byte, Keys& out) {
    if ((byte & 0xC0) != 0x80) {
        // The character was cut short: drop it and take this byte afresh.
        state_ = State::Ground;
        ground(byte, out);
        return;
    }
    utf8_[utf8Length_++] = byte;
    if (utf8Length_ == utf8Expected_) {
        state_ = State::Ground;
        size_t used = 0;
        int32_t codepoint = decodeUtf8(utf8_, utf8Length_, used);  // -1 for an overlong form
        int cp852 = codepoint >= 0 ? unicodeToCp852(static_cast<uint32_t>(codepoint)) : -1;
        if (cp852 >= 0) emit(out, static_cast<uint8_t>(cp852));
    }
}

// Inside a control string: everything up to BEL or ST is its text. No
// answer holds another control byte: one breaks the string off and counts as
// its key, as in a CSI sequence (Enter typed after Alt+Shift+P is an Enter);
// an ESC that does not make ST ends it too and begins anew.
void KeyDecoder::string(uint8_t byte, Keys& out) {
    if (introducerAlone()) {
        // The answers' texts begin with a digit (DCS also > or ! for a version or unit report).
        const bool digit = byte >= '0' && byte <= '9';
        if (!(digit || (introducer_ == 'P' && (byte == '>' || byte == '!')))) {
            notAString(byte, out);
            return;
        }
    }
    if (byte == 0x07) {
        state_ = State::Ground;
        out.answered = true;
    } else if (byte == key::kEscape) {
        state_ = State::StringEscape;
    } else if (byte < 0x20) {
        state_ = State::Ground;
        ground(byte, out);
    } else {
        addToAnswer(byte);
    }
}

// ESC ] or ESC P and no answer's text: the user's Alt with ] or P, then `byte`.
void KeyDecoder::notAString(uint8_t byte, Keys& out) {
    emitExtended(out, altScan(static_cast<char>(introducer_)));
    state_ = State::Ground;
    ground(byte, out);
}

void KeyDecoder::stringEscape(uint8_t byte, Keys& out) {
    if (byte == '\\') {
        state_ = State::Ground;
        out.answered = true;
    } else {
        state_ = State::Escape;
        escapeWaited_ = false;
        escape(byte, out);
    }
}

KeyDecoder::Keys KeyDecoder::feed(uint8_t byte) {
    Keys out;
    switch (state_) {
    case State::Ground: ground(byte, out); break;
    case State::Escape: escape(byte, out); break;
    case State::Csi: csi(byte, out); break;
    case State::CsiLinux: csiLinux(byte, out); break;
    case State::Ss3: ss3(byte, out); break;
    case State::Utf8: utf8(byte, out); break;
    case State::String: string(byte, out); break;
    case State::StringEscape: stringEscape(byte, out); break;
    }
    return out;
}

int KeyDecoder::timeoutMs() const {
    switch (state_) {
    case State::Escape: return escapeWaited_ ? kAnswerTimeoutMs - kEscapeTimeoutMs : kEscapeTimeoutMs;
    case State::String:
        if (introducerAlone() && !expecting_) return kEscapeTimeoutMs;  // Alt with ] or P
        return kAnswerTimeoutMs;
    case State::Csi:
    case State::CsiLinux:
    case State::Ss3:
    case State::StringEscape: return kAnswerTimeoutMs;
    default: return -1;
    }
}

KeyDecoder::Keys KeyDecoder::timedOut() {
    Keys out;
    if (state_ == State::Escape && expecting_ && !escapeWaited_) {
        escapeWaited_ = true;  // perhaps the start of a late answer: once more, longer
        return out;
    }
    if (state_ == State::Escape) emit(out, key::kEscape);
    if (state_ == State::String && introducerAlone())
        emitExtended(out, altScan(static_cast<char>(introducer_)));
    if (state_ != State::Utf8) state_ = State::Ground;
    return out;
}

}  // namespace host
