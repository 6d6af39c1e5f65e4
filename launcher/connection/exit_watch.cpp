/*
 * The first WatchProcessExit registers an atexit handler that raises the flag ProcessExiting
 * reads.
 */
#include "launcher/connection/exit_watch.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_processExiting{false};

}  // namespace

void WatchProcessExit() {
    static const bool registered = std::atexit([] { g_processExiting.store(true); }) == 0;
    (void)registered;
}

bool ProcessExiting() { return g_processExiting.load(); }
