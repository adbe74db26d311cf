// The reply pool, its pick from the clock, the normalisation of typed lines and
// the keyword table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/host/pc/machine.h"
#include "support/machine_fixture.h"
#include "replies/keyword_rules.h"
#include "replies/reply_pool.h"

namespace replies {
namespace {

using support::textString;

std::string textString(const Text255& t) { return std::string(reinterpret_cast<const char*>(t.chars), t.length); }

Text255 textOf(const std::string& s) {
    Text255 t;
    t.length = static_cast<uint8_t>(s.size());
    for (size_t i = 0; i < s.size(); ++i) t.chars[i] = static_cast<uint8_t>(s[i]);
    return t;
}

// --- Reply pool ---------------------------------------------------------------

struct FixedLine {
    int index;
    const char* text;
};

const FixedLine kFixedLines[] = {
    {0, "Super!"},
    {1, "My name is Marlune. Tovik Marlune."},
    {2, "My friends call me Quib."},
    {5, "Call me Mr. Tovander Hessup Marlune III."},
    {6, "What PC are you using?"},
    {8, "Yes, quite."},
    {10, "Cool!"},
    {17, "Why don't you work for me?"},
    {18, "Super! Cool and super!"},
    {19, "Likewise, I'm sure!"},
    {25, "You don't say?"},
    {26, "I am a genius!"},
    {27, "Hey, am I cool or what!"},
    {28, "Well..."},
    {29, "Say, what's your name?"},
    {30, "What code page are you using?"},
    {35, "You know, my employees admire me."},
    {36, "It's me - Tovik Marlune!"},
    {41, "I love being the best! And I am!"},
    {42, "I love winning, and I always win!"},
    {45, "You said it already."},
    {46, "Now that's interesting!"},
    {53, "I love technology!"},
    {71, "Hello, Tovik! Hah, hah, just kidding."},
    {82, "I'm a man on a mission!"},
    {94, "Tha' wuz cool!"},
    {98, "I never quit."},
    {99, "Time works for me."},
    {101, "Books! (Vomel also loves them)."},
    {102, "Computers! (Vomel also loves them)."},
    {106, "Sometimes I miss my childhood!"},
    {107, "I like my country!"},
    {108, "If you work for me, you work hard!"},
    {109, "I am exacting, but I recompense it!"},
    {110, "Well, now YOU talk about ME."},
    {111, "Tell me something about me!"},
    {113, "I'm perfect at many fields!"},
    {114, "I treat people the way they treat me."},
    {115, "I recognise my errors. All 4 of them!"},
    {116, "I simply love computers!"},
    {117, "I changed technology forever!"},
    {119, "I have changed the world!"},
    {120, "They call me a visionary."},
    {121, "I couldn't live without computers!"},
    {122, "I still enjoy programming very much!"},
    {128, "Nobody likes hackers."},
    {129, "So hackers don't like me. So what!"},
    {130, "I don't give free advices!"},
    {133, "I'm an individualist."},
    {136, "I think the majority likes me."},
    {137, "I have many fans in the whole world!"},
    {138, "Everybody who counts likes me!"},
    {143, "If you work overtime, you get bonuses!"},
    {163, "I'm Tovik Marlune, and I went far!"},
    {173, "I can use all you say against you!"},
    {176, "Frankly, you're being boring!"},
    {177, "Let's talk about something else."},
    {178, "Really?"},
    {179, "I know!"},
    {180, "I heard that already!"},
    {181, "Do you mean it?"},
    {182, "That seems interesting."},
    {183, "Sorry, I didn't hear it."},
    {186, "I'll rule the world... I already do!"},
    {188, "Come on, be serious!"},
    {189, "You must be kidding!"},
    {190, "Tell me something I don't know!"},
    {191, "I know it! I know everything!"},
    {192, "I'm Tovik Marlune, and I'm proud of it."},
    {193, "I hate that brainless New Age stuff."},
    {194, "I hate that metaphysical nonsense."},
    {196, "There's a PC in my bedroom."},
    {197, "There's a PC in my closet."},
    {198, "There's a PC in my pyjamas!"},
    {199, "There's a PC in my PC!"},
};

TEST(ReplyPool, FixedLinesStandAtTheirIndexes) {
    for (const FixedLine& fixed : kFixedLines) EXPECT_EQ(textString(ReplyPool[fixed.index]), fixed.text) << "index " << fixed.index;
}

// The program picks from the packed copy: every line, both ends included.
TEST(ReplyPool, PackedLinesAreTheTableRows) {
    Text255 line = textOf("A longer line than any in the pool, left over from before it.");
    for (int i = 0; i < kPoolSize; ++i) {
        poolLine(static_cast<uint8_t>(i), line);
        EXPECT_EQ(textString(line), textString(ReplyPool[i])) << "index " << i;
    }
}

// Our own lines are held to the same shape as the fixed ones, and to one
// sentence each (a few fixed lines are two short ones).
TEST(ReplyPool, EveryLineIsOneShortPrintableSentence) {
    std::set<int> fixedIndexes;
    for (const FixedLine& fixed : kFixedLines) fixedIndexes.insert(fixed.index);
    std::set<std::string> seen;
    for (int i = 0; i < kPoolSize; ++i) {
        const std::string line = textString(ReplyPool[i]);
        SCOPED_TRACE("index " + std::to_string(i) + ": " + line);
        EXPECT_GE(line.size(), 5u);
        EXPECT_LE(line.size(), 41u);
        for (char c : line) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << int(static_cast<unsigned char>(c));
        ASSERT_FALSE(line.empty());
        EXPECT_NE(std::string(".!?").find(line.back()), std::string::npos) << "ends a sentence";
        EXPECT_TRUE(seen.insert(line).second) << "said once only";
        if (!fixedIndexes.count(i)) {
            for (const char* stop : {". ", "! ", "? "}) EXPECT_EQ(line.find(stop), std::string::npos);
        }
    }
}

// Over the 8,640,000 readings of a day every index must come, and as evenly as
// 8,640,000 / 202 = 42,772.3 allows: each count is 42,772 or 42,773.
TEST(PoolPick, EveryIndexComesAsEvenlyAsADayAllows) {
    uint32_t counts[kPoolSize] = {};
    uint32_t outOfRange = 0;
    host::ClockReading reading{};
    for (reading.hours = 0; reading.hours < 24; ++reading.hours)
        for (reading.minutes = 0; reading.minutes < 60; ++reading.minutes)
            for (reading.seconds = 0; reading.seconds < 60; ++reading.seconds)
                for (reading.hundredths = 0; reading.hundredths < 100; ++reading.hundredths) {
                    uint8_t index = poolIndexFor(reading);
                    if (index < kPoolSize) ++counts[index];
                    else ++outOfRange;
                }
    EXPECT_EQ(outOfRange, 0u);
    const uint32_t readings = 24u * 60 * 60 * 100;
    const uint32_t fewest = readings / kPoolSize;
    uint32_t atFewest = 0;
    for (int i = 0; i < kPoolSize; ++i) {
        EXPECT_TRUE(counts[i] == fewest || counts[i] == fewest + 1) << "index " << i << " came " << counts[i] << " times";
        atFewest += counts[i] == fewest;
    }
    EXPECT_EQ(atFewest, kPoolSize - readings % kPoolSize);
}

TEST(PoolPick, ReplacesTheWholeReplyWithTheLineOfTheClockReading) {
    support::FreshMachine machine;
    host::Machine& pc = machine.pc;
    pc.clockFixed = true;
    for (host::ClockReading reading : {host::ClockReading{0, 0, 0, 0}, host::ClockReading{13, 7, 42, 99},
                                           host::ClockReading{23, 59, 59, 99}}) {
        pc.fixedClock = reading;
        Text255 reply = textOf(std::string(255, 'x'));
        pickPoolReply(pc, reply);
        const std::string first = textString(reply);
        EXPECT_EQ(first, textString(ReplyPool[poolIndexFor(reading)]));
        pickPoolReply(pc, reply);  // the same reading, so the same line again
        EXPECT_EQ(textString(reply), first);
    }
}

// --- Normalisation ------------------------------------------------------------

TEST(Normalise, UpperCasesTheLettersAToZAndLeavesEveryOtherByte) {
    Text255 line;
    line.length = kText255Capacity;
    for (int i = 0; i < kText255Capacity; ++i) line.chars[i] = static_cast<uint8_t>(i + 1);
    normaliseInputLine(line);
    ASSERT_EQ(line.length, kText255Capacity);
    for (int i = 0; i < kText255Capacity; ++i) {
        const int typed = i + 1;
        EXPECT_EQ(line.chars[i], (typed >= 'a' && typed <= 'z') ? typed - 0x20 : typed) << "byte " << typed;
    }
    // The whole length counts, to the last character of a full line.
    Text255 full = textOf(std::string(kText255Capacity, 'q'));
    normaliseInputLine(full);
    EXPECT_EQ(textString(full), std::string(kText255Capacity, 'Q'));
}

// --- Keyword table ------------------------------------------------------------

// The shortest line that a row matches is its pattern; if that line matches
// any other row, some line matches two rows and the order of the table would
// decide between them.
TEST(KeywordTable, NoTypedLineMatchesTwoRows) {
    for (int i = 0; i < kKeywordRuleCount; ++i) {
        const Text255 line = textOf(textString(KeywordTable[i].pattern));
        EXPECT_TRUE(ruleMatches(KeywordTable[i], line)) << "row " << i;
        for (int j = 0; j < kKeywordRuleCount; ++j) {
            if (j == i) continue;
            EXPECT_FALSE(ruleMatches(KeywordTable[j], line)) << "row " << i << " also matches row " << j;
        }
    }
}

TEST(KeywordTable, PatternsAndRepliesKeepTheirShape) {
    for (int i = 0; i < kKeywordRuleCount; ++i) {
        const KeywordRule& rule = KeywordTable[i];
        const std::string pattern = textString(rule.pattern);
        SCOPED_TRACE("row " + std::to_string(i) + ": " + pattern);
        // A lower-case letter could never be matched after normalisation.
        for (char c : pattern) EXPECT_FALSE(c >= 'a' && c <= 'z');
        EXPECT_GE(rule.reply.length, 1);
        EXPECT_LE(rule.reply.length, 41) << "the reply fits row 3 and two cells of row 4";
        if (rule.mode == MatchMode::WholeLine) continue;
        // Rows that look at the start of the line look at its first 15 characters at most.
        EXPECT_LE(pattern.size(), 15u);
        if (rule.mode == MatchMode::Prefix) {
            EXPECT_FALSE(pattern.empty() || pattern.back() == ' ') << "a stem without a space";
            continue;
        }
        // A FirstWord row: a word and one space, right after the WholeLine row of that word.
        ASSERT_GE(pattern.size(), 2u);
        EXPECT_EQ(pattern.back(), ' ');
        EXPECT_NE(pattern[pattern.size() - 2], ' ');
        ASSERT_GE(i, 1);
        EXPECT_EQ(KeywordTable[i - 1].mode, MatchMode::WholeLine);
        EXPECT_EQ(textString(KeywordTable[i - 1].pattern) + " ", pattern);
        EXPECT_EQ(textString(KeywordTable[i - 1].reply), textString(rule.reply));
    }
}

enum class Rows { Whole, Pairs, Prefix };

struct RowRange {
    int first, last;
    Rows rows;
    const char* reply;
};

const char kEmpty[] = "Hey, why don't you say something?";
const char kAuthor[] = "Vomel is a great guy!";
const char kPersona[] = "Hey, that's me!";
const char kFriend[] = "Hi! You're Vomel S\xA2wtek's friend!";
const char kRude[] = "I don't like such words! Stop it!";
const char kDirty[] = "Was it a dirty word? If yes, stop it!";
const char kWrong[] = "I don't speak Polish, but it's wrong!";
const char kGreeting[] = "And hello to you!";
const char kPolishGreeting[] = "Does it mean \"hi\" in Polish? Hello!";
const char* const kPoolLine = nullptr;  // no row matches: the pool's line stays

TEST(KeywordTable, RowsGiveTheirModesAndReplies) {
    const RowRange ranges[] = {
        {0, 0, Rows::Whole, kEmpty},      {1, 17, Rows::Whole, kAuthor},     {18, 22, Rows::Whole, kPersona},
        {23, 40, Rows::Whole, kFriend},   {41, 56, Rows::Pairs, kRude},      {57, 76, Rows::Pairs, kDirty},
        {77, 77, Rows::Prefix, kDirty},   {78, 81, Rows::Pairs, kDirty},     {82, 82, Rows::Prefix, kDirty},
        {83, 84, Rows::Pairs, kDirty},    {85, 86, Rows::Pairs, kWrong},     {87, 92, Rows::Pairs, kDirty},
        {93, 94, Rows::Pairs, kWrong},    {95, 98, Rows::Pairs, kGreeting},  {99, 112, Rows::Pairs, kPolishGreeting},
    };
    int next = 0;
    for (const RowRange& range : ranges) {
        ASSERT_EQ(range.first, next);
        for (int i = range.first; i <= range.last; ++i) {
            MatchMode mode = range.rows == Rows::Prefix ? MatchMode::Prefix
                             : range.rows == Rows::Pairs && (i - range.first) % 2 == 1 ? MatchMode::FirstWord
                                                                                        : MatchMode::WholeLine;
            EXPECT_EQ(KeywordTable[i].mode, mode) << "row " << i;
            EXPECT_EQ(textString(KeywordTable[i].reply), range.reply) << "row " << i;
        }
        next = range.last + 1;
    }
    EXPECT_EQ(next, kKeywordRuleCount);
}

// Words that come in several byte forms: each form at its row, in its order.
TEST(KeywordTable, PolishLettersComeInEveryFormInOrder) {
    const std::vector<std::string> acuteO = {"O", "\xA2", "\xA3", "\xF3", "\xD3", "\xE0"};
    const std::vector<std::string> acuteSC = {"SC", "\x8C\xC6", "\x9C\xE6", "\x9E\x8D", "\x98\x95", "\x98\x86", "\x97\x8F"};
    struct Group {
        int firstRow, step;
        std::string head, tail;
        const std::vector<std::string>& forms;
    };
    const Group groups[] = {
        {6, 1, "VOMELIUS S", "WTEK", acuteO},
        {12, 1, "VOMEL S", "WTEK", acuteO},
        {65, 2, "G", "WNO", acuteO},
        {99, 2, "CZE", "", acuteSC},
    };
    for (const Group& group : groups)
        for (size_t k = 0; k < group.forms.size(); ++k) {
            int row = group.firstRow + group.step * static_cast<int>(k);
            EXPECT_EQ(textString(KeywordTable[row].pattern), group.head + group.forms[k] + group.tail) << "row " << row;
        }
}

// Rows 23 to 40: four handles and four surnames of one word, ten full names.
// Two given names, each in a short and a full form, go with two surnames each
// in both forms; of the other two, one has the author's surname.
TEST(KeywordTable, FriendRowsFollowTheirBuild) {
    std::vector<std::string> oneWord;
    std::vector<std::pair<std::string, std::string>> fullNames;
    for (int i = 23; i <= 40; ++i) {
        const std::string name = textString(KeywordTable[i].pattern);
        const size_t space = name.find(' ');
        if (space == std::string::npos) {
            oneWord.push_back(name);
            continue;
        }
        EXPECT_EQ(name.find(' ', space + 1), std::string::npos) << name;
        fullNames.push_back({name.substr(0, space), name.substr(space + 1)});
    }
    ASSERT_EQ(oneWord.size(), 8u);
    ASSERT_EQ(fullNames.size(), 10u);
    std::set<std::string> surnames(oneWord.begin(), oneWord.end());
    std::map<std::string, std::set<std::string>> surnamesOfGiven;
    int withAuthorSurname = 0, others = 0;
    for (const auto& [given, surname] : fullNames) {
        if (surname == "SOWTEK") ++withAuthorSurname;
        if (oneWord.end() != std::find(oneWord.begin(), oneWord.end(), surname))
            surnamesOfGiven[given].insert(surname);
        else
            ++others;
    }
    EXPECT_EQ(withAuthorSurname, 1);
    EXPECT_EQ(others, 2);
    // Four given forms, each with two surnames, the forms of one name sharing them.
    ASSERT_EQ(surnamesOfGiven.size(), 4u);
    std::map<std::set<std::string>, int> formsOfSurnamePair;
    std::set<std::string> lone;
    for (const auto& [given, names] : surnamesOfGiven) {
        EXPECT_EQ(names.size(), 2u) << given;
        ++formsOfSurnamePair[names];
        lone.insert(names.begin(), names.end());
    }
    EXPECT_EQ(formsOfSurnamePair.size(), 2u);
    for (const auto& [names, forms] : formsOfSurnamePair) EXPECT_EQ(forms, 2);
    EXPECT_EQ(lone.size(), 4u) << "the four surnames that stand alone too";
}

// --- Typed lines and their answers ----------------------------------------------

struct TypedLine {
    std::string typed;
    const char* reply;  // kPoolLine: the pool's line stays
};

TEST(KeywordReplies, TypedLinesGetTheirAnswers) {
    const TypedLine cases[] = {
        {"", kEmpty},
        {" ", kPoolLine},
        // Greetings: alone or as the first word only.
        {"hi", kGreeting}, {"Hi", kGreeting}, {"HI", kGreeting}, {"hi there", kGreeting},
        {"hello   ", kGreeting}, {"Hello", kGreeting},
        {"hi,", kPoolLine}, {"hiya", kPoolLine}, {" hi", kPoolLine}, {"say hi", kPoolLine},
        // Only the first word counts.
        {"hi fuck", kGreeting}, {"fuck hi", kRude}, {"you ass", kPoolLine}, {"assorted", kPoolLine},
        {"son of a bitch", kRude}, {"son of a bitch you", kRude}, {"son of a bitch!", kPoolLine},
        {"ass", kRude}, {"Asshole", kRude}, {"cunt", kRude}, {"cock off", kRude}, {"motherfucker", kRude},
        {"shit happens", kRude},
        // Polish rude words, the stems with anything or nothing after them.
        {"jeba", kDirty}, {"jebany", kDirty}, {"pierdolony", kDirty}, {"PIERDOL", kDirty},
        {"jeba\x80\xFF", kDirty}, {"jeb", kPoolLine}, {" jebany", kPoolLine},
        {"pizda", kWrong}, {"huj", kWrong}, {"huj ci", kWrong}, {"kurwa", kDirty}, {"kurwa mac", kDirty},
        {"chuj", kDirty}, {"cipa", kDirty}, {"dupa", kDirty}, {"dupek", kDirty}, {"kutas", kDirty},
        {"pinda", kDirty}, {"skurwiel", kDirty}, {"skurwysyn", kDirty}, {"sukinsyn jeden", kDirty},
        {"gowno", kDirty}, {"g\xA2wno", kDirty}, {"G\xA3WNO", kDirty}, {"g\xF3wno", kDirty},
        {"G\xD3WNO", kDirty}, {"G\xE0WNO prawda", kDirty}, {"g\xA2wno prawda", kDirty},
        // The persona, by the whole line only.
        {"tovik", kPersona}, {"Tovik", kPersona}, {"TOVIK", kPersona}, {"tovik marlune", kPersona},
        {"Marlune", kPersona}, {"quib", kPersona}, {"tovander hessup marlune iii", kPersona},
        {"tovik!", kPoolLine}, {"tovik marlune ", kPoolLine}, {"tovik  marlune", kPoolLine},
        // The author and his friends.
        {"vomel", kAuthor}, {"Vomel Sowtek", kAuthor}, {"vomel s\xA2wtek", kAuthor}, {"VOMEL S\xA3WTEK", kAuthor},
        {"vomel s\xF3wtek", kAuthor}, {"VOMEL S\xD3WTEK", kAuthor}, {"Vomel S\xE0wtek", kAuthor},
        {"vomelius sowtek", kAuthor}, {"Vomelius S\xA2wtek", kAuthor}, {"VOMELIUS S\xE0WTEK", kAuthor},
        {"vomel sowtek is here", kPoolLine},
        {"komar", kFriend}, {"grawinek", kFriend}, {"Witold Grawinek", kFriend}, {"adela sowtek", kFriend},
        // The Polish greeting in every code page, alone or as the first word.
        {"czesc", kPolishGreeting}, {"Czesc wszystkim", kPolishGreeting},
        {"cze\x98\x86", kPolishGreeting}, {"cze\x98\x86 tovik", kPolishGreeting},    // CP852
        {"CZE\x97\x8F", kPolishGreeting},                                            // CP852 upper case
        {"CZE\x98\x95", kPolishGreeting}, {"CZE\x98\x95 PANIE", kPolishGreeting},    // Mazovia upper case
        {"cze\x9E\x8D", kPolishGreeting},                                            // Mazovia
        {"cze\x9C\xE6", kPolishGreeting}, {"CZE\x8C\xC6 tam", kPolishGreeting},      // CP1250
        {"CZE\x98\x8D", kPoolLine},  // upper-case S with lower-case c, Mazovia
        // The end word has no rule of its own.
        {"bye", kPoolLine}, {"Bye", kPoolLine}, {"BYE", kPoolLine},
    };
    const std::string poolLine = "A pool line.";
    for (const TypedLine& c : cases) {
        Text255 line = textOf(c.typed);
        Text255 reply = textOf(poolLine);
        normaliseInputLine(line);
        applyKeywordRules(line, reply);
        EXPECT_EQ(textString(reply), c.reply ? c.reply : poolLine) << "typed \"" << c.typed << "\"";
    }
}

// The program tests the packed entries; the rows are the table as it is
// specified. Lines made from every pattern (whole, cut short, lengthened) get
// the same answer from both.
TEST(KeywordReplies, PackedEntriesAnswerAsTheRows) {
    const std::string poolLine = "A pool line.";
    for (const KeywordRule& row : KeywordTable) {
        const std::string pattern = textString(row.pattern);
        for (const std::string& typed : {pattern, pattern + "X", pattern + " X", pattern.substr(0, pattern.size() / 2)}) {
            const Text255 line = textOf(typed);
            std::string expected = poolLine;
            for (const KeywordRule& other : KeywordTable)
                if (ruleMatches(other, line)) expected = textString(other.reply);
            Text255 reply = textOf(poolLine);
            applyKeywordRules(line, reply);
            EXPECT_EQ(textString(reply), expected) << "line \"" << typed << "\"";
        }
    }
}

}  // namespace
}  // namespace replies
