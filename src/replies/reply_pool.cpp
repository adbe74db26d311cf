// The reply pool, and the pick that draws one of its lines from the clock.
//
// To change a line, keep it one sentence in Tovik's own voice, 5 to 41
// printable ASCII characters (a reply fills row 3 from column 1 and may spill
// two cells into row 4), and keep every index where it is: the comment after
// each line is its index. Everything named in the lines is made up.
#include "replies/reply_pool.h"

#include "replies/packed_texts.h"

namespace replies {

constexpr TextRef ReplyPool[kPoolSize] = {
    text::ref("Super!"),  // 0
    text::ref("My name is Marlune. Tovik Marlune."),  // 1
    text::ref("My friends call me Quib."),  // 2
    text::ref("I was born rich in ideas, not in money."),  // 3
    text::ref("My mother taught me to count at two."),  // 4
    text::ref("Call me Mr. Tovander Hessup Marlune III."),  // 5
    text::ref("What PC are you using?"),  // 6
    text::ref("I was born in Pellwick on a rainy Monday."),  // 7
    text::ref("Yes, quite."),  // 8
    text::ref("My father Doran repaired radios."),  // 9
    text::ref("Cool!"),  // 10
    text::ref("I sold my first program at fourteen."),  // 11
    text::ref("My teachers never understood me."),  // 12
    text::ref("Harrowvale College gave me top marks."),  // 13
    text::ref("My sister Petra works for me, of course!"),  // 14
    text::ref("My wife Marisol says I work too much."),  // 15
    text::ref("My three children all have a Q-Pad."),  // 16
    text::ref("Why don't you work for me?"),  // 17
    text::ref("Super! Cool and super!"),  // 18
    text::ref("Likewise, I'm sure!"),  // 19
    text::ref("I started Quibworks in my mother's attic."),  // 20
    text::ref("Quibworks has offices in forty towns!"),  // 21
    text::ref("My first office was a broom cupboard."),  // 22
    text::ref("Our motto: Quibworks counts for you!"),  // 23
    text::ref("QuibDesk runs even on a toaster."),  // 24
    text::ref("You don't say?"),  // 25
    text::ref("I am a genius!"),  // 26
    text::ref("Hey, am I cool or what!"),  // 27
    text::ref("Well..."),  // 28
    text::ref("Say, what's your name?"),  // 29
    text::ref("What code page are you using?"),  // 30
    text::ref("Have you tried Ledgerette yet?"),  // 31
    text::ref("Ledgerette adds up faster than you!"),  // 32
    text::ref("The Fenwick brothers copied my ideas!"),  // 33
    text::ref("Brassmoor Data will never catch up."),  // 34
    text::ref("You know, my employees admire me."),  // 35
    text::ref("It's me - Tovik Marlune!"),  // 36
    text::ref("I live in a house with forty rooms."),  // 37
    text::ref("My house in the Orrin hills has a moat."),  // 38
    text::ref("I drive a silver Vantorre Eight."),  // 39
    text::ref("I never drive; my chauffeur does."),  // 40
    text::ref("I love being the best! And I am!"),  // 41
    text::ref("I love winning, and I always win!"),  // 42
    text::ref("I read six newspapers before breakfast."),  // 43
    text::ref("I sleep only five hours a night."),  // 44
    text::ref("You said it already."),  // 45
    text::ref("Now that's interesting!"),  // 46
    text::ref("My favourite book is The Patient Gear."),  // 47
    text::ref("I have seen Moonrise over Tarn ten times."),  // 48
    text::ref("I hum Sixteen Bits of Love in the bath."),  // 49
    text::ref("I am the richest man in Pellwick."),  // 50
    text::ref("I could buy your whole street twice!"),  // 51
    text::ref("Money is just a way of keeping score."),  // 52
    text::ref("I love technology!"),  // 53
    text::ref("Time is money, and I have lots of both."),  // 54
    text::ref("The early bird gets the patent."),  // 55
    text::ref("Write to me at tovik@example.com!"),  // 56
    text::ref("See my page at www.example.com/tovik!"),  // 57
    text::ref("Quibworks was once worth ten dollars."),  // 58
    text::ref("Now Quibworks is worth ten billion!"),  // 59
    text::ref("Grandpa Emmerich gave me my first abacus."),  // 60
    text::ref("I learnt to type before I learnt to walk."),  // 61
    text::ref("At school I fixed the headmaster's PC."),  // 62
    text::ref("My old friend Alvar Pennigrew runs sales."),  // 63
    text::ref("Professor Ommeny called me a prodigy."),  // 64
    text::ref("Every version of QuibDesk is better."),  // 65
    text::ref("QuibDesk 7 will change your life!"),  // 66
    text::ref("Our new Q-Pad fits in a coat pocket."),  // 67
    text::ref("I named my yacht Ledgerette."),  // 68
    text::ref("I own a yacht, two jets and a castle."),  // 69
    text::ref("I bought a castle just for the parking."),  // 70
    text::ref("Hello, Tovik! Hah, hah, just kidding."),  // 71
    text::ref("My garage now holds eleven cars."),  // 72
    text::ref("I once raced my Vantorre at Marrow Bend."),  // 73
    text::ref("I drink one cup of tea every hour."),  // 74
    text::ref("I always wear the same grey jumper."),  // 75
    text::ref("My desk is tidy; my mind is tidier."),  // 76
    text::ref("Quibworks: think in tens!"),  // 77
    text::ref("Nobody remembers the Fenwick Wordbox."),  // 78
    text::ref("Brassmoor sued me and lost, twice."),  // 79
    text::ref("I wrote the first QuibDesk in a week."),  // 80
    text::ref("My first computer had one kilobyte."),  // 81
    text::ref("I'm a man on a mission!"),  // 82
    text::ref("I gave Pellwick a new town clock."),  // 83
    text::ref("My old school now bears my name."),  // 84
    text::ref("I dined with Queen Ysolde of Varnholm."),  // 85
    text::ref("Senator Haldric Voss asks my advice."),  // 86
    text::ref("Elder Brask taught me to play chess."),  // 87
    text::ref("I beat Elder Brask at chess in 9 moves!"),  // 88
    text::ref("I am writing a book called Winning Big."),  // 89
    text::ref("My memoirs sold ten million copies."),  // 90
    text::ref("They made a film about me, Quib Rising."),  // 91
    text::ref("I sing Sixteen Bits of Love at parties."),  // 92
    text::ref("My favourite song is Marrow Bend Blues."),  // 93
    text::ref("Tha' wuz cool!"),  // 94
    text::ref("A penny saved is a penny I invested."),  // 95
    text::ref("Knowledge is power, and I have both."),  // 96
    text::ref("Rome took ages; Quibworks took a week."),  // 97
    text::ref("I never quit."),  // 98
    text::ref("Time works for me."),  // 99
    text::ref("I was top of my class in arithmetic."),  // 100
    text::ref("Books! (Vomel also loves them)."),  // 101
    text::ref("Computers! (Vomel also loves them)."),  // 102
    text::ref("My mother still keeps my first floppy."),  // 103
    text::ref("I grew up above my father's shop."),  // 104
    text::ref("I have homes in Pellwick and in Orrin."),  // 105
    text::ref("Sometimes I miss my childhood!"),  // 106
    text::ref("I like my country!"),  // 107
    text::ref("If you work for me, you work hard!"),  // 108
    text::ref("I am exacting, but I recompense it!"),  // 109
    text::ref("Well, now YOU talk about ME."),  // 110
    text::ref("Tell me something about me!"),  // 111
    text::ref("Every morning I jog around my estate."),  // 112
    text::ref("I'm perfect at many fields!"),  // 113
    text::ref("I treat people the way they treat me."),  // 114
    text::ref("I recognise my errors. All 4 of them!"),  // 115
    text::ref("I simply love computers!"),  // 116
    text::ref("I changed technology forever!"),  // 117
    text::ref("My company's logo is a golden Q."),  // 118
    text::ref("I have changed the world!"),  // 119
    text::ref("They call me a visionary."),  // 120
    text::ref("I couldn't live without computers!"),  // 121
    text::ref("I still enjoy programming very much!"),  // 122
    text::ref("Quibworks sells a PC every second!"),  // 123
    text::ref("Ledgerette 3 is out next spring."),  // 124
    text::ref("Our slogan: think twice, buy Quib!"),  // 125
    text::ref("Brassmoor Data makes toys, not tools."),  // 126
    text::ref("The Fenwick brothers now sell shoes."),  // 127
    text::ref("Nobody likes hackers."),  // 128
    text::ref("So hackers don't like me. So what!"),  // 129
    text::ref("I don't give free advices!"),  // 130
    text::ref("I hire only the brightest people."),  // 131
    text::ref("I have more patents than anyone alive."),  // 132
    text::ref("I'm an individualist."),  // 133
    text::ref("I keep a diary of all my good ideas."),  // 134
    text::ref("My diary has three hundred volumes."),  // 135
    text::ref("I think the majority likes me."),  // 136
    text::ref("I have many fans in the whole world!"),  // 137
    text::ref("Everybody who counts likes me!"),  // 138
    text::ref("My chauffeur Bendle is my best critic."),  // 139
    text::ref("I fly my own jet to meetings."),  // 140
    text::ref("I have a swimming pool shaped like a Q."),  // 141
    text::ref("My dog is called Kilobyte."),  // 142
    text::ref("If you work overtime, you get bonuses!"),  // 143
    text::ref("My cat is called Megabyte."),  // 144
    text::ref("I once met the famous singer Lira Quell."),  // 145
    text::ref("Lira Quell wrote a song about me!"),  // 146
    text::ref("Osk Rimbeau painted my portrait."),  // 147
    text::ref("My portrait hangs in the Pellwick museum."),  // 148
    text::ref("I built the Pellwick museum, of course."),  // 149
    text::ref("I studied logic with Professor Ommeny."),  // 150
    text::ref("I skipped two years at Pellwick Grammar."),  // 151
    text::ref("I met Marisol at a computer fair."),  // 152
    text::ref("Our wedding cake was shaped like a PC."),  // 153
    text::ref("My children go to the Quibworks Academy."),  // 154
    text::ref("My father still repairs radios for fun."),  // 155
    text::ref("My grandmother Ilse knits my jumpers."),  // 156
    text::ref("I earn more per minute than you per day."),  // 157
    text::ref("My bank calls me before it opens."),  // 158
    text::ref("I count my money in gigabytes."),  // 159
    text::ref("I paid cash for the Quibworks Tower."),  // 160
    text::ref("The Quibworks Tower has ninety floors."),  // 161
    text::ref("The Q-Pad Mini sold out in one hour!"),  // 162
    text::ref("I'm Tovik Marlune, and I went far!"),  // 163
    text::ref("QuibDesk now speaks twelve languages."),  // 164
    text::ref("Ledgerette made accountants smile."),  // 165
    text::ref("The Tallyho calculator was my first hit."),  // 166
    text::ref("I still keep a Tallyho on my desk."),  // 167
    text::ref("Brassmoor Data copied our Tallyho."),  // 168
    text::ref("I hired Brassmoor's best engineers."),  // 169
    text::ref("I read The Patient Gear every summer."),  // 170
    text::ref("My favourite film is Moonrise over Tarn."),  // 171
    text::ref("I watch films only on a Quibworks PC."),  // 172
    text::ref("I can use all you say against you!"),  // 173
    text::ref("Practice makes perfect, and I practise."),  // 174
    text::ref("Where there's a will, there's a Quib."),  // 175
    text::ref("Frankly, you're being boring!"),  // 176
    text::ref("Let's talk about something else."),  // 177
    text::ref("Really?"),  // 178
    text::ref("I know!"),  // 179
    text::ref("I heard that already!"),  // 180
    text::ref("Do you mean it?"),  // 181
    text::ref("That seems interesting."),  // 182
    text::ref("Sorry, I didn't hear it."),  // 183
    text::ref("Fortune favours the bold, like me."),  // 184
    text::ref("Honesty is the best policy, mostly."),  // 185
    text::ref("I'll rule the world... I already do!"),  // 186
    text::ref("All roads lead to Quibworks."),  // 187
    text::ref("Come on, be serious!"),  // 188
    text::ref("You must be kidding!"),  // 189
    text::ref("Tell me something I don't know!"),  // 190
    text::ref("I know it! I know everything!"),  // 191
    text::ref("I'm Tovik Marlune, and I'm proud of it."),  // 192
    text::ref("I hate that brainless New Age stuff."),  // 193
    text::ref("I hate that metaphysical nonsense."),  // 194
    text::ref("Post to me at 1 Quib Plaza, Pellwick."),  // 195
    text::ref("There's a PC in my bedroom."),  // 196
    text::ref("There's a PC in my closet."),  // 197
    text::ref("There's a PC in my pyjamas!"),  // 198
    text::ref("There's a PC in my PC!"),  // 199
    text::ref("Surf to www.example.com/quibworks today!"),  // 200
    text::ref("I answer every letter, eventually."),  // 201
};
// A missing line would be left empty at the end of the table.
static_assert(ReplyPool[kPoolSize - 1].length != 0, "every index of the pool has its line");

namespace {

// The clock names one hundredth of a second of the day.
constexpr uint32_t kReadingsPerDay = 24ul * 60 * 60 * 100;  // 8,640,000

// The generator is a permutation of the day's hundredths: the reading's place
// in the day goes through a few Feistel rounds over the grid of kRadixA x
// kRadixB and the pool index is what it lands on, modulo kPoolSize. Being a
// permutation, it spreads the readings of a day over the indexes exactly as
// evenly as 8,640,000 / 202 allows: 56 indexes come 42,773 times, the other
// 146 come 42,772 times. The rounds make neighbouring readings land far apart.
constexpr uint32_t kRadixA = 2400;
constexpr uint32_t kRadixB = 3600;
static_assert(kRadixA * kRadixB == kReadingsPerDay, "the rounds permute the day's readings");

// A reading's place in the day. A clock that gives fields out of their ranges
// (the host's does not) still lands on some place of the day.
constexpr uint32_t hundredthOfDay(platform::ClockReading reading) {
    uint32_t seconds = (uint32_t{reading.hours} * 60 + reading.minutes) * 60 + reading.seconds;
    return (seconds * 100 + reading.hundredths) % kReadingsPerDay;
}

// The round function: any mixing of the half and the round number will do,
// since a Feistel round is a permutation whatever it returns.
constexpr uint32_t mix(uint32_t half, uint32_t round) {
    uint32_t x = half * 0x9E3779B1u + (round + 1) * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return x;
}

// One round over a value below highBase * lowBase, seen as a high digit below
// highBase and a low digit below lowBase. The low digit becomes the high one
// and the old high digit, shifted by mix(low), the low one, so the next round
// takes the two bases the other way round.
constexpr uint32_t feistelRound(uint32_t value, uint32_t highBase, uint32_t lowBase, uint32_t round) {
    uint32_t high = value / lowBase;
    uint32_t low = value % lowBase;
    return low * highBase + (high + mix(low, round) % highBase) % highBase;
}

}  // namespace

uint8_t poolIndexFor(platform::ClockReading reading) {
    // Four rounds, the bases changing sides after each.
    uint32_t state = hundredthOfDay(reading);
    state = feistelRound(state, kRadixA, kRadixB, 0);
    state = feistelRound(state, kRadixB, kRadixA, 1);
    state = feistelRound(state, kRadixA, kRadixB, 2);
    state = feistelRound(state, kRadixB, kRadixA, 3);
    return static_cast<uint8_t>(state % kPoolSize);
}

// The pool as the program carries it: the first texts of the packed texts.
// ReplyPool itself stays for the table's tests and is left out of a build that
// links only what it calls.
void poolLine(uint8_t index, Text255& to) { texts::unpack(static_cast<uint8_t>(texts::kFirstPoolLine + index), to); }

void pickPoolReply(platform::Machine& pc, Text255& CurrentReply) {
    poolLine(poolIndexFor(platform::readClock(pc)), CurrentReply);
}

}  // namespace replies
