// The program's entry and its conversation loop.
#pragma once

#include <stdint.h>

#include "app/line_input.h"
#include "picture/picture.h"
#include "platform/services.h"
#include "platform/text255.h"

namespace app {

// Greeting, echo and reply cells of the graphics mode (0-based cells).
inline constexpr uint8_t kGreetingColumn = 1, kGreetingRow = 2;
inline constexpr uint8_t kEchoColumn = 1, kEchoRow = 4;
inline constexpr uint8_t kReplyColumn = 1, kReplyRow = 3;
inline constexpr uint8_t kFirstBlankedRow = 3, kLastBlankedRow = 6;

// Colour indexes of the text drawn over the picture.
inline constexpr uint8_t kGreetingColour = 9;
inline constexpr uint8_t kEchoColour = 7;  // the line input's text colour
inline constexpr uint8_t kReplyColour = 8;
inline constexpr uint8_t kBlankingColour = 0;

// The chunk size the picture is read in: the reader's kChunkSize where memory
// holds two buffers of it; a build whose memory cannot (DOS, where both buffers
// must share the program's one segment) names a smaller one, which gives the
// same pixels.
#ifdef CHATTERLODE_PICTURE_CHUNK_BYTES
inline constexpr uint16_t kPictureChunkSize = CHATTERLODE_PICTURE_CHUNK_BYTES;
#else
inline constexpr uint16_t kPictureChunkSize = picture::kChunkSize;
#endif

// What lives for the whole run. InputLine and CurrentReply keep the names
// the program's description gives (doc/style.md).
struct Session {
    int32_t utteranceCount = 0;
    Text255 InputLine;
    Text255 CurrentReply;
    Text255 processorName;
    HeldLine held;  // what Ctrl-D and Ctrl-F bring back
    picture::PictureState picture;
};

// One turn of the conversation; true when its line was the end word.
bool conversationTurn(platform::Machine& pc, Session& session);

// The whole run, from the title screen to the exit; ends through exitProgram.
[[noreturn]] void programEntry(platform::Machine& pc);

}  // namespace app
