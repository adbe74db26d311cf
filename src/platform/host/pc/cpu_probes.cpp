// The host's own processor behind the probe services (or the answers that
// `pc.probes` gives instead; see probes.h).
//
// On an x86-64 host the flags probes are real PUSHF/POPF pairs and CPUID is
// the real instruction, each in one asm block that leaves every register and
// flag as it found it. They run on a scratch stack slot below the red zone,
// aligned to 16 bytes, so that no push or pop is misaligned while AC may be set
// (Linux turns alignment checking on in user mode, and a misaligned access
// would then fault). TF keeps its state whatever value is loaded: a
// single-step trap in the middle of a probe would stop the host program.
//
// A host that is not an x86-64 (an ARM machine, a browser's WebAssembly) has
// none of these facilities. It answers as a current x86 in an operating
// system's user mode does: FLAGS bits 12-15 load as a mixture (IOPL and bit 15
// stay 0, NT loads), so the base test gives 2; AC and ID change; CPUID leaf 0
// reports leaf 1, whose family field is 15.
#include "platform/host/pc/machine.h"
#include "platform/host/pc/probes.h"

namespace platform {

using host::kDisplayCombinationKnown;

namespace {

// --- The host's processor ------------------------------------------------------

[[maybe_unused]] constexpr uint32_t kTrapFlag = 0x0100;  // bit 8, TF

#if defined(__x86_64__)

// The prologue and epilogue that every flags probe shares: keep RSP, step
// past the 128-byte red zone, align, and later take RSP back.
#define CHATTERLODE_PROBE_STACK_ENTER \
    "mov %%rsp, %[saved]\n\t"         \
    "lea -128(%%rsp), %%rsp\n\t"      \
    "and $-16, %%rsp\n\t"
#define CHATTERLODE_PROBE_STACK_LEAVE "mov %[saved], %%rsp\n\t"

uint16_t hostReadFlags16() {
    uint64_t saved;
    uint16_t flags;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfw\n\t"  // 16-bit operand size, as an 8086 pushes FLAGS
                 "popw %w[flags]\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [flags] "=&r"(flags), [saved] "=&r"(saved)
                 :
                 : "cc", "memory");
    return flags;
}

uint16_t hostLoadAndReadFlags16Raw(uint16_t value) {
    uint64_t saved;
    uint16_t readBack;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfq\n\t"  // the whole register, put back at the end
                 "pushw %w[value]\n\t"
                 "popfw\n\t"
                 "pushfw\n\t"
                 "popw %w[readBack]\n\t"
                 "popfq\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [readBack] "=&r"(readBack), [saved] "=&r"(saved)
                 : [value] "r"(value)
                 : "cc", "memory");
    return readBack;
}

uint32_t hostReadFlags32() {
    uint64_t saved;
    uint64_t flags;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfq\n\t"
                 "pop %[flags]\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [flags] "=&r"(flags), [saved] "=&r"(saved)
                 :
                 : "cc", "memory");
    return static_cast<uint32_t>(flags);  // bits 32-63 of RFLAGS are reserved, 0
}

uint32_t hostLoadAndReadFlags32Raw(uint32_t value) {
    uint64_t saved;
    uint64_t readBack;
    uint64_t wide = value;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfq\n\t"
                 "push %[value]\n\t"
                 "popfq\n\t"  // from here AC may be inverted: aligned slots only
                 "pushfq\n\t"
                 "pop %[readBack]\n\t"
                 "popfq\n\t"  // the flags as they were
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [readBack] "=&r"(readBack), [saved] "=&r"(saved)
                 : [value] "r"(wide)
                 : "cc", "memory");
    return static_cast<uint32_t>(readBack);
}

#undef CHATTERLODE_PROBE_STACK_ENTER
#undef CHATTERLODE_PROBE_STACK_LEAVE

#endif

#if defined(__x86_64__)

uint16_t hostLoadAndReadFlags16(uint16_t value) {
    uint16_t trap = static_cast<uint16_t>(hostReadFlags16() & kTrapFlag);
    return hostLoadAndReadFlags16Raw(static_cast<uint16_t>((value & ~kTrapFlag) | trap));
}

uint32_t hostLoadAndReadFlags32(uint32_t value) {
    uint32_t trap = hostReadFlags32() & kTrapFlag;
    return hostLoadAndReadFlags32Raw((value & ~kTrapFlag) | trap);
}

uint32_t hostCpuidEax(uint32_t leaf) {
    uint32_t eax = leaf, ebx, ecx = 0, edx;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
    return eax;
}

#else

constexpr uint16_t kFixedFlags16 = 0xB000;  // IOPL and bit 15 read 0; NT loads
constexpr uint32_t kChangeableFlags32 = 0x00240000;  // AC and ID
uint32_t flags32 = 0x00000002;

uint16_t hostReadFlags16() { return static_cast<uint16_t>(flags32); }
uint16_t hostLoadAndReadFlags16(uint16_t value) { return static_cast<uint16_t>(value & ~kFixedFlags16); }
uint32_t hostReadFlags32() { return flags32; }
uint32_t hostLoadAndReadFlags32(uint32_t value) {
    return (value & kChangeableFlags32) | (flags32 & ~kChangeableFlags32);
}
uint32_t hostCpuidEax(uint32_t leaf) { return leaf == 0 ? 1 : 0x00000F00; }

#endif

}  // namespace

uint16_t loadAndReadFlags16(Machine& pc, uint16_t value) {
    return pc.probes ? pc.probes->loadAndReadFlags16(value) : hostLoadAndReadFlags16(value);
}

uint16_t readFlags16(Machine& pc) { return pc.probes ? pc.probes->readFlags16() : hostReadFlags16(); }

uint32_t loadAndReadFlags32(Machine& pc, uint32_t value) {
    return pc.probes ? pc.probes->loadAndReadFlags32(value) : hostLoadAndReadFlags32(value);
}

uint32_t readFlags32(Machine& pc) { return pc.probes ? pc.probes->readFlags32() : hostReadFlags32(); }

uint32_t cpuidEax(Machine& pc, uint32_t leaf) { return pc.probes ? pc.probes->cpuidEax(leaf) : hostCpuidEax(leaf); }

uint8_t readDisplayCombination(Machine& pc) {
    return pc.probes ? pc.probes->readDisplayCombination() : kDisplayCombinationKnown;
}

}  // namespace platform
