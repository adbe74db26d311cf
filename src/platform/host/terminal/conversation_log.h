// The conversation as lines of text, read off the screens as the terminal
// front end shows them: each typed line once it leaves the line being typed,
// and each line of text that appears over the picture away from the cursor
// (the greeting, each reply). On leaving, these go onto the terminal's normal
// screen above the last text screen, where the scrollback keeps them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/pc/machine.h"

namespace host {

class ConversationLog {
public:
    // Looks at the PC's screen as it stands at a wait for a key, or as a key
    // is taken.
    void observe(const Machine& pc);

    // The lines so far, as Unicode code points.
    const std::vector<std::u32string>& lines() const { return lines_; }

private:
    void add(const std::u32string& line);

    std::vector<std::u32string> lines_;
    std::vector<std::u32string> shownRows_;  // the graphics rows' text at the last look; empty in the text mode
    int echoRow_ = -1;
    std::u32string echo_;  // the line being typed at the last look
};

}  // namespace host
