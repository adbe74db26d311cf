#include "platform/host/pc/dos.h"

#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/picture_record.h"
#include "platform/host/pc/run.h"

namespace host {

namespace {

// Volatile: the value is written into the file after linking, so the compiler
// must read it rather than fold the 0 it sees; used: it must survive even when
// nothing else references it (link-time optimisation included).
[[gnu::used]] volatile const platform::PictureRecord builtRecord = {CHATTERLODE_PICTURE_RECORD_MARKER, 0};

// DOS's error codes, as openFile gives them.
constexpr uint16_t kFileNotFound = 2;  // stands for every refusal
constexpr uint16_t kTooManyOpenFiles = 4;

// No printf: it would bring its whole formatter, floating point included,
// into the page's module for this one line.
[[noreturn]] void refuseMemory(Machine& pc, uint16_t size) {
    const platform::DecimalText digits = platform::decimal(size);
    const TextRef number = digits.text();
    pc.exitReport.assign(platform::kMemoryReportStart.chars, platform::kMemoryReportStart.length)
        .append(number.chars, number.length)
        .append(platform::kMemoryReportEnd.chars, platform::kMemoryReportEnd.length);
    endRun(RunEnd{platform::kOutOfMemoryExitCode});
}

// Under the address sanitizer, the memory outside the blocks counts as not
// the program's, so that a read or write past a block or after its release
// is caught as it would be with the host's allocator; elsewhere nothing.
void setUsable(uint8_t* start, size_t size, bool usable) {
    if (usable)
        ASAN_UNPOISON_MEMORY_REGION(start, size);
    else
        ASAN_POISON_MEMORY_REGION(start, size);
}

// The bytes a block of `size` takes: whole paragraphs, and one for a block of
// 0 bytes, so that every block has an address of its own.
size_t blockBytes(size_t size) {
    return size == 0 ? kParagraphBytes : (size + kParagraphBytes - 1) / kParagraphBytes * kParagraphBytes;
}

// The file of a handle that openFile gave, or null: no other reaches the host's files.
OpenFile* fileOf(Machine& pc, platform::FileHandle handle) {
    for (OpenFile& file : pc.openFiles)
        if (file.handle == handle) return &file;
    return nullptr;
}

// The held image stays open for the next opening of the program's own path.
void closeDescriptor(const Machine& pc, const OpenFile& file) {
    if (file.fd != pc.exeImage) close(file.fd);
}

}  // namespace

uint32_t builtPictureOffset() { return builtRecord.offset; }

void attachRunningImage(Machine& pc) {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        pc.exePath = path;
    }
    if (pc.exeImage >= 0) close(pc.exeImage);
    pc.exeImage = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    // Above the standard descriptors: started with one of them closed, the
    // image would take its number, and the headless front end would read the
    // executable's bytes as keys (or write its screens into it).
    if (pc.exeImage >= 0 && pc.exeImage <= STDERR_FILENO) {
        const int low = pc.exeImage;
        pc.exeImage = fcntl(low, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(low);
    }
}

void reclaimResources(Machine& pc) {
    for (const OpenFile& file : pc.openFiles) closeDescriptor(pc, file);
    pc.openFiles.clear();
    pc.blocks.clear();
    pc.memoryInUse = 0;
    setUsable(pc.memory, sizeof pc.memory, false);
}

}  // namespace host

namespace platform {

using namespace host;

Machine::~Machine() {
    reclaimResources(*this);
    setUsable(memory, sizeof memory, true);  // the host's again, wherever the machine lived
    if (exeImage >= 0) close(exeImage);
}

ClockReading readClock(Machine& pc) {
    if (pc.clockFixed) return pc.fixedClock;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return ClockReading{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                        static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                        static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

const char* ownPath(Machine& pc) { return pc.exePath.c_str(); }

// The host keeps no DOS attributes: read-only, hidden, system and archive have
// no counterpart to change, so the call does nothing.
void setFileAttributes(Machine&, const char*, uint8_t) {}

// A running executable cannot be opened for writing on Linux, and the program
// only reads it, so the host opens it read-only. The program's own path reads
// the image held since the start: each handle keeps its own position, as DOS
// does, and every read gives it, so that handles share the descriptor.
uint16_t openFile(Machine& pc, const char* path, FileHandle& handle) {
    FileHandle free = kFirstFileHandle;  // the lowest one not in use, as DOS gives it
    while (fileOf(pc, free))
        if (++free == 0) return kTooManyOpenFiles;
    const int fd = pc.exeImage >= 0 && pc.exePath == path ? pc.exeImage : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kFileNotFound;
    handle = free;
    pc.openFiles.push_back(OpenFile{free, fd, 0});
    return 0;
}

void seekFile(Machine& pc, FileHandle handle, uint32_t offset) {
    if (OpenFile* file = fileOf(pc, handle)) file->position = offset;
}

uint16_t readBlock(Machine& pc, FileHandle handle, uint8_t* destination, uint16_t count) {
    OpenFile* const file = fileOf(pc, handle);
    if (!file) return 0;
    uint16_t total = 0;
    while (total < count) {
        const ssize_t n = pread(file->fd, destination + total, count - total, static_cast<off_t>(file->position));
        if (n < 0) return 0;
        if (n == 0) break;
        total = static_cast<uint16_t>(total + n);
        file->position += static_cast<uint32_t>(n);
    }
    return total;
}

void closeFile(Machine& pc, FileHandle handle) {
    for (size_t i = 0; i < pc.openFiles.size(); ++i) {
        if (pc.openFiles[i].handle == handle) {
            closeDescriptor(pc, pc.openFiles[i]);
            pc.openFiles.erase(pc.openFiles.begin() + static_cast<long>(i));
            return;
        }
    }
}

uint32_t pictureOffset(Machine& pc) { return pc.pictureOffset; }

// The first gap, in the order of the addresses, that holds the block behind
// its paragraph, as DOS finds one.
uint8_t* obtainBuffer(Machine& pc, uint16_t size) {
    if (size > pc.memoryLimit - pc.memoryInUse) refuseMemory(pc, size);
    const size_t taken = blockBytes(size);
    size_t at = kParagraphBytes;  // where a block would start: behind its paragraph
    size_t index = 0;
    for (; index < pc.blocks.size(); ++index) {
        const MemoryBlock& next = pc.blocks[index];
        if (static_cast<size_t>(next.start - pc.memory) >= at + taken) break;
        at = static_cast<size_t>(next.start - pc.memory) + blockBytes(next.size) + kParagraphBytes;
    }
    if (at + taken > sizeof pc.memory) refuseMemory(pc, size);
    uint8_t* const block = pc.memory + at;
    pc.blocks.insert(pc.blocks.begin() + static_cast<long>(index), MemoryBlock{block, size});
    pc.memoryInUse += size;
    setUsable(block, size, true);
    return block;
}

// DOS frees a block by its address alone: the size the program gives is the
// one it asked for, and the block's own counts.
void releaseBuffer(Machine& pc, uint8_t* buffer, uint16_t) {
    for (size_t i = 0; i < pc.blocks.size(); ++i) {
        if (pc.blocks[i].start == buffer) {
            pc.memoryInUse -= pc.blocks[i].size;
            setUsable(buffer, pc.blocks[i].size, false);
            pc.blocks.erase(pc.blocks.begin() + static_cast<long>(i));
            return;
        }
    }
}

void exitProgram(Machine&, uint8_t code) { endRun(RunEnd{code}); }

}  // namespace platform
