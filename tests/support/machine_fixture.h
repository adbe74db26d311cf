// What most tests start from: a machine as switched on (on the heap, for its
// framebuffer and key queue), a file in the temporary folder standing for the
// program's own executable, and a whole run of the program with a fixed list
// of keys; and what every run must end with, nothing held.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "support/scripted_front_end.h"

namespace support {

using Bytes = std::vector<uint8_t>;

// A new Machine is the PC as switched on: nothing more to reset.
inline std::unique_ptr<host::Machine> freshMachine() { return std::make_unique<host::Machine>(); }

struct FreshMachine {
    std::unique_ptr<host::Machine> owned = freshMachine();
    host::Machine& pc = *owned;
};

// Whether the machine holds no file open and no block obtained: what a run,
// or a test's own opening and closing, must leave behind.
inline bool holdsNothing(const host::Machine& pc) { return pc.openFiles.empty() && pc.blocks.empty(); }

// A file in the temporary folder, removed with the object.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes) {
        char name[] = "/tmp/chatterlode-test-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) abort();
        path_ = name;
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) abort();
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// An executable-like file's bytes: `offset` bytes of filler, then the block.
inline Bytes executableWith(const Bytes& block, uint32_t offset) {
    Bytes out(offset + block.size(), 0x90);
    std::copy(block.begin(), block.end(), out.begin() + offset);
    return out;
}

// A temporary executable holding `block` at `offset`, which the machine then
// takes for its own.
struct TemporaryExecutable {
    uint32_t offset;
    TempFile file;

    TemporaryExecutable(const Bytes& block, uint32_t at) : offset(at), file(executableWith(block, at)) {}

    void attachTo(host::Machine& pc) const {
        pc.exePath = file.path();
        pc.pictureOffset = offset;
    }
};

// Runs `entry` on `pc` with the keys of `typed` (one byte a key; a 0 byte and
// the next are an extended key) until it ends; gives the exit code.
inline int runWithKeys(host::Machine& pc, ScriptedFrontEnd& keys, const std::string& typed,
                       void (*entry)(host::Machine&)) {
    keys.add(typed);
    return host::runProgramOn(pc, keys, entry);
}

}  // namespace support
