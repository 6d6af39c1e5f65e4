// Waiting for the screen to show what a test checks. A machine under load
// paints late, and another program's window later still: a screenshot
// taken right after an action may show the state before it. So a test
// looks again, with a deadline, until its check holds, and on failure says
// what it saw last.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace orvo::test
