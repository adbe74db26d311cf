// The processor class, found the way that tells the generations apart without
// faulting on any of them: which of FLAGS bits 12-15 can be loaded separates
// the 8086 (always set) and the 80186/80286 in real mode (always clear) from
// the 80386 on; AC separates the 80386 from the 80486; a changeable ID means
// CPUID is there, and its family field names the later ones.
#include "hw/hardware_checks.h"

#include "hw/processor_names.h"

namespace hw {

namespace {

using namespace platform;

constexpr uint16_t kFlags16Group = 0xF000;            // FLAGS bits 12-15: IOPL, NT, bit 15
constexpr uint32_t kAlignmentCheckFlag = 0x00040000;  // EFLAGS bit 18, AC
constexpr uint32_t kIdentificationFlag = 0x00200000;  // EFLAGS bit 21, ID
constexpr uint8_t kFamilyShift = 8;                   // CPUID leaf 1 EAX bits 8-11
constexpr uint32_t kFamilyMask = 0x0F;
constexpr uint8_t kDisplayCombinationKnown = 0x1A;

constexpr CpuClass kBaseClass386 = 2;  // a base class only: refined below
constexpr CpuClass kClass386Dx = 3;
constexpr CpuClass kClass486 = 4;

// Clear the group and see whether it stays set, then set it and see whether
// it stays clear. Both loads start from the value first read.
CpuClass baseClass(Machine& pc) {
    uint16_t flags = readFlags16(pc);
    uint16_t cleared = loadAndReadFlags16(pc, static_cast<uint16_t>(flags & ~kFlags16Group));
    if ((cleared & kFlags16Group) == kFlags16Group) return kClass8086;
    uint16_t set = loadAndReadFlags16(pc, static_cast<uint16_t>(flags | kFlags16Group));
    if ((set & kFlags16Group) == 0) return kClass286;
    return kBaseClass386;
}

// Only for base class 2, whose EFLAGS exists. The platform does both AC and
// ID loads on an aligned stack and puts the flags back after each, so the
// second load starts from the same value as the first. Whole values are
// compared, not the single bit.
CpuClass refineClass(Machine& pc) {
    uint32_t flags = readFlags32(pc);
    if (loadAndReadFlags32(pc, flags ^ kAlignmentCheckFlag) == flags) return kClass386Dx;
    if (loadAndReadFlags32(pc, flags ^ kIdentificationFlag) == flags) return kClass486;
    // ID changes, so CPUID is there; leaf 1 only once leaf 0 has reported it.
    if (static_cast<int32_t>(cpuidEax(pc, 0)) < 1) return kClass486;
    return static_cast<CpuClass>((cpuidEax(pc, 1) >> kFamilyShift) & kFamilyMask);
}

}  // namespace

CpuClass detectCpuClass(Machine& pc) {
    CpuClass cpuClass = baseClass(pc);
    if (cpuClass == kBaseClass386) cpuClass = refineClass(pc);
    return cpuClass;
}

TextRef cpuClassName(CpuClass cpuClass) {
    if (cpuClass < kNamedClasses) return ProcessorNames[cpuClass];
    return kLaterProcessorName;
}

bool vgaPresent(Machine& pc) { return readDisplayCombination(pc) == kDisplayCombinationKnown; }

}  // namespace hw
