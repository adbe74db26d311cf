// What the conversation's transcript costs in memory at its bound: whole runs
// of the program with enough lines pasted to fill it (each typed line and its
// reply are two of its lines), measured as the allocator's bytes in use after
// the run against before it (its heap's and the large blocks it maps apart).
// Once with lines of 40 characters, once with the longest a line can be
// (126). Prints the lines kept, the bytes and the bytes per line.
#include <malloc.h>
#include <stdio.h>

#include <string>

#include "app/program.h"
#include "platform/host/pc/transcript.h"
#include "support/machine_fixture.h"
#include "support/picture_fixtures.h"

namespace {

size_t bytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void measure(size_t typedLength) {
    support::TemporaryExecutable exe{picture::fixtures::onePixelPicture(), 1000};
    std::unique_ptr<host::Machine> pc = support::freshMachine();
    exe.attachTo(*pc);
    support::ScriptedFrontEnd keys;
    std::string paste = " ";
    for (size_t i = 0; i < host::Transcript::kKeptLines / 2 + 100; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(typedLength, 'x');
        paste += line + "\r";
    }
    paste += "bye\r";
    keys.add(paste);
    paste = std::string();
    const size_t before = bytesInUse();
    host::runProgramOn(*pc, keys, [](host::Machine& m) { app::programEntry(m); });
    const size_t after = bytesInUse();
    const host::Transcript& transcript = pc->transcript;
    const size_t kept = transcript.end() - transcript.begin();
    const size_t bytes = after > before ? after - before : 0;
    printf("transcript at its bound, typed lines of %3zu characters: %zu lines kept of %zu said, %zu bytes"
           " (%.1f MiB), %.0f bytes a line\n",
           typedLength, kept, transcript.end(), bytes, bytes / 1048576.0, double(bytes) / double(kept));
}

}  // namespace

int main() {
    measure(40);
    measure(126);
    return 0;
}
