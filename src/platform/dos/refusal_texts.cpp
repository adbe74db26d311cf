// The texts that the start-up's processor refusal shows, in the order start.S
// reads them: the program's own rows, and one refusal that only this build
// needs, since all of it past the start-up is 80386 code.
#include "app/screen_texts.h"
#include "hw/processor_names.h"

extern "C" [[gnu::used]] const TextRef refusalTexts[] = {
    app::kTitleLine,
    app::kCreditLine,
    app::kWelcomeLine,
    app::kProcessorLineStart,
    app::kProcessorLineEnd,
    hw::ProcessorNames[0],
    hw::ProcessorNames[1],
    app::kUpgradeCpuMessage,
    text::ref("Tovik says you should upgrade to an 80386!"),
};
static_assert(sizeof(TextRef) == 8, "start.S reads rows of a 32-bit pointer and a length");
static_assert(sizeof refusalTexts / sizeof refusalTexts[0] == 9, "start.S names nine rows");
