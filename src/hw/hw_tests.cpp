// The processor class and the adapter test: on described processors through
// the probes seam, on the title screen of whole runs, and on the real host.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "app/program.h"
#include "hw/hardware_checks.h"
#include "platform/host/pc/dos.h"
#include "platform/host/pc/machine.h"
#include "platform/host/pc/run.h"
#include "support/described_processor.h"
#include "support/machine_fixture.h"

namespace hw {
namespace {

using support::kAlignmentCheckFlag;
using support::kIdentificationFlag;
using host::Machine;
using Probes = support::DescribedProcessor;
using support::paddedRow;
using support::textString;

std::string processorLine(const std::string& name) {
    return "Tovik has noticed that you use a(n) " + name + " CPU.";
}

// Processors as their flags and CPUID show them. An 8086 keeps FLAGS bits
// 12-15 set, an 80286 in real mode keeps them clear and has no EFLAGS; from
// the 80386 on, in user mode, IOPL and bit 15 stay 0 while NT loads.
Probes p8086() {
    Probes p;
    p.flags16 = 0xF002;
    p.fixedFlags16 = 0xF000;
    p.hasFlags32 = false;
    return p;
}
Probes p80286() {
    Probes p = p8086();
    p.flags16 = 0x0002;
    return p;
}
Probes p386(uint16_t fixed16, uint16_t flags16 = 0x0002) {
    Probes p;
    p.flags16 = flags16;
    p.fixedFlags16 = fixed16;
    p.changeableFlags32 = 0;
    return p;
}
Probes p486() {
    Probes p;
    p.changeableFlags32 = kAlignmentCheckFlag;
    return p;
}
Probes withCpuid(uint32_t highestLeaf, uint32_t leaf1Eax) {
    Probes p;
    p.highestLeaf = highestLeaf;
    p.leaf1Eax = leaf1Eax;
    return p;
}

struct MachineFixture : ::testing::Test, support::FreshMachine {
    uint8_t colourOf(int row) const { return pc.text[row][0].attribute & 0x0F; }
    std::string row(int r) const { return support::textRow(pc, r); }
};

using CpuClassTest = MachineFixture;

TEST_F(CpuClassTest, EachProbeDecidesOnlyWhatItMayAndTheClassFollows) {
    struct Case {
        const char* what;
        Probes probes;
        CpuClass cpuClass;
        bool usesFlags32;
        uint32_t leaf0Calls, leaf1Calls;
    } cases[] = {
        {"8086: bits 12-15 stay set", p8086(), 0, false, 0, 0},
        {"80286 in real mode: bits 12-15 stay clear", p80286(), 1, false, 0, 0},
        {"80386, user mode: IOPL fixed, AC fixed", p386(0xB000), 3, true, 0, 0},
        {"80386 in real mode: every bit loads", p386(0x0000), 3, true, 0, 0},
        {"bit 15 alone stays set", p386(0x8000, 0x8002), 3, true, 0, 0},
        {"IOPL 3 and NT stay set, bit 15 loads", p386(0x7000, 0x7002), 3, true, 0, 0},
        {"80486: AC loads, ID does not", p486(), 4, true, 0, 0},
        {"ID loads, highest leaf 0", withCpuid(0, 0x00000F00), 4, true, 1, 0},
        {"highest leaf negative as a signed number", withCpuid(0x80000004, 0x00000F00), 4, true, 1, 0},
        {"family 4", withCpuid(1, 0x00000480), 4, true, 1, 1},
        {"family 5", withCpuid(1, 0x00000543), 5, true, 1, 1},
        {"family 6, model and extended model set", withCpuid(0x16, 0x000906EA), 6, true, 1, 1},
        {"family 7", withCpuid(2, 0x00000700), 7, true, 1, 1},
        {"family 15, extended family 10 not added", withCpuid(0x10, 0x00A20F12), 15, true, 1, 1},
        {"family 15, every other field set", withCpuid(1, 0xFFFFFFFF), 15, true, 1, 1},
        {"family 0 from CPUID", withCpuid(1, 0x0000F0FF), 0, true, 1, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc.probes = &c.probes;
        EXPECT_EQ(detectCpuClass(pc), c.cpuClass);
        const support::ProbeLog& log = c.probes.log;
        EXPECT_EQ(log.unprovedUses, 0u);
        EXPECT_EQ(log.flags32Uses > 0, c.usesFlags32);
        EXPECT_EQ(log.cpuidCalls[0], c.leaf0Calls);
        EXPECT_EQ(log.cpuidCalls[1], c.leaf1Calls);
        EXPECT_EQ(log.displayCombinationCalls, 0u);
    }
}

TEST(CpuClassName, TableRowsThenOneNameForEveryLaterClass) {
    const char* named[] = {"8086",     "80186 or 80286", "80386 SX",
                           "80386 DX", "80486",          "Pentium",
                           "Pentium Pro or higher"};
    for (int c = 0; c < 7; ++c) EXPECT_EQ(textString(cpuClassName(static_cast<CpuClass>(c))), named[c]) << c;
    for (int c = 7; c <= 255; ++c) EXPECT_EQ(textString(cpuClassName(static_cast<CpuClass>(c))), "later-generation") << c;
    // Every name keeps the processor line on one row.
    for (int c = 0; c <= 15; ++c)
        EXPECT_LT(processorLine(textString(cpuClassName(static_cast<CpuClass>(c)))).size(), 80u) << c;
}

// Whole runs on described processors: the title screen up to the checks,
// then either the refusal on row 7 or the notices and the wait for space.
struct ChecksOnScreenTest : MachineFixture {
    bool endedByInput = false;  // the run stopped at a wait for a key

    int run(Probes& probes) {
        host::resetMachine(pc);
        pc.probes = &probes;
        support::ScriptedFrontEnd keys;
        int code = support::runWithKeys(pc, keys, "", [](Machine& m) { app::programEntry(m); });
        endedByInput = keys.endedByInput;
        return code;
    }
};

TEST_F(ChecksOnScreenTest, ProcessorLineThenRefusalOrNotices) {
    const std::string kCpuRefusal = "Tovik says you should upgrade to an 80286!";
    const std::string kVgaRefusal = "Tovik says you should upgrade to a VGA!";
    auto displayAl = [](Probes p, uint8_t al) {
        p.displayCombinationAl = al;
        return p;
    };
    struct Case {
        const char* what;
        Probes probes;
        std::string name;
        std::string refusal;  // empty: both checks pass
        uint32_t adapterTests;
    } cases[] = {
        // Without a VGA as well: the processor check comes first, alone.
        {"8086", displayAl(p8086(), 0x00), "8086", kCpuRefusal, 0},
        {"80286 passes", p80286(), "80186 or 80286", "", 1},
        {"80386 DX", p386(0xB000), "80386 DX", "", 1},
        {"80486 without a VGA", displayAl(p486(), 0x00), "80486", kVgaRefusal, 1},
        {"AL comes back one off", displayAl(withCpuid(1, 0x00000600), 0x1B), "Pentium Pro or higher", kVgaRefusal, 1},
        {"family 5 with a VGA", withCpuid(1, 0x00000500), "Pentium", "", 1},
        // The description that a host without x86 probes answers with.
        {"the default description", Probes{}, "later-generation", "", 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        int code = run(c.probes);
        EXPECT_EQ(c.probes.log.displayCombinationCalls, c.adapterTests);
        EXPECT_EQ(row(4), paddedRow("Welcome to the Chatterlode ][!"));
        EXPECT_EQ(row(5), paddedRow(processorLine(c.name)));
        EXPECT_EQ(colourOf(5), 14);
        if (!c.refusal.empty()) {
            EXPECT_EQ(code, 0);
            EXPECT_FALSE(endedByInput);
            EXPECT_EQ(row(6), paddedRow(c.refusal));
            EXPECT_EQ(colourOf(6), 12);
            for (int r = 7; r < 25; ++r) EXPECT_EQ(row(r), paddedRow("")) << "row " << r + 1;
            EXPECT_EQ(pc.cursorRow, 7);
            EXPECT_EQ(pc.textAttribute, 0x07);
        } else {
            // Stopped at the space wait, the notices written.
            EXPECT_TRUE(endedByInput);
            EXPECT_EQ(row(6), paddedRow(""));
            EXPECT_NE(row(7), paddedRow(""));
            EXPECT_EQ(row(23).substr(0, 17), "Now press space t");
        }
    }
}

// --- The real processor ---------------------------------------------------------

#if defined(__x86_64__) || defined(__i386__)

using HostProcessorTest = MachineFixture;

// The first "cpu family" field of /proc/cpuinfo, or -1.
int procCpuFamily() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cpu family", 0) != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) return -1;
        return std::stoi(line.substr(colon + 1));
    }
    return -1;
}

TEST_F(HostProcessorTest, RealProbesGiveTheFamilyThatTheSystemReports) {
    int family = procCpuFamily();
    if (family < 0) GTEST_SKIP() << "no cpu family in /proc/cpuinfo";
    // The system adds the extended family above 15; the family field alone stops there.
    CpuClass expected = static_cast<CpuClass>(std::min(family, 15));
    ASSERT_EQ(pc.probes, nullptr);
    EXPECT_EQ(detectCpuClass(pc), expected);
    EXPECT_TRUE(vgaPresent(pc));

    support::ScriptedFrontEnd keys;
    host::runProgramOn(pc, keys, [](Machine& m) { app::programEntry(m); });
    EXPECT_EQ(row(5), paddedRow(processorLine(textString(cpuClassName(expected)))));
    EXPECT_TRUE(keys.endedByInput);  // passed both checks, waiting for space
}

TEST_F(HostProcessorTest, RealFlagsProbesLoadWhatTheySayAndPutTheFlagsBack) {
    constexpr uint32_t kProbed32 = kAlignmentCheckFlag | kIdentificationFlag;
    uint32_t before = platform::readFlags32(pc);
    // Every processor that runs this host has AC and ID; the whole value comes back.
    EXPECT_EQ(platform::loadAndReadFlags32(pc, before ^ kAlignmentCheckFlag), before ^ kAlignmentCheckFlag);
    EXPECT_EQ(platform::readFlags32(pc) & kProbed32, before & kProbed32);
    EXPECT_EQ(platform::loadAndReadFlags32(pc, before ^ kIdentificationFlag), before ^ kIdentificationFlag);
    EXPECT_EQ(platform::readFlags32(pc) & kProbed32, before & kProbed32);

    constexpr uint16_t kNestedTask = 0x4000;  // FLAGS bit 14, NT: loads in user mode
    uint16_t before16 = platform::readFlags16(pc);
    uint16_t set = platform::loadAndReadFlags16(pc, before16 | support::kFlags16Group);
    EXPECT_EQ(set & kNestedTask, kNestedTask);
    EXPECT_NE(set & support::kFlags16Group, support::kFlags16Group);  // IOPL stays
    EXPECT_EQ(platform::readFlags16(pc) & support::kFlags16Group, before16 & support::kFlags16Group);

    // A trap flag in the loaded value is not taken: the probe returns.
    constexpr uint16_t kTrapFlag = 0x0100;
    EXPECT_EQ(platform::loadAndReadFlags16(pc, before16 | kTrapFlag) & kTrapFlag, before16 & kTrapFlag);
    EXPECT_EQ(platform::loadAndReadFlags32(pc, before | kTrapFlag) & kTrapFlag, before & kTrapFlag);
}

#endif

}  // namespace
}  // namespace hw
