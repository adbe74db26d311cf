// A caught signal let through as if it had never been caught: what a handler
// calls once it has given back what would outlive the process, so that the
// parent sees the usual status (killed by the signal, or stopped by it).
#pragma once

#include <pthread.h>
#include <signal.h>

namespace host {

// Async-signal-safe. The default action is put back and the signal raised
// and unblocked (a handler runs with it blocked): the process ends, or stops
// and returns here once continued, when the caller may catch it again.
inline void raiseAsDefault(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace host
