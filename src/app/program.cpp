// The program's spine: the text start-up, the conversation over the picture,
// and the farewell.
#include "app/program.h"

#include "app/screen_texts.h"
#include "app/screens.h"
#include "hw/hardware_checks.h"
#include "picture/picture.h"
#include "replies/keyword_rules.h"
#include "replies/packed_texts.h"
#include "replies/reply_pool.h"

namespace app {

namespace {

using namespace platform;

// The processor line, then the processor and adapter checks.
void checkHardware(Machine& pc, Session& session) {
    hw::CpuClass cpuClass = hw::detectCpuClass(pc);
    text::assign(session.processorName, hw::cpuClassName(cpuClass));
    showProcessorLine(pc, session.processorName);
    // showFatalMessage does not return, so the adapter is looked at only once the processor has
    // passed.
    if (cpuClass < hw::kClass286) showFatalMessage(pc, texts::kUpgradeCpuMessage);
    if (!hw::vgaPresent(pc)) showFatalMessage(pc, texts::kUpgradeVgaMessage);
}

// Returns only for Ready. The other cases need no break because showFatalMessage never comes back,
// and the call after the switch catches a value outside the listed ones.
void openPictureOrStop(Machine& pc, Session& session) {
    switch (picture::openPicture(pc, session.picture, kPictureChunkSize)) {
    case picture::OpenResult::Ready: return;
    case picture::OpenResult::FileAccessError: showFatalMessage(pc, texts::kFileAccessMessage);
    case picture::OpenResult::ProgramDamaged: showFatalMessage(pc, texts::kProgramDamagedMessage);
    case picture::OpenResult::PictureDamaged: showFatalMessage(pc, texts::kPictureDamagedMessage);
    }
    showFatalMessage(pc, texts::kPictureDamagedMessage);
}

}  // namespace

bool conversationTurn(Machine& pc, Session& session) {
    Text255 packed;  // the greeting, then the blanking text
    texts::unpack(texts::kGreeting, packed);
    setCursorCell(pc, kGreetingColumn, kGreetingRow);
    drawText(pc, packed, kGreetingColour);
    // readLine echoes at the cursor in the current text attribute, so both are set before it runs.
    setCursorCell(pc, kEchoColumn, kEchoRow);
    setTextColor(pc, kEchoColour);
    readLine(pc, session.held, session.InputLine);
    // 32-bit addition with carry: the count wraps rather than overflow.
    session.utteranceCount = static_cast<int32_t>(static_cast<uint32_t>(session.utteranceCount) + 1u);
    // Done before the keyword rules and the end-word test, which both read the changed line: "bye"
    // ends the conversation, " BYE" does not.
    replies::normaliseInputLine(session.InputLine);
    replies::pickPoolReply(pc, session.CurrentReply);
    texts::unpack(texts::kBlankingText, packed);
    // The text is longer than a row: from column 1 of row 6 it runs on to column 27 of row 7. The
    // old reply and the echo, which starts in row 4, are both covered.
    for (uint8_t row = kFirstBlankedRow; row <= kLastBlankedRow; ++row) {
        setCursorCell(pc, kReplyColumn, row);
        drawText(pc, packed, kBlankingColour);
    }
    setCursorCell(pc, kReplyColumn, kReplyRow);
    replies::applyKeywordRules(session.InputLine, session.CurrentReply);
    drawText(pc, session.CurrentReply, kReplyColour);
    return text::equals(session.InputLine, kEndWord);
}

void programEntry(Machine& pc) {
    Session session;
    disableBreak(pc);
    session.utteranceCount = 0;
    session.processorName.length = 0;

    showTitleBlock(pc);
    checkHardware(pc, session);
    showNotices(pc);
    waitForSpace(pc);
    // Still in text mode here, so a failure message lands on the text screen.
    openPictureOrStop(pc, session);

    setVideoMode(pc, kModeGraphics);
    picture::drawPicture(pc, session.picture);
    // The turn runs inside the condition, so the end word is also counted and answered before the
    // loop stops.
    while (!conversationTurn(pc, session)) {
    }
    picture::closePicture(pc, session.picture);

    setVideoMode(pc, kModeText);
    showFarewell(pc, session.utteranceCount);
    exitProgram(pc, 0);
}

}  // namespace app
