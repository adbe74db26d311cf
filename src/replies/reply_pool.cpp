#include "replies/reply_pool.h"

namespace replies {

const TextRef ReplyPool[kPoolSize] = {text::ref("Super!")};

uint8_t poolIndexFor(platform::ClockReading) { return 0; }

void pickPoolReply(platform::Machine& pc, Text255& CurrentReply) {
    text::assign(CurrentReply, ReplyPool[poolIndexFor(platform::readClock(pc))]);
}

}  // namespace replies
