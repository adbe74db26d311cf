// The fixed texts of the text screens and of the conversation. Bytes 0xAF and
// 0xAE are the frame marks » and «, 0xA2 is ó (the same in code pages 437 and
// 852). Every line is shorter than 80 characters, so it takes one row.
#pragma once

#include "platform/text255.h"

namespace app {

inline constexpr TextRef kTitleLine = text::ref("    \xAF\xAF\xAF The Chatterlode ][! \xAE\xAE\xAE");
// A hex escape takes in every hex digit that follows it. The w ends \xA2 here; a letter from a to
// f in its place would need the literal split in two.
inline constexpr TextRef kCreditLine =
    text::ref(" \xAF\xAF\xAF A conversation toy by Vomel S\xA2wtek and the Chatterlode team \xAE\xAE\xAE");
inline constexpr TextRef kWelcomeLine = text::ref("Welcome to the Chatterlode ][!");
// The processor name goes between the two parts, which take 36 and 5 characters, so a name of up
// to 38 keeps the line below 80. With "80486" it is 46 long.
inline constexpr TextRef kProcessorLineStart = text::ref("Tovik has noticed that you use a(n) ");
inline constexpr TextRef kProcessorLineEnd = text::ref(" CPU.");

// Rows have consecutive numbers in the packed copy, the first being texts::kRightsNotice, so their
// order matters and a changed text must change there too.
inline constexpr TextRef kRightsNotice[] = {
    text::ref("The Chatterlode ][ is copyright (C) 2026 Vomel S\xA2wtek and the Chatterlode"),
    text::ref("team. All rights are reserved in its name, its texts, its picture and in all"),
    text::ref("that relates to it. Tovik Marlune and his company are made up, like him."),
};

inline constexpr TextRef kTermsBlock[] = {
    text::ref("You may copy this program and give it away, whole and unchanged, but you may"),
    text::ref("not sell it. It comes as it is, without a warranty of any kind: you use it at"),
    text::ref("your own risk, and its authors are not liable for any loss or damage that"),
    text::ref("comes of using it or of not being able to use it. Tovik's opinions are his"),
    text::ref("own, and he would want you to know that he has a great many of them."),
    text::ref("The picture decoder is the Chatterlode team's own work, written from the"),
    text::ref("published GIF format; no one else's decoding code went into this program."),
};
static_assert(sizeof kRightsNotice / sizeof kRightsNotice[0] == 3, "the rights notice takes three rows");
// The title screen has these on rows 11-17 (0-based) with blank rows around them, so one more row
// would upset the layout.
static_assert(sizeof kTermsBlock / sizeof kTermsBlock[0] == 7, "the terms block takes seven rows");

inline constexpr TextRef kWebSiteLine = text::ref("Visit the Chatterlode on the web: http://www.example.org/chatterlode/");
inline constexpr TextRef kEmailLine = text::ref("Write to the author: vomel.sowtek@example.com");
// At 78 characters, this leaves room for just one more.
inline constexpr TextRef kSpacePrompt =
    text::ref("Now press space to start your conversation with Tovik. Tell him \"Bye\" to quit.");

inline constexpr TextRef kGoodbyeLine = text::ref("And a nice good bye to you too!");
// Both parts together take 73 characters, so a count of 999999 makes a line of 79, the longest
// that stays below 80.
inline constexpr TextRef kCountLineStart = text::ref("In the conversation with Tovik you used ");
inline constexpr TextRef kCountLineEnd = text::ref(" utterances, including the \"Bye\".");
// Replaces the count line for a count of 1 or less, negative values included.
inline constexpr TextRef kQuietLine = text::ref("You didn't talk very much in this conversation, did you?");

// Fatal messages.
inline constexpr TextRef kUpgradeCpuMessage = text::ref("Tovik says you should upgrade to an 80286!");
inline constexpr TextRef kUpgradeVgaMessage = text::ref("Tovik says you should upgrade to a VGA!");
inline constexpr TextRef kFileAccessMessage = text::ref("Tovik says there was a file access error!");
inline constexpr TextRef kProgramDamagedMessage = text::ref("Tovik says this program is damaged!");
// Also shown when opening the picture gives a result that has no message of its own.
inline constexpr TextRef kPictureDamagedMessage = text::ref("Tovik says his picture is damaged!");

// The conversation.
inline constexpr TextRef kGreeting = text::ref("Hi, I'm Tovik! Let's talk!");
// 67 spaces: from cell (1, row) they paint 39 cells of the row and 28 of the next.
inline constexpr TextRef kBlankingText =
    text::ref("                                                                   ");
// The length goes with the start at column 1: 39 cells to the row's end plus 28 make 67.
static_assert(kBlankingText.length == 67, "the blanking text is 67 spaces");
// Compared with the whole line after normalising, so it must stay in capitals: "bYe" ends the
// conversation, but "BYES" and " BYE" do not.
inline constexpr TextRef kEndWord = text::ref("BYE");

}  // namespace app
