// Detached threads of an update (the delay before a reconnect, the wait for
// a program it started) may outlive the run: once the process has begun to
// exit they post nothing, since the event queue may already be gone.
#pragma once

// Called by each such thread's starter before the thread starts.
void WatchProcessExit();
bool ProcessExiting();
