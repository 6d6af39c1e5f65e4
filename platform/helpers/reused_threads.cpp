/*
 * Keeps a process-wide pool of detached threads, grouped by stack size, that park after each job.
 * RunDetached hands a job to the most recently parked thread of that size, or creates a thread
 * that runs it in ThreadMain. Each thread then parks on its own condition variable under the pool
 * lock and ends after five idle seconds. The idle and busy counts change only under that lock.
 */
#include "platform/helpers/reused_threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvo::threads {

namespace {

constexpr auto kIdleLifetime = std::chrono::seconds(5);

// One idle thread waiting for its next job.
struct Parked {
    std::condition_variable wake;
    std::function<void()> job;
};

struct Pool {
    std::mutex lock;
    // Idle threads by stack size; the last parked is woken first (its
    // stack and caches are the warmest).
    std::map<size_t, std::vector<Parked*>> idle;
    size_t idleCount = 0;
    size_t busyCount = 0;
};

// Never destroyed: parked threads still wait on it while the process exits.
Pool& ThePool() {
    static Pool* const pool = new Pool;
    return *pool;
}

struct Start {
    std::function<void()> job;
    size_t stackBytes;
};

void* ThreadMain(void* argument) {
    // The Start is freed as soon as its fields are moved out, because the new thread owns it from
    // pthread_create on.
    std::unique_ptr<Start> start(static_cast<Start*>(argument));
    const size_t stackBytes = start->stackBytes;
    std::function<void()> job = std::move(start->job);
    start.reset();
    Pool& pool = ThePool();
    Parked parked;
    for (;;) {
        job();
        job = nullptr;  // what the job holds goes before the thread parks
        std::unique_lock<std::mutex> hold(pool.lock);
        --pool.busyCount;
        ++pool.idleCount;
        // The Parked lives on this thread's stack. It leaves the list either when RunDetached pops
        // it or in the timeout branch, before the thread returns.
        pool.idle[stackBytes].push_back(&parked);
        // The predicate ignores spurious wakeups: only a job placed by RunDetached, under this
        // same lock, ends the wait.
        const bool woken = parked.wake.wait_for(hold, kIdleLifetime, [&parked] { return parked.job != nullptr; });
        if (!woken) {
            // Nobody took it: leave the idle list and end.
            auto& list = pool.idle[stackBytes];
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (*it == &parked) {
                    list.erase(it);
                    break;
                }
            }
            --pool.idleCount;
            return nullptr;
        }
        job = std::move(parked.job);
        parked.job = nullptr;
    }
}

}  // namespace

bool RunDetached(std::function<void()> job, size_t stackBytes) {
    if (!job) return false;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        auto found = pool.idle.find(stackBytes);
        // The thread moves from idle to busy within one hold of the lock, so the counts never show
        // it in both.
        if (found != pool.idle.end() && !found->second.empty()) {
            Parked* parked = found->second.back();
            found->second.pop_back();
            --pool.idleCount;
            ++pool.busyCount;
            parked->job = std::move(job);
            parked->wake.notify_one();
            return true;
        }
        // It is counted busy before creation so that the new thread's first park cannot take
        // busyCount below zero; a failed creation undoes this.
        ++pool.busyCount;
    }
    auto start = std::make_unique<Start>(Start{std::move(job), stackBytes});
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool made = pthread_create(&thread, &attributes, ThreadMain, start.get()) == 0;
    pthread_attr_destroy(&attributes);
    if (made) {
        start.release();  // the thread owns it now
        return true;
    }
    std::lock_guard<std::mutex> hold(pool.lock);
    --pool.busyCount;
    return false;
}

size_t IdleCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.idleCount;
}

size_t BusyCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    return pool.busyCount;
}

unsigned UsableProcessors() {
    cpu_set_t usable;
    // The affinity mask comes first; hardware_concurrency may answer 0, hence the floor of 1.
    if (sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&usable));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace orvo::threads
