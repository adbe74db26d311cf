// The program in the page: one emulated PC, shown by the web front end. The
// page's script hands the module its own bytes as the one file at
// kProgramPath (web_library.js serves it), so the loading sequence finds the picture
// where the build put it: in the module's last section, a custom section
// (append_picture_section.cpp). The offset is read from the module's layout
// rather than recorded in it, since the module's data segments leave out
// zero bytes, the record's unpatched offset among them.
//
// The functions exported here are the page's way in while the program waits
// for a key: they put keys into the machine's queue (as much as it has room
// for), give the line being typed and draw the screen again; two more give
// the page the cursor's blink timing.
#include <emscripten.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <new>

#include "app/program.h"
#include "platform/host/pc/cp852.h"
#include "platform/host/pc/keyboard.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "platform/host/pc/raster.h"
#include "platform/host/present/key_map.h"
#include "platform/host/web/module_sections.h"
#include "platform/host/web/web_front_end.h"
#include "platform/host/web/web_imports.h"
#include "platform/host/web/web_keys.h"

namespace {

constexpr char kProgramPath[] = "/chatterlode.wasm";

// The page's one machine and its front end, for the exported functions. The
// machine is made in storage of its own and never destroyed (a run ends
// suspended, and a new run is a new instance of the module), so no code to
// destroy it is carried.
alignas(host::Machine) unsigned char machineStorage[sizeof(host::Machine)];
host::Machine* machine = nullptr;
host::web::WebFrontEnd frontEnd;

void entry(host::Machine& pc) { app::programEntry(pc); }

// Where the picture block begins in the program's own file; 0 when the file
// cannot be read or has no picture section, which the loading sequence then
// reports as a damaged program.
uint32_t pictureOffsetOf(const char* path) {
    const int file = open(path, O_RDONLY);
    if (file < 0) return 0;
    const off_t end = lseek(file, 0, SEEK_END);
    const size_t size = end > 0 ? static_cast<size_t>(end) : 0;
    auto* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    size_t got = 0;
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; bytes && got < size && (n = read(file, bytes + got, size - got)) > 0;) got += static_cast<size_t>(n);
    close(file);
    host::web::PictureSection section;
    const bool found = bytes && got == size &&
                       host::web::findPictureSection(bytes, size, section) == host::web::ModuleLayout::WithPicture;
    free(bytes);
    return found ? static_cast<uint32_t>(section.blockAt) : 0;
}

constexpr size_t kKeyTextBytes = 128;
char keyText[2 * kKeyTextBytes];

char lineText[host::Transcript::kLineLimit * 4 + 1];

int queue(const host::Key& key) { return machine && host::pushKey(machine->keys, key) ? 1 : 0; }

}  // namespace

extern "C" {

// Where the page writes a key event's `key` and `code` for webPressKey: two
// NUL-terminated UTF-8 texts of at most kKeyTextBytes - 1 bytes each, the
// second at kKeyTextBytes. The page refuses longer names before they come here.
EMSCRIPTEN_KEEPALIVE char* webKeyText() { return keyText; }

// A key press: the event's `key` and `code` (in webKeyText) and its modifiers
// (web_keys.h). Gives 1 when it became a key of the PC, 0 when it is text or
// no key at all.
EMSCRIPTEN_KEEPALIVE int webPressKey(uint32_t modifiers) {
    keyText[kKeyTextBytes - 1] = keyText[2 * kKeyTextBytes - 1] = 0;
    host::Key pcKey;
    return host::web::keyForPress(keyText, keyText + kKeyTextBytes, modifiers, pcKey) ? queue(pcKey) : 0;
}

// One typed or pasted character; 1 when it became a key.
EMSCRIPTEN_KEEPALIVE int webTypeCharacter(uint32_t codepoint) {
    host::Key pcKey;
    return host::present::keyForCharacter(codepoint, pcKey) ? queue(pcKey) : 0;
}

// How many more keys the machine's queue takes now: the page holds the rest.
EMSCRIPTEN_KEEPALIVE int webKeyRoom() { return machine ? host::kKeyQueueDepth - machine->keys.count : 0; }

// The line the program is reading, as far as it took it (UTF-8, ended by a
// 0): what the page's key fields hold. Empty when no line is being typed.
EMSCRIPTEN_KEEPALIVE const char* webLine() {
    const uint8_t* chars = nullptr;
    const size_t length = machine ? machine->transcript.typing(*machine, chars) : 0;
    host::cp852ToUtf8(chars, length, lineText);
    return lineText;
}

// Draws the text cursor lit or dark (its blink).
EMSCRIPTEN_KEEPALIVE void webRedraw(int cursorOn) {
    if (machine) frontEnd.blink(*machine, cursorOn != 0);
}

// The cursor's blink, for the page's timer: the time between two turns, and
// how long after the last key or new screen it blinks before it stays lit.
EMSCRIPTEN_KEEPALIVE uint32_t webCursorBlinkMs() { return host::kCursorBlinkMs; }
EMSCRIPTEN_KEEPALIVE uint32_t webCursorBlinkForMs() { return host::kCursorBlinkForMs; }

}  // extern "C"

int main() {
    pageStart();
    machine = new (machineStorage) host::Machine();
    machine->exePath = kProgramPath;
    machine->pictureOffset = pictureOffsetOf(kProgramPath);
    return host::runProgramOn(*machine, frontEnd, entry);
}
