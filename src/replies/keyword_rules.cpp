// The keyword rules: the table of fixed answers, and the normalisation that
// every typed line goes through before the rules see it.
//
// The table is written as entries, each giving one or two rows; the rules run
// on the entries packed into one byte string (kPackedRules), and the rows stay
// for the table's tests. To add a rule, add an entry where its row belongs and
// raise kKeywordRuleCount; the table tests then check that no typed line
// matches two rows. Patterns are upper
// case, since they are compared with the normalised line. Bytes from 0x80 on
// are the Polish letters of three code pages, which normalisation leaves as
// typed, so each letter comes in every byte form that can reach the rules:
//   o with acute    0xA2 (CP852 and Mazovia), 0xF3 (CP1250)
//   O with acute    0xA3 (Mazovia), 0xD3 (CP1250), 0xE0 (CP852)
//   s, c acute      0x9C 0xE6 (CP1250), 0x9E 0x8D (Mazovia), 0x98 0x86 (CP852)
//   S, C acute      0x8C 0xC6 (CP1250), 0x98 0x95 (Mazovia), 0x97 0x8F (CP852)
#include "replies/keyword_rules.h"

#include "replies/packed_texts.h"

namespace replies {

namespace {

constexpr TextRef kEmptyLineReply = text::ref("Hey, why don't you say something?");
constexpr TextRef kAuthorReply = text::ref("Vomel is a great guy!");
constexpr TextRef kPersonaReply = text::ref("Hey, that's me!");
constexpr TextRef kFriendReply = text::ref("Hi! You're Vomel S\xA2wtek's friend!");
constexpr TextRef kRudeWordReply = text::ref("I don't like such words! Stop it!");
constexpr TextRef kDirtyWordReply = text::ref("Was it a dirty word? If yes, stop it!");
constexpr TextRef kWrongWordReply = text::ref("I don't speak Polish, but it's wrong!");
constexpr TextRef kGreetingReply = text::ref("And hello to you!");
constexpr TextRef kPolishGreetingReply = text::ref("Does it mean \"hi\" in Polish? Hello!");

enum class EntryKind : uint8_t {
    Line,  // one WholeLine row
    Word,  // a WholeLine row, then a FirstWord row
    Stem,  // one Prefix row
};

// A Word entry's text is written with the space after the word that its
// FirstWord row needs; its WholeLine row is the same text without the space.
struct Entry {
    TextRef text;
    EntryKind kind;
    TextRef reply;
};

constexpr Entry line(TextRef text, TextRef reply) { return {text, EntryKind::Line, reply}; }
constexpr Entry word(TextRef text, TextRef reply) { return {text, EntryKind::Word, reply}; }
constexpr Entry stem(TextRef text, TextRef reply) { return {text, EntryKind::Stem, reply}; }

using text::ref;

constexpr Entry kEntries[] = {
    line(ref(""), kEmptyLineReply),
    // The author's handles, his full name and his short name.
    line(ref("VOMEL"), kAuthorReply),
    line(ref("VOMS"), kAuthorReply),
    line(ref("SOWA"), kAuthorReply),
    line(ref("VSOWTEK"), kAuthorReply),
    line(ref("VOMELIX"), kAuthorReply),
    line(ref("VOMELIUS SOWTEK"), kAuthorReply),
    line(ref("VOMELIUS S\xA2WTEK"), kAuthorReply),
    line(ref("VOMELIUS S\xA3WTEK"), kAuthorReply),
    line(ref("VOMELIUS S\xF3WTEK"), kAuthorReply),
    line(ref("VOMELIUS S\xD3WTEK"), kAuthorReply),
    line(ref("VOMELIUS S\xE0WTEK"), kAuthorReply),
    line(ref("VOMEL SOWTEK"), kAuthorReply),
    line(ref("VOMEL S\xA2WTEK"), kAuthorReply),
    line(ref("VOMEL S\xA3WTEK"), kAuthorReply),
    line(ref("VOMEL S\xF3WTEK"), kAuthorReply),
    line(ref("VOMEL S\xD3WTEK"), kAuthorReply),
    line(ref("VOMEL S\xE0WTEK"), kAuthorReply),
    // The persona.
    line(ref("TOVIK"), kPersonaReply),
    line(ref("TOVIK MARLUNE"), kPersonaReply),
    line(ref("MARLUNE"), kPersonaReply),
    line(ref("TOVANDER HESSUP MARLUNE III"), kPersonaReply),
    line(ref("QUIB"), kPersonaReply),
    // The author's friends: four handles, four surnames, and their full names.
    line(ref("KOMAR"), kFriendReply),
    line(ref("PIKSEL"), kFriendReply),
    line(ref("NIBBLER"), kFriendReply),
    line(ref("ZYGZAK"), kFriendReply),
    line(ref("GRAWINEK"), kFriendReply),
    line(ref("BRZESTEL"), kFriendReply),
    line(ref("KOWADLIK"), kFriendReply),
    line(ref("MURANIEC"), kFriendReply),
    line(ref("WITEK GRAWINEK"), kFriendReply),
    line(ref("WITOLD GRAWINEK"), kFriendReply),
    line(ref("WITEK BRZESTEL"), kFriendReply),
    line(ref("WITOLD BRZESTEL"), kFriendReply),
    line(ref("MIREK KOWADLIK"), kFriendReply),
    line(ref("MIROSLAW KOWADLIK"), kFriendReply),
    line(ref("MIREK MURANIEC"), kFriendReply),
    line(ref("MIROSLAW MURANIEC"), kFriendReply),
    line(ref("ADELA SOWTEK"), kFriendReply),
    line(ref("KAZIK DROBNIAK"), kFriendReply),
    // Rude words in English.
    word(ref("ASS "), kRudeWordReply),
    word(ref("ASSHOLE "), kRudeWordReply),
    word(ref("CUNT "), kRudeWordReply),
    word(ref("COCK "), kRudeWordReply),
    word(ref("FUCK "), kRudeWordReply),
    word(ref("MOTHERFUCKER "), kRudeWordReply),
    word(ref("SHIT "), kRudeWordReply),
    word(ref("SON OF A BITCH "), kRudeWordReply),
    // Rude words in Polish.
    word(ref("CHUJ "), kDirtyWordReply),
    word(ref("CIPA "), kDirtyWordReply),
    word(ref("DUPA "), kDirtyWordReply),
    word(ref("DUPEK "), kDirtyWordReply),
    word(ref("GOWNO "), kDirtyWordReply),
    word(ref("G\xA2WNO "), kDirtyWordReply),
    word(ref("G\xA3WNO "), kDirtyWordReply),
    word(ref("G\xF3WNO "), kDirtyWordReply),
    word(ref("G\xD3WNO "), kDirtyWordReply),
    word(ref("G\xE0WNO "), kDirtyWordReply),
    stem(ref("JEBA"), kDirtyWordReply),
    word(ref("KURWA "), kDirtyWordReply),
    word(ref("KUTAS "), kDirtyWordReply),
    stem(ref("PIERDOL"), kDirtyWordReply),
    word(ref("PINDA "), kDirtyWordReply),
    word(ref("PIZDA "), kWrongWordReply),
    word(ref("SKURWIEL "), kDirtyWordReply),
    word(ref("SKURWYSYN "), kDirtyWordReply),
    word(ref("SUKINSYN "), kDirtyWordReply),
    word(ref("HUJ "), kWrongWordReply),
    // Greetings in English and in Polish.
    word(ref("HI "), kGreetingReply),
    word(ref("HELLO "), kGreetingReply),
    word(ref("CZESC "), kPolishGreetingReply),
    word(ref("CZE\x8C\xC6 "), kPolishGreetingReply),
    word(ref("CZE\x9C\xE6 "), kPolishGreetingReply),
    word(ref("CZE\x9E\x8D "), kPolishGreetingReply),
    word(ref("CZE\x98\x95 "), kPolishGreetingReply),
    word(ref("CZE\x98\x86 "), kPolishGreetingReply),
    word(ref("CZE\x97\x8F "), kPolishGreetingReply),
};

constexpr uint16_t rowCount() {
    uint16_t rows = 0;
    for (const Entry& entry : kEntries) rows += (entry.kind == EntryKind::Word) ? 2 : 1;
    return rows;
}
static_assert(rowCount() == kKeywordRuleCount, "the entries give kKeywordRuleCount rows");

constexpr bool wordsEndInSpace() {
    for (const Entry& entry : kEntries)
        if (entry.kind == EntryKind::Word && (entry.text.length < 2 || entry.text.at(entry.text.length - 1) != ' '))
            return false;
    return true;
}
static_assert(wordsEndInSpace(), "a Word entry is written with the space after the word");

struct Rows {
    KeywordRule rows[kKeywordRuleCount];
};

constexpr Rows buildRows() {
    Rows table{};
    uint8_t next = 0;
    for (const Entry& entry : kEntries) {
        switch (entry.kind) {
        case EntryKind::Line:
            table.rows[next++] = {entry.text, MatchMode::WholeLine, entry.reply};
            break;
        case EntryKind::Word:
            table.rows[next++] = {TextRef{entry.text.chars, static_cast<uint8_t>(entry.text.length - 1)},
                                  MatchMode::WholeLine, entry.reply};
            table.rows[next++] = {entry.text, MatchMode::FirstWord, entry.reply};
            break;
        case EntryKind::Stem:
            table.rows[next++] = {entry.text, MatchMode::Prefix, entry.reply};
            break;
        }
    }
    return table;
}

constexpr Rows kRows = buildRows();

// The rules as the program carries them. The rows above cost far more in
// 16-bit code, besides their texts; here each entry is two bytes and its
// pattern, end to end in one string: the pattern's length, its kind and reply
// (kind << 4 | reply), then the pattern's bytes. A Word entry stands for both
// of its rows, which give the same reply and never both match one line. The
// reply is its number here, and the replies are packed with the program's other
// texts in the order they are written above, which is this order.
constexpr TextRef kReplies[] = {
    kEmptyLineReply, kAuthorReply,    kPersonaReply,   kFriendReply,         kRudeWordReply,
    kDirtyWordReply, kWrongWordReply, kGreetingReply,  kPolishGreetingReply,
};

constexpr bool sameText(TextRef a, TextRef b) {
    if (a.length != b.length) return false;
    for (uint8_t i = 0; i < a.length; ++i)
        if (a.at(i) != b.at(i)) return false;
    return true;
}

constexpr uint8_t replyNumber(TextRef reply) {
    for (uint8_t i = 0; i < sizeof kReplies / sizeof kReplies[0]; ++i)
        if (sameText(kReplies[i], reply)) return i;
    return 0xFF;
}

// An entry written once for each form of O with acute that can reach the rules
// (plain O, and the three code pages' ó and Ó: the first of kFormsOfO, then
// the others), the same but for that one letter, is carried once: the entry
// with plain O, with kAnyO in its place, which matches any of the forms.
constexpr uint8_t kFormsOfO[] = {'O', 0xA2, 0xA3, 0xF3, 0xD3, 0xE0};
constexpr uint8_t kAnyO = 0x01;
constexpr uint8_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
constexpr uint8_t kNowhere = 0xFF;

// Whether b is a but for the letter at `at`, which is `form` in b.
constexpr bool sameEntryBut(const Entry& a, const Entry& b, uint8_t at, uint8_t form) {
    if (a.kind != b.kind || !sameText(a.reply, b.reply) || a.text.length != b.text.length || b.text.at(at) != form)
        return false;
    for (uint8_t i = 0; i < a.text.length; ++i)
        if (i != at && a.text.at(i) != b.text.at(i)) return false;
    return true;
}

constexpr bool hasEntryBut(const Entry& a, uint8_t at, uint8_t form) {
    for (const Entry& b : kEntries)
        if (sameEntryBut(a, b, at, form)) return true;
    return false;
}

// Where each entry stands for every form of O (the plain O of its text whose
// other forms are all entries of their own), or kNowhere.
struct FormsOfO {
    uint8_t at[kEntryCount];
};

constexpr FormsOfO findFormsOfO() {
    FormsOfO found{};
    for (uint8_t e = 0; e < kEntryCount; ++e) {
        found.at[e] = kNowhere;
        const Entry& entry = kEntries[e];
        for (uint8_t at = 0; at < entry.text.length && found.at[e] == kNowhere; ++at) {
            bool every = entry.text.at(at) == 'O';
            for (uint8_t f = 1; every && f < sizeof kFormsOfO; ++f) every = hasEntryBut(entry, at, kFormsOfO[f]);
            if (every) found.at[e] = at;
        }
    }
    return found;
}

constexpr FormsOfO kFormsOfOAt = findFormsOfO();

// Whether another entry stands for this one.
constexpr bool standsForAnother(uint8_t e) {
    for (uint8_t other = 0; other < kEntryCount; ++other) {
        const uint8_t at = kFormsOfOAt.at[other];
        const Entry& entry = kEntries[e];
        if (other != e && at < entry.text.length && entry.text.at(at) != 'O' &&
            sameEntryBut(kEntries[other], entry, at, entry.text.at(at)))
            return true;
    }
    return false;
}

constexpr uint16_t packedBytes() {
    uint16_t total = 0;
    for (uint8_t e = 0; e < kEntryCount; ++e)
        if (!standsForAnother(e)) total = static_cast<uint16_t>(total + 2 + kEntries[e].text.length);
    return total;
}

constexpr uint8_t packedEntries() {
    uint8_t count = 0;
    for (uint8_t e = 0; e < kEntryCount; ++e) count = static_cast<uint8_t>(count + !standsForAnother(e));
    return count;
}

struct PackedRules {
    uint8_t bytes[packedBytes()];
};

constexpr PackedRules packRules() {
    PackedRules packed{};
    uint16_t at = 0;
    for (uint8_t e = 0; e < kEntryCount; ++e) {
        if (standsForAnother(e)) continue;
        const Entry& entry = kEntries[e];
        packed.bytes[at++] = entry.text.length;
        packed.bytes[at++] = static_cast<uint8_t>(static_cast<uint8_t>(entry.kind) << 4 | replyNumber(entry.reply));
        for (uint8_t i = 0; i < entry.text.length; ++i)
            packed.bytes[at++] = i == kFormsOfOAt.at[e] ? kAnyO : entry.text.at(i);
    }
    return packed;
}

constexpr bool everyReplyNumbered() {
    for (const Entry& entry : kEntries)
        if (replyNumber(entry.reply) == 0xFF) return false;
    return true;
}
static_assert(everyReplyNumbered(), "every entry's reply stands in kReplies");

constexpr PackedRules kPackedRules = packRules();
constexpr uint8_t kPackedEntryCount = packedEntries();

// A typed character against a packed pattern's.
bool sameCharacter(uint8_t typed, uint8_t pattern) {
    if (pattern != kAnyO) return typed == pattern;
    for (uint8_t form : kFormsOfO)
        if (typed == form) return true;
    return false;
}

// The line against a packed pattern: the whole line, or its start.
bool patternMatches(const Text255& line, const uint8_t* pattern, uint8_t length, bool wholeLine) {
    if (wholeLine ? line.length != length : line.length < length) return false;
    for (uint8_t i = 0; i < length; ++i)
        if (!sameCharacter(line.chars[i], pattern[i])) return false;
    return true;
}

}  // namespace

const KeywordRule (&KeywordTable)[kKeywordRuleCount] = kRows.rows;

void normaliseInputLine(Text255& InputLine) {
    for (uint8_t i = 0; i < InputLine.length; ++i)
        if (InputLine.chars[i] >= 'a' && InputLine.chars[i] <= 'z') InputLine.chars[i] -= 0x20;
}

bool ruleMatches(const KeywordRule& rule, const Text255& InputLine) {
    // A FirstWord pattern carries its space, so it compares as a prefix too.
    if (rule.mode == MatchMode::WholeLine) return text::equals(InputLine, rule.pattern);
    return text::startsWith(InputLine, rule.pattern);
}

void applyKeywordRules(const Text255& InputLine, Text255& CurrentReply) {
    const uint8_t* entry = kPackedRules.bytes;
    for (uint8_t e = 0; e < kPackedEntryCount; ++e) {
        const uint8_t* pattern = entry + 2;
        const uint8_t length = entry[0];
        const auto kind = static_cast<EntryKind>(entry[1] >> 4);
        bool match;
        if (kind == EntryKind::Line)
            match = patternMatches(InputLine, pattern, length, true);
        else if (kind == EntryKind::Stem)
            match = patternMatches(InputLine, pattern, length, false);
        else  // the WholeLine row without the space, then the FirstWord row with it
            match = patternMatches(InputLine, pattern, static_cast<uint8_t>(length - 1), true) ||
                    patternMatches(InputLine, pattern, length, false);
        if (match) texts::unpack(static_cast<uint8_t>(texts::kFirstKeywordReply + (entry[1] & 0x0F)), CurrentReply);
        entry += 2 + length;
    }
}

}  // namespace replies
