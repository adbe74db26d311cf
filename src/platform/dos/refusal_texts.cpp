// The texts that the start-up's refusals show, taken from the core's own texts.
#include "app/screen_texts.h"
#include "hw/processor_names.h"

namespace {

// A text's characters as an array of their own, so that a copy can be placed
// where the start-up needs it.
template <uint8_t N>
struct Characters {
    char bytes[N];
};

template <uint8_t N>
constexpr Characters<N> charactersOf(TextRef text) {
    Characters<N> copy{};
    for (uint8_t i = 0; i < N; ++i) copy.bytes[i] = text.chars[i];
    return copy;
}

// The damage message lies with the start-up's code in the file's first bytes
// (chatter.ld): it is shown when the rest of the image may be missing.
constexpr TextRef kDamaged = app::kProgramDamagedMessage;
[[gnu::section(".start.texts")]] constexpr Characters<kDamaged.length> damagedCharacters =
    charactersOf<kDamaged.length>(kDamaged);

}  // namespace

extern "C" [[gnu::used, gnu::section(".start.texts")]] const TextRef damagedMessage = {damagedCharacters.bytes,
                                                                                      kDamaged.length};

// In the order start.S reads them: the program's own rows, and one refusal
// that only this build needs, since all of it past the start-up is 80386 code.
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
