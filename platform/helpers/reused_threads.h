// Short jobs that each need a thread of their own (one per connection, say)
// run on threads that are kept for the next job instead of ending. Making a
// thread costs a kernel stack, a user stack and, when it ends, a flush of
// every processor's address cache; at a thousand connections a second that
// cost outweighs the jobs themselves.
//
// A job is never queued behind another: it takes an idle thread or a new
// one, so jobs that block (on a socket, say) cannot hold each other up. A
// thread left without a job for a few seconds ends.
#pragma once

#include <cstddef>
#include <functional>

namespace orvo::threads {

// Runs `job` on an idle kept thread, or on a new one with a stack of
// `stackBytes` (a kept thread's stack is at least that large only when it
// was made for a job of the same size: pass one size per kind of job).
// False when no thread could be made; the job is then dropped unrun.
bool RunDetached(std::function<void()> job, size_t stackBytes = 512 * 1024);

// The processors this process may run on (fewer than the machine has when
// it was started under an affinity mask); at least 1. More busy threads than
// that only take turns.
unsigned UsableProcessors();

// Threads kept now: idle, and running jobs. For tests and diagnosis.
size_t IdleCount();
size_t BusyCount();

}  // namespace orvo::threads
