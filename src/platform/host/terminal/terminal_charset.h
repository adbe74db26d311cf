// The terminal's character set, as the locale names it: UTF-8, or any code
// set that iconv knows (ISO-8859-2, CP852, CP1250, KOI8-R, ...).
//
// Characters go out as the code set's own bytes, looked up once for all the
// characters the screens can hold; one the code set lacks is shown as "?",
// and so is one whose bytes would include a C1 control (0x80-0x9F), which an
// 8-bit terminal takes as the start of a control sequence. Bytes typed come
// back through iconv as UTF-8, the key decoder's input, in one stream with
// iconv's own state: a character that two reads cut is kept until the rest
// of it arrives, an ASCII byte that is a character's second byte (BIG5,
// GB18030, Shift_JIS) is part of it, and bytes that make no character are
// dropped, never taken as keys. ASCII itself passes unchanged either way, so
// the escape sequences of keys and answers are untouched.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

class TerminalCharset {
public:
    TerminalCharset() = default;  // UTF-8
    ~TerminalCharset();
    TerminalCharset(const TerminalCharset&) = delete;
    TerminalCharset& operator=(const TerminalCharset&) = delete;

    // The code set's name as nl_langinfo(CODESET) gives it. UTF-8 for a null
    // name, for UTF-8 itself, for the C locale's plain ASCII (no locale set,
    // which says nothing of the terminal), and (with a note in `problem`)
    // for a code set that iconv cannot convert or that is not ASCII at its base.
    bool open(const char* codeset, std::string* problem = nullptr);

    bool utf8() const { return utf8_; }
    // Whether the character goes out as itself rather than as "?".
    bool has(uint32_t codepoint) const;
    void append(std::string& out, uint32_t codepoint) const;
    // UTF-8 text (the PC's transcript), each character as append() gives it:
    // each line break as `newline`, no other control character, nothing of
    // bytes that make no character.
    void appendText(std::string& out, std::string_view utf8, const char* newline = "\n") const;

    // The typed bytes as UTF-8, appended to `utf8`.
    void decode(const uint8_t* bytes, size_t count, std::string& utf8);

private:
    void close();

    bool utf8_ = true;
    std::unordered_map<uint32_t, std::string> bytes_;  // every character the screens hold, as the code set writes it
    void* input_ = nullptr;  // iconv_t, code set to UTF-8
    std::string pending_;     // the start of a character typed
};

// The terminal's character set from the locale (LC_ALL, LC_CTYPE, LANG); a
// code set that cannot be used is said on standard error, and UTF-8 taken.
std::unique_ptr<TerminalCharset> openLocaleCharset();

}  // namespace host
