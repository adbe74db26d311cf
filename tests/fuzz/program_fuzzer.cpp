// libFuzzer target: the whole program in one process, from the title screen to
// the exit, through the headless front end, with each line's keys typed ahead
// once the picture is up. The executable (a few bytes of its own, then its
// picture block) and the key stream live in memory files; the screens go to a
// memory stream. Built with clang's -fsanitize=fuzzer,address,undefined (the
// CMake file says which parts run with fewer checks).
//
// The first input byte chooses what the rest is:
//   0  a picture block, damaged as it may be, with the keys " hello\rbye\r";
//   1  a key stream, with the picture the program carries;
//   2  damage to the carried picture (a count, then 4-byte edits), then keys.
//
// Beyond the sanitizers, every run must:
//   - end with "exit 0", or with "end of input" and "exit 1", and give that
//     code; no other code and no report on standard error;
//   - leave as its last screen a well-formed text screen with the farewell or
//     one of the file messages, unless the input ended (then the title screen
//     before the space, the conversation after it);
//   - agree with a small model of the line input on when the run ends and on
//     the farewell's count: the lines entered up to and including the first
//     that reads "bye" in any letter case;
//   - close its picture and free its blocks itself when it reaches the
//     farewell, and leave no descriptor open in the process once it is over.
#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "picture_block.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "support/described_processor.h"

#ifndef CHATTERLODE_FUZZ_PICTURE
#error "CHATTERLODE_FUZZ_PICTURE names the picture the program carries"
#endif

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOwnBytes = 64;  // the executable's code ahead of its picture block
constexpr const char kExePath[] = "/nonexistent/fuzz/chatterlode";  // only the held image can give it
constexpr const char kFixedKeys[] = " hello\rbye\r";
// Keys beyond these are dropped, and so are those after the last line
// allowed: each key is a step of the line input and each line a turn with
// its reply and a screen, while every turn starts afresh but for the line it
// may bring back and the count. A few lines' worth reach every path of the
// line input (the longest line takes 127 keys), and the lines allowed take
// the farewell's count to two digits.
constexpr size_t kMostKeys = 512;
constexpr size_t kMostLines = 16;

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    fprintf(stderr, "program fuzzer: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
    abort();
}

// The stored image made into the block, as the build embeds it.
const Bytes& carriedBlock() {
    static const Bytes block = [] {
        picture_block::Bytes image;
        if (!picture_block::readWhole(CHATTERLODE_FUZZ_PICTURE, image) || !picture_block::makeBlock(image))
            fail("cannot make the carried picture's block from", CHATTERLODE_FUZZ_PICTURE);
        return Bytes(image.begin(), image.end());
    }();
    return block;
}

int memoryFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create failed");
    return fd;
}

void fill(int fd, const uint8_t* data, size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n <= 0) fail("cannot fill a memory file");
        data += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
}

int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) fail("cannot list /proc/self/fd");
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count - 1;  // the listing's own descriptor
}

// --- The case an input describes ----------------------------------------

struct Case {
    Bytes block;
    std::string keys;
    bool blockIntact = false;
};

// Edits of 4 bytes: kind, offset (little-endian), value. The offset wraps at
// the block's size as it stands.
void damage(Bytes& block, const uint8_t* edit) {
    if (block.empty()) return;
    const size_t at = (edit[1] | edit[2] << 8) % block.size();
    switch (edit[0] % 4) {
    case 0: block[at] = edit[3]; break;
    case 1: block[at] ^= edit[3] ? edit[3] : 1; break;
    case 2: block.resize(at); break;
    case 3: block.insert(block.begin() + static_cast<long>(at), edit[3]); break;
    }
}

std::string keysFrom(const uint8_t* bytes, size_t count) {
    size_t end = 0;
    for (size_t lines = 0; end < count && end < kMostKeys && lines < kMostLines;)
        if (bytes[end++] == platform::key::kEnter) ++lines;
    return std::string(reinterpret_cast<const char*>(bytes), end);
}

Case caseFrom(const uint8_t* data, size_t size) {
    Case c;
    const uint8_t mode = size ? data[0] % 3 : 1;
    const uint8_t* rest = size ? data + 1 : data;
    size_t left = size ? size - 1 : 0;
    switch (mode) {
    case 0:
        c.block.assign(rest, rest + left);
        c.keys = kFixedKeys;
        c.blockIntact = c.block == carriedBlock();
        break;
    case 1:
        c.block = carriedBlock();
        c.keys = keysFrom(rest, left);
        c.blockIntact = true;
        break;
    default: {
        c.block = carriedBlock();
        size_t edits = left ? rest[0] % 9 : 0;
        if (left) ++rest, --left;
        for (; edits > 0 && left >= 4; --edits, rest += 4, left -= 4) damage(c.block, rest);
        c.keys = keysFrom(rest, left);
        c.blockIntact = c.block == carriedBlock();
        break;
    }
    }
    return c;
}

// --- The model of the keys -------------------------------------------------

// What the keys make of a run whatever the picture does: whether the space
// bar starts the conversation, and whether a line reads "bye", at which count.
struct Expected {
    bool started = false;
    bool saidBye = false;
    int lines = 0;  // entered, the "bye" one included
};

// The title screen takes every byte as a key (an extended key's scan code
// too, as the key read gives it) until a space. A line then takes printable
// codes up to 126, loses one to Backspace or Ctrl-S and all to Esc or Ctrl-A;
// Ctrl-D and Ctrl-F bring back one or all of the characters typed before at
// the following positions, up to the end of the previous line; an extended
// key types nothing; Enter ends the line.
Expected model(const std::string& keys) {
    Expected e;
    constexpr size_t kLimit = 126;
    uint8_t held[kLimit + 1] = {};
    size_t heldEnd = 0;
    std::string line;
    auto bringBack = [&] {
        if (line.size() >= kLimit || line.size() >= heldEnd || held[line.size()] < 32) return false;
        line += static_cast<char>(held[line.size()]);
        return true;
    };
    size_t i = 0;
    while (i < keys.size() && keys[i] != ' ') ++i;
    if (i == keys.size()) return e;
    e.started = true;
    for (++i; i < keys.size(); ++i) {
        const uint8_t key = static_cast<uint8_t>(keys[i]);
        switch (key) {
        case 0: ++i; break;  // its scan code follows
        case 8:
        case 19:
            if (!line.empty()) line.pop_back();
            break;
        case 27:
        case 1: line.clear(); break;
        case 4: bringBack(); break;
        case 6:
            while (bringBack()) {
            }
            break;
        case 13: {
            held[line.size()] = 13;
            if (heldEnd < line.size() + 1) heldEnd = line.size() + 1;
            ++e.lines;
            std::string upper = line;
            for (char& ch : upper)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
            if (upper == "BYE") {
                e.saidBye = true;
                return e;
            }
            line.clear();
            break;
        }
        default:
            if (key >= 32 && line.size() < kLimit) {
                held[line.size()] = key;
                line += static_cast<char>(key);
                if (heldEnd < line.size()) heldEnd = line.size();
            }
            break;
        }
    }
    return e;
}

// --- The output --------------------------------------------------------------

// Every key prints at most one screen, and the run one more at each end;
// each screen's heading and rows keep within these bytes (a cell's character
// is at most 4 bytes of UTF-8).
constexpr size_t kMostScreenBytes = 64 + host::kTextRows * (host::kTextColumns * 4 + 1 + host::kTextColumns * 2 + 1);
constexpr size_t kOutputBytes = (kMostKeys + 3) * kMostScreenBytes;

// Where each line of the output starts; the output must end with a line end.
// One list kept from run to run, as the output's buffer is.
const std::vector<size_t>& lineStarts(std::string_view out) {
    static std::vector<size_t> starts;
    starts.clear();
    for (size_t from = 0; from < out.size();) {
        starts.push_back(from);
        const void* end = memchr(out.data() + from, '\n', out.size() - from);
        if (!end) fail("the output does not end with a line end", out.substr(from));
        from = static_cast<size_t>(static_cast<const char*>(end) - out.data()) + 1;
    }
    return starts;
}

struct Lines {
    std::string_view out;
    const std::vector<size_t>& starts = lineStarts(out);

    size_t size() const { return starts.size(); }
    std::string operator[](size_t i) const {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : out.size();
        return std::string(out.substr(starts[i], end - starts[i] - 1));
    }
    bool startsWith(size_t i, const char* prefix) const {
        return out.compare(starts[i], strlen(prefix), prefix) == 0;
    }
};

size_t codePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}

struct Screen {
    bool text = false;
    std::vector<std::string> rows;  // the cells' characters, UTF-8
};

// The screen whose heading is lines[at]: checked for form, then taken apart.
Screen parseScreen(const Lines& lines, size_t at) {
    Screen screen;
    const std::string heading = lines[at];
    screen.text = heading.rfind("== text 80x25 cursor ", 0) == 0;
    if (!screen.text && heading.rfind("== graphics 40x25 cursor ", 0) != 0) fail("a bad heading", heading);
    const size_t columns = screen.text ? 80 : 40;
    if (lines.size() < at + 26) fail("a screen cut short", heading);
    for (size_t r = 1; r <= 25; ++r) {
        const std::string row = lines[at + r];
        if (row.size() < 2 * columns + 1) fail("a row too short", row);
        const size_t bar = row.size() - 2 * columns - 1;
        if (row[bar] != '|') fail("a row without its bar", row);
        for (size_t i = bar + 1; i < row.size(); ++i)
            if (!strchr("0123456789abcdef.", row[i]) || row[i] == '\0') fail("a row's colours", row);
        std::string cells = row.substr(0, bar);
        if (codePoints(cells) != columns) fail("a row with the wrong number of cells", row);
        screen.rows.push_back(cells);
    }
    return screen;
}

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

std::string countLine(int lines) {
    if (lines <= 1) return padded("You didn't talk very much in this conversation, did you?");
    return padded("In the conversation with Tovik you used " + std::to_string(lines) +
                  " utterances, including the \"Bye\".");
}

bool isFarewell(const Screen& s) { return s.text && s.rows[4] == padded("And a nice good bye to you too!"); }

bool isMessage(const Screen& s) {
    if (!s.text) return false;
    for (const char* message : {"Tovik says there was a file access error!", "Tovik says this program is damaged!",
                                "Tovik says his picture is damaged!"})
        if (s.rows[23] == padded(message)) return true;
    return false;
}

bool isTitle(const Screen& s) {
    return s.text && s.rows[23] == padded("Now press space to start your conversation with Tovik. Tell him \"Bye\" to quit.");
}

// --- One run -----------------------------------------------------------------

// What the program held when its run ended, before the machine took it back.
struct HeldAtEnd {
    size_t files = 0;
    size_t blocks = 0;
};
HeldAtEnd heldAtEnd;

void entry(host::Machine& pc) {
    try {
        app::programEntry(pc);
    } catch (const host::RunEnd&) {
        heldAtEnd = {pc.openFiles.size(), pc.blocks.size()};
        throw;
    }
}

// The headless front end, with the keys of each line typed ahead once the
// picture is up: the line's first key comes when the program waits for it,
// and the rest follow into the keyboard's queue before the program takes
// them, as from a quick typist, so that a screen is printed a line rather
// than a key (the screens are most of a run's work and none of its
// coverage; the program takes the same keys in the same order).
class LineTypist final : public host::FrontEnd {
public:
    LineTypist(int keys, FILE* out) : screens_(keys, out) {}

    host::KeyWait awaitKey(const host::Machine& pc) override {
        host::KeyWait wait = screens_.awaitKey(pc);
        if (pc.mode != host::kModeGraphics) return wait;
        while (wait == host::KeyWait::KeyReady && !lastQueuedIsEnter(pc.keys))
            wait = screens_.awaitKey(pc);  // the screen has not changed: nothing printed
        return pc.keys.count ? host::KeyWait::KeyReady : wait;
    }
    void finish(const host::Machine& pc, int code, bool inputEnded) override { screens_.finish(pc, code, inputEnded); }
    bool outputLost() const override { return screens_.outputLost(); }

private:
    static bool lastQueuedIsEnter(const host::KeyQueue& queue) {
        return queue.keys[(queue.head + queue.count - 1u) % host::kKeyQueueDepth].code == platform::key::kEnter;
    }

    host::HeadlessFrontEnd screens_;
};

struct Files {
    int exe = memoryFile("fuzz-executable");
    int keys = memoryFile("fuzz-keys");
};

}  // namespace

// With CHATTERLODE_FUZZ_SEED_DIR set, the carried picture as a damaged block
// (first byte 0) joins the corpus there: the block whole, for mutations to
// start from.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = getenv("CHATTERLODE_FUZZ_SEED_DIR");
    if (!dir) return 0;
    Bytes seed{0};
    seed.insert(seed.end(), carriedBlock().begin(), carriedBlock().end());
    const std::string path = std::string(dir) + "/carried-block";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file || fwrite(seed.data(), 1, seed.size(), file) != seed.size() || fclose(file) != 0)
        fail("cannot write the seed", path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Files files;
    static support::DescribedProcessor processor;  // a current x86 with a VGA
    const Case c = caseFrom(data, size);
    const Expected expected = model(c.keys);
    const int descriptorsBefore = openDescriptors();

    if (ftruncate(files.exe, 0) != 0 || ftruncate(files.keys, 0) != 0) fail("ftruncate failed");
    uint8_t own[kOwnBytes];
    memset(own, 0x90, sizeof own);
    fill(files.exe, own, sizeof own, 0);
    fill(files.exe, c.block.data(), c.block.size(), kOwnBytes);
    fill(files.keys, reinterpret_cast<const uint8_t*>(c.keys.data()), c.keys.size(), 0);
    if (lseek(files.keys, 0, SEEK_SET) != 0) fail("lseek failed");

    // The screens go to one buffer kept from run to run: a stream's buffer
    // grown and given back in each run cost, for a long key stream, more in
    // fresh pages than the run that printed the screens.
    static char outBuffer[kOutputBytes];
    FILE* out = fmemopen(outBuffer, sizeof outBuffer, "w");
    if (!out) fail("fmemopen failed");

    int code;
    {
        // Each run's machine is made afresh where the last one stood: from the
        // heap, its framebuffer came from fresh pages in every run.
        alignas(host::Machine) static unsigned char machineRoom[sizeof(host::Machine)];
        const std::unique_ptr<host::Machine, void (*)(host::Machine*)> pc(new (machineRoom) host::Machine,
                                                                        std::destroy_at<host::Machine>);
        pc->exePath = kExePath;
        pc->exeImage = fcntl(files.exe, F_DUPFD_CLOEXEC, 0);  // as attachRunningImage holds it
        pc->pictureOffset = kOwnBytes;
        pc->probes = &processor;
        pc->clockFixed = true;  // the reply pool draws by the clock: one input, one run
        pc->fixedClock = {static_cast<uint8_t>(size % 24), static_cast<uint8_t>(size % 60),
                          static_cast<uint8_t>(c.keys.size() % 60), static_cast<uint8_t>(c.block.size() % 100)};
        heldAtEnd = {~size_t{0}, ~size_t{0}};
        LineTypist frontEnd(files.keys, out);
        code = host::runProgramOn(*pc, frontEnd, entry);
        if (frontEnd.outputLost()) fail("the memory stream lost output");
        if (!pc->openFiles.empty() || !pc->blocks.empty()) fail("the machine did not take back what was left");
        if (!pc->exitReport.empty()) fail("a report on standard error", pc->exitReport);
    }
    const long outSize = ftell(out);
    fclose(out);
    if (outSize < 0) fail("ftell failed");
    const std::string_view output(outBuffer, static_cast<size_t>(outSize));
    if (openDescriptors() != descriptorsBefore) fail("a descriptor left open");

    // The tail: "exit N" and its code; "end of input" exactly when N is 1.
    const Lines lines{output};
    if (lines.size() == 0 || lines[lines.size() - 1] != "exit " + std::to_string(code))
        fail("the last line is not the exit", output);
    const bool inputEnded = lines.size() >= 2 && lines[lines.size() - 2] == "end of input";
    if (code == 1 ? !inputEnded : (code != 0 || inputEnded)) fail("the wrong exit", output);
    const size_t tail = inputEnded ? 2 : 1;
    if (lines.size() < 26 + tail) fail("no last screen", output);
    const size_t lastAt = lines.size() - tail - 26;
    if (lastAt % 26 != 0) fail("the output is not a series of screens", output);
    for (size_t at = 0; at < lastAt; at += 26)
        if (!lines.startsWith(at, "== ")) fail("a screen without its heading", lines[at]);
    const Screen last = parseScreen(lines, lastAt);

    // What the model says, and what the picture may change: a damaged one may
    // stop the run with a message once the space bar is pressed.
    const bool message = code == 0 && isMessage(last);
    if (message) {
        if (!expected.started) fail("a message before the space bar", output);
        if (c.blockIntact) fail("a message for the intact picture", output);
        return 0;
    }
    // Past the space bar, the picture drawn, the first screen over it has the
    // greeting from cell (1, 2).
    if (expected.started) {
        size_t at = 0;
        while (at <= lastAt && !lines.startsWith(at, "== graphics")) at += 26;
        if (at > lastAt) fail("no screen over the picture", output);
        if (lines[at + 3].rfind("\u2591Hi, I'm Tovik! Let's talk!", 0) != 0) fail("no greeting", lines[at + 3]);
    }
    if (expected.saidBye) {
        if (code != 0 || !isFarewell(last)) fail("no farewell after \"bye\"", output);
        if (last.rows[5] != countLine(expected.lines)) fail("the farewell's count is not the model's", output);
        if (heldAtEnd.files != 0 || heldAtEnd.blocks != 0) fail("the farewell left the picture open");
        return 0;
    }
    if (code != 1) fail("the run ended before its input", output);
    if (expected.started ? last.text : !isTitle(last)) fail("the wrong screen at the end of input", output);
    return 0;
}
