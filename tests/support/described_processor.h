// A processor and video firmware described in plain data, which answer the
// probes in place of the real ones when a machine's `probes` points at one.
// Tests describe the processor they need.
//
// The description holds only what the probes can see: which bits of the flags
// registers a load can change, what CPUID leaves 0 and 1 give in EAX, and the
// AL that the display-combination service gives. A log records what the
// program asked and counts every use of a facility before it was proved: a
// real processor would have faulted there, or answered garbage.
#pragma once

#include <stdint.h>

#include "platform/host/pc/probes.h"

namespace support {

inline constexpr uint16_t kFlags16Group = 0xF000;            // FLAGS bits 12-15: IOPL, NT, bit 15
inline constexpr uint32_t kAlignmentCheckFlag = 0x00040000;   // EFLAGS bit 18, AC
inline constexpr uint32_t kIdentificationFlag = 0x00200000;   // EFLAGS bit 21, ID

struct ProbeLog {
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
struct DescribedProcessor final : host::ProcessorProbes {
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

    uint16_t readFlags16() override { return flags16; }

    uint16_t loadAndReadFlags16(uint16_t value) override {
        return static_cast<uint16_t>((value & ~fixedFlags16) | (flags16 & fixedFlags16));
    }

    uint32_t readFlags32() override {
        ++log.flags32Uses;
        if (!hasFlags32) {
            ++log.unprovedUses;
            return 0;
        }
        return flags32;
    }

    uint32_t loadAndReadFlags32(uint32_t value) override {
        ++log.flags32Uses;
        if (!hasFlags32) {
            ++log.unprovedUses;
            return 0;
        }
        const uint32_t readBack = (value & changeableFlags32) | (flags32 & ~changeableFlags32);
        if ((readBack ^ flags32) & kIdentificationFlag) log.idToggled = true;
        return readBack;
    }

    uint32_t cpuidEax(uint32_t leaf) override {
        if (!log.idToggled) ++log.unprovedUses;
        switch (leaf) {
        case 0:
            ++log.cpuidCalls[0];
            return highestLeaf;
        case 1:
            ++log.cpuidCalls[1];
            if (log.cpuidCalls[0] == 0 || static_cast<int32_t>(highestLeaf) < 1) ++log.unprovedUses;
            return leaf1Eax;
        default:
            ++log.unprovedUses;
            return 0;
        }
    }

    uint8_t readDisplayCombination() override {
        ++log.displayCombinationCalls;
        return displayCombinationAl;
    }
};

}  // namespace support
