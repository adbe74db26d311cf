#include "platform/host/terminal/terminfo.h"

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace host {

namespace {

constexpr int kCursorAddress = 10;  // `cup`, the string capabilities' eleventh
constexpr uint16_t kLegacyMagic = 0432;    // numbers of 16 bits
constexpr uint16_t kExtendedMagic = 01036;  // numbers of 32 bits
constexpr char kSystemDirs[] = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";

// The entry's word on `cup`, from its compiled bytes.
CursorAddressing fromEntry(const uint8_t* data, size_t size) {
    auto word = [&](size_t at) { return uint16_t(data[at] | data[at + 1] << 8); };
    if (size < 12) return CursorAddressing::Unknown;
    const uint16_t magic = word(0);
    if (magic != kLegacyMagic && magic != kExtendedMagic) return CursorAddressing::Unknown;
    const size_t names = word(2), booleans = word(4), numbers = word(6), strings = word(8);
    size_t at = 12 + names + booleans;
    at += at % 2;  // the numbers start on an even byte
    at += numbers * (magic == kLegacyMagic ? 2 : 4);
    if (strings <= kCursorAddress) return CursorAddressing::No;
    at += 2 * kCursorAddress;
    if (at + 2 > size) return CursorAddressing::Unknown;
    const uint16_t offset = word(at);
    // 0xFFFF: absent; 0xFFFE: cancelled.
    return offset >= 0xFFFE ? CursorAddressing::No : CursorAddressing::Yes;
}

CursorAddressing fromFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CursorAddressing::Unknown;
    uint8_t data[32768];  // a compiled entry is at most 32 KB
    size_t size = 0;
    for (ssize_t n; size < sizeof data && (n = read(fd, data + size, sizeof data - size)) > 0;) size += size_t(n);
    close(fd);
    return fromEntry(data, size);
}

// The entry in one folder, under either of its letter folders.
CursorAddressing inFolder(const std::string& folder, const char* term) {
    if (folder.empty()) return CursorAddressing::Unknown;
    char hex[3];
    snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& letter : {std::string(1, term[0]), std::string(hex)}) {
        const CursorAddressing found = fromFile(folder + "/" + letter + "/" + term);
        if (found != CursorAddressing::Unknown) return found;
    }
    return CursorAddressing::Unknown;
}

// Each folder of a colon-separated list; an empty part stands for the system's.
CursorAddressing inFolders(const char* list, const char* term) {
    for (const char* part = list;;) {
        const char* end = strchr(part, ':');
        const std::string folder(part, end ? size_t(end - part) : strlen(part));
        const CursorAddressing found = folder.empty() ? inFolders(kSystemDirs, term) : inFolder(folder, term);
        if (found != CursorAddressing::Unknown || !end) return found;
        part = end + 1;
    }
}

}  // namespace

CursorAddressing terminfoCursorAddressing(const char* term) {
    // A name is one path part: nothing of it may climb out of the folders.
    if (!term || !*term || strchr(term, '/') || strcmp(term, ".") == 0 || strcmp(term, "..") == 0 ||
        strlen(term) > 255)
        return CursorAddressing::Unknown;
    if (const char* own = getenv("TERMINFO"); own && *own) {
        const CursorAddressing found = inFolder(own, term);
        if (found != CursorAddressing::Unknown) return found;
    }
    if (const char* home = getenv("HOME"); home && *home) {
        const CursorAddressing found = inFolder(std::string(home) + "/.terminfo", term);
        if (found != CursorAddressing::Unknown) return found;
    }
    if (const char* dirs = getenv("TERMINFO_DIRS"); dirs && *dirs) {
        const CursorAddressing found = inFolders(dirs, term);
        if (found != CursorAddressing::Unknown) return found;
    }
    return inFolders(kSystemDirs, term);
}

}  // namespace host
