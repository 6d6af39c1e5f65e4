/*
 * Polls a caller's check against a deadline: it succeeds the first time the check reports nothing
 * wrong, and otherwise fails with the last report and the number of looks.
 */
#include "screen_wait.h"

#include <chrono>
#include <thread>

namespace orvo::test {

::testing::AssertionResult SeenWithin(const std::function<std::string()>& look, int timeoutMs,
                                      const std::function<void()>& between) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int looks = 0;
    for (;;) {
        const std::string seen = look();
        ++looks;
        if (seen.empty()) return ::testing::AssertionSuccess();
        // The deadline is tested only after a look, so a timeoutMs of 0 still gives exactly one
        // look, and a screen that is already right passes.
        if (Clock::now() >= end) {
            return ::testing::AssertionFailure() << "not seen within " << timeoutMs << " ms (" << looks
                                                 << " looks); last seen: " << seen;
        }
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

}  // namespace orvo::test
