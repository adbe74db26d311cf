/*
 * Turns key presses and text into the PC's pairs of code and scan code, and holds them until its
 * queue has room. keyForPress answers for keys that give no text; characters go through
 * keyForCharacter, and both leave `key` untouched on false. WaitingKeys decodes text with
 * keysOfText, and feed passes the keys on in order.
 */
#include "platform/host/present/key_map.h"

#include "platform/host/pc/cp852.h"
#include "platform/host/pc/keyboard.h"

namespace host::present {

namespace {

// ASCII's control codes of Ctrl with Backspace and with the keys beside the letters.
constexpr uint8_t kCtrlBackspace = 127, kCtrlBackslash = 28, kCtrlRightBracket = 29;

// Scan code 0 means there is no such key, so it becomes false here.
bool extended(uint8_t scan, Key& key) {
    if (scan == 0) return false;
    key = Key{key::kExtended, scan};
    return true;
}

bool plain(uint8_t code, Key& key) {
    key = Key{code, 0};
    return true;
}

// Each key of `left` bytes of UTF-8 text, in order, handed to `take`.
template <typename Take>
void keysOfText(const char* utf8, size_t left, Take take) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8);
    while (left > 0) {
        size_t used = 0;
        const int32_t c = decodeUtf8(s, left, used);
        s += used;
        left -= used;
        if (c < 0) continue;
        // The LF of a CR LF is skipped, so the pair gives one Enter. `left` is tested first, as a
        // CR may be the last byte of the text.
        if (c == '\r' && left > 0 && *s == '\n') ++s, --left;
        Key key;
        if (keyForCharacter(static_cast<uint32_t>(c), key)) take(key);
    }
}

}  // namespace

bool keyForPress(const KeyStroke& press, Key& key) {
    const bool ctrlOnly = press.ctrl && !press.alt;
    switch (press.named) {
    case NamedKey::Extended: {
        const Modifier held = press.alt    ? Modifier::Alt
                              : press.ctrl  ? Modifier::Ctrl
                              : press.shift ? Modifier::Shift
                                            : Modifier::None;
        return extended(scanCode(press.extended, held), key);
    }
    case NamedKey::KeypadCentre: return extended(scan::kKeypadCentre, key);
    case NamedKey::Enter: return plain(press.ctrl ? key::kLineFeed : key::kEnter, key);
    case NamedKey::Backspace: return plain(press.ctrl ? kCtrlBackspace : key::kBackspace, key);
    case NamedKey::Escape: return plain(key::kEscape, key);
    case NamedKey::Tab: return press.shift ? extended(scan::kShiftTab, key) : plain(key::kTab, key);
    case NamedKey::LeftBracket: return ctrlOnly && plain(key::kEscape, key);
    case NamedKey::Backslash: return ctrlOnly && plain(kCtrlBackslash, key);
    case NamedKey::RightBracket: return ctrlOnly && plain(kCtrlRightBracket, key);
    case NamedKey::Typing: break;
    }
    // Alt goes by the key's place, Ctrl by the layout's letter: with place 'a' and letter 'q', Alt
    // gives scan code 0x1E and Ctrl gives code 17.
    if (press.alt && !press.ctrl && press.place) return extended(altScan(press.place), key);
    if (ctrlOnly && press.letter) return plain(ctrlCode(press.letter), key);
    return false;
}

bool keyForCharacter(uint32_t codepoint, Key& key) {
    if (codepoint == '\r' || codepoint == '\n') return plain(key::kEnter, key);
    if (codepoint == '\t') return plain(key::kTab, key);
    const int byte = unicodeToCp852(codepoint);
    return byte >= 0 && plain(static_cast<uint8_t>(byte), key);
}

bool WaitingKeys::addText(const char* utf8, size_t length) {
    size_t count = 0;
    keysOfText(utf8, length, [&](Key) { ++count; });
    // `keys_` never grows past kLimit, so the subtraction cannot wrap. With 999,999 waiting, one
    // more key fits; two are refused before the second pass stores either.
    if (count > kLimit - keys_.size()) return false;
    keysOfText(utf8, length, [&](Key key) { keys_.push_back(key); });
    return true;
}

bool WaitingKeys::add(Key key) {
    if (keys_.size() >= kLimit) return false;
    keys_.push_back(key);
    return true;
}

void WaitingKeys::feed(KeyQueue& queue) {
    // Room is checked before each push, so keys that find the queue full stay here.
    while (!keys_.empty() && queue.count < kKeyQueueDepth) {
        pushKey(queue, keys_.front());
        keys_.pop_front();
    }
}

}  // namespace host::present
