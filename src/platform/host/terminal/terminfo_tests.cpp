// Which terminals get lines: the names that say so, and the terminfo entries
// read from the compiled bytes, in folders of the test's own.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/terminal/line_front_end.h"
#include "platform/host/terminal/terminfo.h"

namespace host {
namespace {

// A compiled entry: `strings` string offsets, `cup` the eleventh's value
// where there are that many; numbers of 16 or (extended) 32 bits.
std::string entry(bool extended, int strings, int16_t cup, const std::string& names = "t|test terminal") {
    std::string out;
    auto word = [&](int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    word(extended ? 01036 : 0432);
    word(int(names.size() + 1));
    word(1);  // one boolean
    word(2);  // two numbers
    word(strings);
    word(0);
    out += names;
    out += '\0';
    out += '\1';
    if (out.size() % 2) out += '\0';
    out.append(extended ? 8 : 4, '\x50');
    for (int i = 0; i < strings; ++i) word(i == 10 ? cup : 0);
    return out;
}

class Terminfo : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/chatterlode-terminfo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        for (const char* name : {"TERMINFO", "TERMINFO_DIRS", "HOME"}) {
            const char* value = getenv(name);
            saved_.push_back({name, value ? value : "", value != nullptr});
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) s.set ? setenv(s.name, s.value.c_str(), 1) : unsetenv(s.name);
        std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // Writes `bytes` as `name` under `letter` in the folder `under`.
    void put(const std::string& under, const std::string& letter, const std::string& name, const std::string& bytes) {
        const std::string dir = folder_ + "/" + under + "/" + letter;
        for (size_t at = folder_.size() + 1; at != std::string::npos; at = dir.find('/', at + 1))
            mkdir(dir.substr(0, at).c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string folder_;
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    };
    std::vector<Saved> saved_;
};

TEST_F(Terminfo, EntriesSayWhetherTheCursorIsAddressed) {
    struct Case {
        const char* what;
        std::string bytes;
        CursorAddressing expected;
    };
    const Case cases[] = {
        {"cup present", entry(false, 20, 0), CursorAddressing::Yes},
        {"cup absent", entry(false, 20, -1), CursorAddressing::No},
        {"cup cancelled", entry(false, 20, -2), CursorAddressing::No},
        {"too few strings for cup", entry(false, 5, 0), CursorAddressing::No},
        {"32-bit numbers, cup present", entry(true, 20, 0), CursorAddressing::Yes},
        {"32-bit numbers, cup absent", entry(true, 20, -1), CursorAddressing::No},
        {"odd names, padded", entry(false, 20, -1, "t|odd"), CursorAddressing::No},
        {"cut short", entry(false, 20, -1).substr(0, 20), CursorAddressing::Unknown},
        {"not an entry", std::string(64, 'x'), CursorAddressing::Unknown},
    };
    setenv("TERMINFO", (folder_ + "/own").c_str(), 1);
    for (const Case& c : cases) {
        put("own", "t", "tt", c.bytes);
        EXPECT_EQ(terminfoCursorAddressing("tt"), c.expected) << c.what;
    }
}

TEST_F(Terminfo, SearchedWhereCursesSearches) {
    // TERMINFO_DIRS, its hex letter folder, and the first folder that has it.
    put("first", "70", "printer", entry(false, 20, -1));
    put("second", "p", "printer", entry(false, 20, 0));
    setenv("TERMINFO_DIRS", (folder_ + "/missing:" + folder_ + "/first:" + folder_ + "/second").c_str(), 1);
    EXPECT_EQ(terminfoCursorAddressing("printer"), CursorAddressing::No);
    // ~/.terminfo before them.
    put("home/.terminfo", "p", "printer", entry(false, 20, 0));
    setenv("HOME", (folder_ + "/home").c_str(), 1);
    EXPECT_EQ(terminfoCursorAddressing("printer"), CursorAddressing::Yes);
    // Names that would climb out of the folders, and names no folder has.
    for (const char* name : {"../p/printer", "..", "", "no-such-terminal-anywhere"})
        EXPECT_EQ(terminfoCursorAddressing(name), CursorAddressing::Unknown) << name;
}

TEST_F(Terminfo, LinesForDumbUnsetAndUnaddressableTerminals) {
    put("own", "p", "printer", entry(false, 20, -1));
    put("own", "s", "screenlike", entry(false, 20, 0));
    setenv("TERMINFO", (folder_ + "/own").c_str(), 1);
    EXPECT_TRUE(lineModeFor(nullptr));
    EXPECT_TRUE(lineModeFor(""));
    EXPECT_TRUE(lineModeFor("dumb"));
    EXPECT_TRUE(lineModeFor("printer"));
    EXPECT_FALSE(lineModeFor("screenlike"));
    EXPECT_FALSE(lineModeFor("a-terminal-this-host-does-not-know"));  // most of them address the cursor
}

}  // namespace
}  // namespace host
