#include "platform/host/terminal/terminal_charset.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include "platform/host/pc/cp852.h"

namespace host {

namespace {

constexpr uint32_t kUpperHalfBlock = 0x2580;

bool isUtf8Name(const char* name) {
    return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

// Plain ASCII is the C locale's: no locale set at all (an ssh session that
// carries none, a bare environment), which tells nothing of the terminal.
bool isAsciiName(const char* name) {
    return strcasecmp(name, "ANSI_X3.4-1968") == 0 || strcasecmp(name, "ASCII") == 0 ||
           strcasecmp(name, "US-ASCII") == 0;
}

// One character through `cd`; empty when the code set lacks it.
std::string convertOne(iconv_t cd, uint32_t codepoint) {
    char in[4];
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((codepoint >> (8 * i)) & 0xFF);
    char out[16];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) return std::string();
    // A stateful code set's return to its initial state belongs to the character.
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == size_t(-1)) return std::string();
    return std::string(out, size_t(outPtr - out));
}

}  // namespace

TerminalCharset::~TerminalCharset() { close(); }

void TerminalCharset::close() {
    if (input_) iconv_close(static_cast<iconv_t>(input_));
    input_ = nullptr;
    bytes_.clear();
    pending_.clear();
    utf8_ = true;
}

bool TerminalCharset::open(const char* codeset, std::string* problem) {
    close();
    if (!codeset || !*codeset || isUtf8Name(codeset) || isAsciiName(codeset)) return true;
    iconv_t output = iconv_open(codeset, "UTF-32LE");
    // IGNORE: bytes that make no character are skipped as the code set
    // measures them, a whole two-byte one at once.
    iconv_t input = iconv_open("UTF-8//IGNORE", codeset);
    auto fail = [&](const char* why) {
        if (output != iconv_t(-1)) iconv_close(output);
        if (input != iconv_t(-1)) iconv_close(input);
        if (problem) *problem = std::string("the terminal's character set ") + codeset + " " + why + "; writing UTF-8";
        return false;
    };
    if (output == iconv_t(-1) || input == iconv_t(-1)) return fail("is unknown to iconv");
    for (uint32_t c = 0x20; c < 0x7F; ++c)
        if (convertOne(output, c) != std::string(1, char(c))) return fail("is not ASCII at its base");
    auto take = [&](uint32_t codepoint) {
        std::string bytes = convertOne(output, codepoint);
        for (unsigned char b : bytes)
            if (b >= 0x80 && b <= 0x9F) return;  // a C1 control to an 8-bit terminal
        if (!bytes.empty()) bytes_[codepoint] = bytes;
    };
    for (int i = 0; i < 256; ++i)
        if (kCp852ToUnicode[i] >= 0x80) take(kCp852ToUnicode[i]);
    take(kUpperHalfBlock);
    iconv_close(output);
    input_ = input;
    utf8_ = false;
    return true;
}

bool TerminalCharset::has(uint32_t codepoint) const {
    if (codepoint >= 0x20 && codepoint < 0x7F) return true;
    if (utf8_) return codepoint >= 0xA0 && codepoint <= 0x10FFFF && !(codepoint >= 0xD800 && codepoint < 0xE000);
    return bytes_.count(codepoint) != 0;
}

void TerminalCharset::append(std::string& out, uint32_t codepoint) const {
    if (codepoint >= 0x20 && codepoint < 0x7F) {
        out += static_cast<char>(codepoint);
    } else if (utf8_) {
        if (!has(codepoint)) {
            out += '?';
            return;
        }
        char utf8[4];
        out.append(utf8, static_cast<size_t>(encodeUtf8(codepoint, utf8)));
    } else {
        auto found = bytes_.find(codepoint);
        if (found != bytes_.end())
            out += found->second;
        else
            out += '?';
    }
}

void TerminalCharset::appendText(std::string& out, std::string_view utf8, const char* newline) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    for (size_t at = 0, used = 1; at < utf8.size(); at += used) {
        const int32_t c = decodeUtf8(bytes + at, utf8.size() - at, used);
        if (c == '\n')
            out += newline;
        else if (c >= 0x20 && c != 0x7F)
            append(out, uint32_t(c));
    }
}

void TerminalCharset::decode(const uint8_t* bytes, size_t count, std::string& utf8) {
    if (utf8_) {
        utf8.append(reinterpret_cast<const char*>(bytes), count);
        return;
    }
    // The whole stream through iconv, whose state (and the start of a
    // character that a read cut) carries over: in BIG5, GB18030 or Shift_JIS
    // an ASCII byte may be a character's second. A character's last byte is
    // never held back, so a key's sequence waits on nothing.
    pending_.append(reinterpret_cast<const char*>(bytes), count);
    iconv_t cd = static_cast<iconv_t>(input_);
    char* in = pending_.data();
    size_t inLeft = pending_.size();
    while (inLeft > 0) {
        char out[256];
        char* outPtr = out;
        size_t outLeft = sizeof out;
        const char* start = in;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        utf8.append(out, size_t(outPtr - out));
        if (result != size_t(-1) || errno == E2BIG) continue;
        if (errno == EINVAL) break;  // the start of a character: the rest of it still to come
        // Bytes that make no character are dropped, never keys: iconv skips a
        // whole one whose length it knows (its second byte is no key), and
        // where it stopped without moving on, one byte goes.
        if (in == start && inLeft > 0) {
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    pending_.erase(0, pending_.size() - inLeft);
}

std::unique_ptr<TerminalCharset> openLocaleCharset() {
    setlocale(LC_CTYPE, "");
    auto charset = std::make_unique<TerminalCharset>();
    std::string problem;
    if (!charset->open(nl_langinfo(CODESET), &problem)) fprintf(stderr, "chatterlode: %s\n", problem.c_str());
    return charset;
}

}  // namespace host
