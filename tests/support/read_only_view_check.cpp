// A front end as the PC's header lets one be written: built once as it
// stands, which must compile, and once with each way of changing the machine
// that a front end must not have (ATTEMPT names it), which must not.
#include "platform/host/pc/front_end.h"
#include "platform/host/pc/keyboard.h"
#include "platform/host/pc/machine.h"

namespace host {

class CheckedFrontEnd final : public FrontEnd {
public:
    KeyWait awaitKey(const Machine& pc) override {
        if (pc.mode == kModeText && pc.text[0][0].character == ' ') pushKey(pc.keys, Key{key::kEnter, 0});
        if (pc.transcript.end() > pc.transcript.begin() && pc.transcript.at(pc.transcript.begin()).text.empty())
            return KeyWait::InputEnded;
#if ATTEMPT == 1
        setVideoMode(pc, kModeGraphics);  // a service of the seam, by its plain name
#elif ATTEMPT == 2
        platform::setVideoMode(pc, kModeGraphics);  // by its full name
#elif ATTEMPT == 3
        pc.text[0][0].character = 'x';  // a screen written directly
#elif ATTEMPT == 4
        markScreenChanged(pc);
#elif ATTEMPT == 5
        pc.transcript.ended();  // a line said for the program
#endif
        return KeyWait::KeyReady;
    }
    void finish(const Machine&, int, bool) override {}
};

}  // namespace host

int main() { return sizeof(host::CheckedFrontEnd) > 0 ? 0 : 1; }
