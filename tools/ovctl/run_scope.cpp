/*
 * Routes SIGINT and SIGTERM to a flag while an InterruptScope lives, and puts back the earlier
 * handlers when it ends.
 */
#include "run_scope.h"

#include <cstring>

namespace ovctl {
namespace {

volatile sig_atomic_t g_interrupted = 0;

void onSignal(int) {
    g_interrupted = 1;
}

}  // namespace

InterruptScope::InterruptScope() {
    // Cleared first, so a signal caught under an earlier scope does not end this run at once.
    g_interrupted = 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
}

InterruptScope::~InterruptScope() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool InterruptScope::interrupted() {
    return g_interrupted != 0;
}

}  // namespace ovctl
