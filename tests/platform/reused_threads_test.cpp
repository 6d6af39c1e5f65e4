#include "platform/helpers/reused_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts finished jobs and lets a test wait for a number of them.
struct Finished {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::thread::id> threads;

    void Add() {
        std::lock_guard<std::mutex> hold(lock);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, 10s, [&] { return threads.size() >= count; });
    }
};

// A job that blocks never holds up the next one: each gets a thread.
TEST(ReusedThreadsTest, BlockedJobsDoNotHoldUpOthers) {
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    Finished finished;
    constexpr size_t kBlocked = 6;
    for (size_t i = 0; i < kBlocked; ++i) {
        ASSERT_TRUE(orvo::threads::RunDetached([&] {
            std::unique_lock<std::mutex> hold(gate);
            opened.wait(hold, [&] { return open; });
            hold.unlock();
            finished.Add();
        }));
    }
    ASSERT_TRUE(orvo::threads::RunDetached([&] { finished.Add(); }));
    ASSERT_TRUE(finished.WaitFor(1)) << "the free job waited behind the blocked ones";
    {
        std::lock_guard<std::mutex> hold(gate);
        open = true;
    }
    opened.notify_all();
    EXPECT_TRUE(finished.WaitFor(kBlocked + 1));
}

// Jobs one after the other run on a kept thread, not a new one each.
TEST(ReusedThreadsTest, JobsInTurnReuseAThread) {
    Finished finished;
    constexpr size_t kJobs = 20;
    constexpr size_t kStack = 384 * 1024;  // a size no other job here uses
    for (size_t i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(orvo::threads::RunDetached([&] { finished.Add(); }, kStack));
        ASSERT_TRUE(finished.WaitFor(i + 1));
        // The job is done; its thread parks a moment later.
        for (int wait = 0; wait < 1000 && orvo::threads::BusyCount() > 0; ++wait) std::this_thread::sleep_for(1ms);
    }
    std::vector<std::thread::id> distinct;
    for (const auto& id : finished.threads) {
        if (std::find(distinct.begin(), distinct.end(), id) == distinct.end()) distinct.push_back(id);
    }
    EXPECT_LT(distinct.size(), kJobs / 2) << "a new thread for most jobs";
}

TEST(ReusedThreadsTest, AnEmptyJobIsRefused) { EXPECT_FALSE(orvo::threads::RunDetached(nullptr)); }

}  // namespace
