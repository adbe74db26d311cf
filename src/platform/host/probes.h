// A processor and video firmware described in plain data, which answer the
// probes of platform/services.h in place of the real ones when a machine's
// `probes` points at one. Tests describe the processor they need; a host that
// is not an x86 answers as a default-constructed Probes describes (see
// cpu_probes.cpp).
//
// The description holds only what the probes can see: which bits of the flags
// registers a load can change, what CPUID leaves 0 and 1 give in EAX, and the
// AL that the display-combination service gives. A log records what the
// program asked and counts every use of a facility before it was proved: a
// real processor would have faulted there, or answered garbage.
#pragma once

#include <stdint.h>

namespace platform {

inline constexpr uint16_t kFlags16Group = 0xF000;             // FLAGS bits 12-15: IOPL, NT, bit 15
inline constexpr uint32_t kAlignmentCheckFlag = 0x00040000;   // EFLAGS bit 18, AC
inline constexpr uint32_t kIdentificationFlag = 0x00200000;   // EFLAGS bit 21, ID

struct ProbeLog {
    uint32_t flags16Loads = 0;
    uint32_t flags32Uses = 0;        // reads and loads of EFLAGS
    uint32_t cpuidCalls[2] = {};     // by leaf, 0 and 1
    uint32_t displayCombinationCalls = 0;
    bool idToggled = false;          // a load has changed ID: CPUID proved
    // Uses of a facility that the processor lacks or that no earlier probe
    // proved: EFLAGS on a processor without it, CPUID before ID changed, leaf 1
    // before leaf 0 reported it, any other leaf.
    uint32_t unprovedUses = 0;
};

// The defaults describe a current x86 in an operating system's user mode:
// IOPL and bit 15 stay 0, NT loads; AC and ID load; CPUID gives family 15.
struct Probes {
    // FLAGS as it stands, and the bits that a load cannot change (they keep
    // the value they have in `flags16`).
    uint16_t flags16 = 0x0002;  // bit 1 reads 1 on every x86
    uint16_t fixedFlags16 = 0xB000;

    // EFLAGS, from the 80386 on: as it stands, and the bits a load can change.
    bool hasFlags32 = true;
    uint32_t flags32 = 0x00000002;
    uint32_t changeableFlags32 = kAlignmentCheckFlag | kIdentificationFlag;

    // CPUID: EAX of leaf 0 (the highest leaf) and of leaf 1 (family in bits 8-11).
    uint32_t highestLeaf = 1;
    uint32_t leaf1Eax = 0x00000F00;

    // INT 10h AX=1A00h: AL comes back as 1Ah where the firmware knows the service.
    uint8_t displayCombinationAl = 0x1A;

    ProbeLog log;
};

}  // namespace platform
