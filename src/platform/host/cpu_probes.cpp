// Processor and firmware probes of the host: answered by the real processor,
// or by the processor that a test describes in `pc.probes` (probes.h).
//
// On an x86 host the flags probes are real PUSHF/POPF pairs and CPUID is the
// real instruction, each in one asm block that leaves every register and flag
// as it found it. They run on a scratch stack slot below the red zone, aligned
// to 16 bytes, so that no push or pop is misaligned while AC may be set (Linux
// turns alignment checking on in user mode, and a misaligned access would then
// fault). TF keeps its state whatever value is loaded: a single-step trap in
// the middle of a probe would stop the host program.
//
// A host that is not an x86 has none of these facilities. It answers as a
// default-constructed Probes describes: a current x86 in user mode, so the
// base test gives 2, AC and ID change, and CPUID reports family 15. The
// display-combination service is answered with AL = 1Ah on every host, since
// every front end shows the graphics mode.
#include "platform/host/probes.h"

#include "platform/host/machine.h"

namespace platform {

namespace {

// --- The described processor ---------------------------------------------------

uint16_t describedLoadAndReadFlags16(Probes& p, uint16_t value) {
    ++p.log.flags16Loads;
    return static_cast<uint16_t>((value & ~p.fixedFlags16) | (p.flags16 & p.fixedFlags16));
}

uint32_t describedReadFlags32(Probes& p) {
    ++p.log.flags32Uses;
    if (!p.hasFlags32) {
        ++p.log.unprovedUses;
        return 0;
    }
    return p.flags32;
}

uint32_t describedLoadAndReadFlags32(Probes& p, uint32_t value) {
    ++p.log.flags32Uses;
    if (!p.hasFlags32) {
        ++p.log.unprovedUses;
        return 0;
    }
    uint32_t readBack = (value & p.changeableFlags32) | (p.flags32 & ~p.changeableFlags32);
    if ((readBack ^ p.flags32) & kIdentificationFlag) p.log.idToggled = true;
    return readBack;
}

uint32_t describedCpuidEax(Probes& p, uint32_t leaf) {
    if (!p.log.idToggled) ++p.log.unprovedUses;
    switch (leaf) {
    case 0:
        ++p.log.cpuidCalls[0];
        return p.highestLeaf;
    case 1:
        ++p.log.cpuidCalls[1];
        if (p.log.cpuidCalls[0] == 0 || static_cast<int32_t>(p.highestLeaf) < 1) ++p.log.unprovedUses;
        return p.leaf1Eax;
    default:
        ++p.log.unprovedUses;
        return 0;
    }
}

uint8_t describedDisplayCombination(Probes& p) {
    ++p.log.displayCombinationCalls;
    return p.displayCombinationAl;
}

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

#elif defined(__i386__)

#define CHATTERLODE_PROBE_STACK_ENTER \
    "mov %%esp, %[saved]\n\t"         \
    "and $-16, %%esp\n\t"
#define CHATTERLODE_PROBE_STACK_LEAVE "mov %[saved], %%esp\n\t"

uint16_t hostReadFlags16() {
    uint32_t saved;
    uint16_t flags;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfw\n\t"
                 "popw %w[flags]\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [flags] "=&r"(flags), [saved] "=&r"(saved)
                 :
                 : "cc", "memory");
    return flags;
}

uint16_t hostLoadAndReadFlags16Raw(uint16_t value) {
    uint32_t saved;
    uint16_t readBack;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfl\n\t"
                 "pushw %w[value]\n\t"
                 "popfw\n\t"
                 "pushfw\n\t"
                 "popw %w[readBack]\n\t"
                 "popfl\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [readBack] "=&r"(readBack), [saved] "=&r"(saved)
                 : [value] "r"(value)
                 : "cc", "memory");
    return readBack;
}

uint32_t hostReadFlags32() {
    uint32_t saved;
    uint32_t flags;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfl\n\t"
                 "popl %[flags]\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [flags] "=&r"(flags), [saved] "=&r"(saved)
                 :
                 : "cc", "memory");
    return flags;
}

uint32_t hostLoadAndReadFlags32Raw(uint32_t value) {
    uint32_t saved;
    uint32_t readBack;
    asm volatile(CHATTERLODE_PROBE_STACK_ENTER
                 "pushfl\n\t"
                 "pushl %[value]\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %[readBack]\n\t"
                 "popfl\n\t"
                 CHATTERLODE_PROBE_STACK_LEAVE
                 : [readBack] "=&r"(readBack), [saved] "=&r"(saved)
                 : [value] "r"(value)
                 : "cc", "memory");
    return readBack;
}

#undef CHATTERLODE_PROBE_STACK_ENTER
#undef CHATTERLODE_PROBE_STACK_LEAVE

#endif

#if defined(__x86_64__) || defined(__i386__)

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

// No x86 flags and no CPUID here: the answers of the default description.
uint16_t hostReadFlags16() { return Probes{}.flags16; }
uint16_t hostLoadAndReadFlags16(uint16_t value) {
    Probes model;
    return describedLoadAndReadFlags16(model, value);
}
uint32_t hostReadFlags32() { return Probes{}.flags32; }
uint32_t hostLoadAndReadFlags32(uint32_t value) {
    Probes model;
    return describedLoadAndReadFlags32(model, value);
}
uint32_t hostCpuidEax(uint32_t leaf) {
    Probes model;
    return describedCpuidEax(model, leaf);
}

#endif

}  // namespace

uint16_t loadAndReadFlags16(Machine& pc, uint16_t value) {
    return pc.probes ? describedLoadAndReadFlags16(*pc.probes, value) : hostLoadAndReadFlags16(value);
}

uint16_t readFlags16(Machine& pc) { return pc.probes ? pc.probes->flags16 : hostReadFlags16(); }

uint32_t loadAndReadFlags32(Machine& pc, uint32_t value) {
    return pc.probes ? describedLoadAndReadFlags32(*pc.probes, value) : hostLoadAndReadFlags32(value);
}

uint32_t readFlags32(Machine& pc) { return pc.probes ? describedReadFlags32(*pc.probes) : hostReadFlags32(); }

uint32_t cpuidEax(Machine& pc, uint32_t leaf) {
    return pc.probes ? describedCpuidEax(*pc.probes, leaf) : hostCpuidEax(leaf);
}

uint8_t readDisplayCombination(Machine& pc) {
    return pc.probes ? describedDisplayCombination(*pc.probes) : 0x1A;
}

}  // namespace platform
