/*
 * A ring buffer of typed keys, and the read that hands them to the program one code at a time. An
 * empty queue makes the read wait on the front end, which either queues a key or ends the run.
 */
#include "platform/host/pc/keyboard.h"

#include "platform/host/pc/front_end.h"
#include "platform/host/pc/run.h"

namespace host {

bool pushKey(KeyQueue& queue, Key key) {
    if (queue.count == kKeyQueueDepth) {
        ++queue.dropped;
        return false;
    }
    // The free slot wraps: with head 4095 and count 2, the key goes to index 1.
    queue.keys[(queue.head + queue.count) % kKeyQueueDepth] = key;
    ++queue.count;
    return true;
}

bool popKey(KeyQueue& queue, Key& key) {
    if (queue.count == 0) return false;
    key = queue.keys[queue.head];
    queue.head = static_cast<uint16_t>((queue.head + 1) % kKeyQueueDepth);
    --queue.count;
    return true;
}

}  // namespace host

namespace platform {

using namespace host;

// Break is never on here: the front ends give Ctrl-C and Ctrl-Break as code 3.
void disableBreak(Machine&) {}

uint8_t readKey(Machine& pc) {
    // The second half of an extended key comes before the queue is looked at, so no other key can
    // slip between the 0 and its scan code.
    if (pc.scanPending) {
        pc.scanPending = false;
        pc.transcript.keyRead(pc, pc.pendingScan, true);
        return pc.pendingScan;
    }
    Key next;
    while (!popKey(pc.keys, next)) {
        const KeyWait wait = pc.frontEnd ? pc.frontEnd->awaitKey(pc) : KeyWait::InputEnded;
        if (wait == KeyWait::InputEnded) endRun(RunEnd{kInputEndedExitCode, true});
        if (wait == KeyWait::Closed) endRun(RunEnd{0, false});
        if (wait == KeyWait::OutputLost) endRun(RunEnd{kOutputLostExitCode, false});
    }
    if (next.code == key::kExtended) {
        pc.scanPending = true;
        pc.pendingScan = next.scan;
    }
    pc.transcript.keyRead(pc, next.code, false);
    return next.code;
}

}  // namespace platform
