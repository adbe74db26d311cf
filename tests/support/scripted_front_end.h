// A front end for tests: gives the machine a fixed list of keys, one per wait,
// and reports the end of input when they run out. An observer may look at the
// machine at every wait.
#pragma once

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/pc/front_end.h"
#include "platform/host/pc/keyboard.h"
#include "platform/host/pc/machine.h"

namespace support {

using namespace host;

class ScriptedFrontEnd final : public FrontEnd {
public:
    explicit ScriptedFrontEnd(std::vector<Key> keys = {}) : keys_(std::move(keys)) {}

    // Each byte is one key; a 0 byte and the byte after it make an extended key.
    static std::vector<Key> keysFromBytes(const std::string& bytes) {
        std::vector<Key> keys;
        for (size_t i = 0; i < bytes.size(); ++i) {
            uint8_t code = static_cast<uint8_t>(bytes[i]);
            uint8_t scan = 0;
            if (code == 0 && i + 1 < bytes.size()) scan = static_cast<uint8_t>(bytes[++i]);
            keys.push_back(Key{code, scan});
        }
        return keys;
    }

    void add(const std::string& bytes) {
        for (Key key : keysFromBytes(bytes)) keys_.push_back(key);
    }

    KeyWait awaitKey(const Machine& pc) override {
        ++waits;
        if (observer) observer(pc);
        if (next_ == keys_.size()) return KeyWait::InputEnded;
        pushKey(pc.keys, keys_[next_++]);
        return KeyWait::KeyReady;
    }

    void finish(const Machine&, int code, bool inputEnded) override {
        exitCode = code;
        endedByInput = inputEnded;
        finished = true;
    }

    size_t keysLeft() const { return keys_.size() - next_; }

    std::function<void(const Machine&)> observer;
    size_t waits = 0;
    int exitCode = -1;
    bool endedByInput = false;
    bool finished = false;

private:
    std::vector<Key> keys_;
    size_t next_ = 0;
};

// A fixed text as a string, and a text as it fills a console row of 80 cells.
inline std::string textString(TextRef text) { return std::string(text.chars, text.length); }

inline std::string paddedRow(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

// The text of a text-console row, and of a graphics-mode cell row (0 where
// nothing was drawn).
inline std::string textRow(const Machine& pc, int row) {
    std::string s;
    for (const TextCell& cell : pc.text[row]) s += static_cast<char>(cell.character);
    return s;
}

inline std::string cellRow(const Machine& pc, int row) {
    std::string s;
    for (const GraphicsCell& cell : pc.graphicsText[row]) s += cell.drawn ? static_cast<char>(cell.character) : '\0';
    return s;
}

}  // namespace support
