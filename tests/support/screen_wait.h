// Waiting for the screen to show what a test checks. A machine under load
// paints late, and another program's window later still: a screenshot
// taken right after an action may show the state before it. So a test
// looks again, with a deadline, until its check holds, and on failure says
// what it saw last.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace orvo::test {

// How long a test waits for the screen by default.
constexpr int kScreenWaitMs = 15000;

// Calls `look` until it returns "" (all it checks holds) or `timeoutMs`
// passed; `look` takes its own screenshot each time and otherwise returns
// what it saw that is not yet right. Between two looks `between` runs (a
// test with the toolkit in its own process pumps its events there); by
// default it pauses 100 ms. Fails with the last thing seen.
::testing::AssertionResult SeenWithin(const std::function<std::string()>& look, int timeoutMs = kScreenWaitMs,
                                      const std::function<void()>& between = {});

// What one look found not yet right, for `look` to return: each count
// outside its bounds adds what it is, what was seen and what was wanted.
class Mismatches {
public:
    void Expect(const std::string& what, long long seen, long long least,
                long long most = std::numeric_limits<long long>::max()) {
        if (seen >= least && seen <= most) return;
        text_ += what + " is " + std::to_string(seen) + ", wants " +
                 (most == std::numeric_limits<long long>::max() ? "at least " + std::to_string(least)
                  : least == most                               ? std::to_string(least)
                                                                : std::to_string(least) + " to " + std::to_string(most)) +
                 "; ";
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace orvo::test
