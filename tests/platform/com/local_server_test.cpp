/*
 * Runs a dispatch object in a separate process. SetUp registers a test server program under
 * LocalServer32 for kClassId; CreateObject then starts that program and returns a proxy, and
 * LocalServerPid reports the proxy's server pid. The tests check that by-reference arguments are
 * written back and that server errors and dispatch failures reach the caller as result codes. They
 * also check that each object gets its own process, which lives until the last proxy into it is
 * released. A server killed while idle or during a call must give kServerDied, not a blocked
 * caller.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/com/local_server.h"
#include "platform/com/object_loader.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace orvo::com {
namespace {

// The class id that SetUp registers for the test server; every CreateObject call in these tests
// resolves it through the registry.
const char kClassId[] = "{0D15EA5E-0000-4000-8000-00000000C0DE}";

class LocalServer : public ::testing::Test {
protected:
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        // The registry names the program with a Windows-rule command line.
        const std::string command = "\"" + std::string(ORVO_BIN_DIR) + "/orvo-test-dispatch-server\"";
        // The default value of LocalServer32 is the command line to launch; the quotes keep the
        // whole path one argument under Windows rules.
        ASSERT_TRUE(reg::SetString(reg::Hive::ClassesRoot, std::string("CLSID\\") + kClassId + "\\LocalServer32", "",
                                   command));
        ASSERT_EQ(CreateObject(kClassId, &object_), kOk);
        ASSERT_NE(LocalServerPid(*object_), 0);
    }
    std::shared_ptr<DispatchObject> object_;
};

TEST_F(LocalServer, ByReferenceValuesOfEveryTypeComeBack) {
    const Variant values[] = {
        Variant::UI1(1),   Variant::I1(-2),    Variant::I2(3),        Variant::UI2(4),
        Variant::I4(5),    Variant::UI4(6),    Variant::I8(1LL << 40), Variant::UI8(8),
        Variant::R4(1.5f), Variant::R8(2.5),   Variant::Cy(10000),    Variant::Date(1),
        Variant::Bool(false), Variant::BStr(std::string("a\0b", 3)),
        Variant::Array(SafeArray::Bytes("\x01\x02", 1)),
        Variant::Array(SafeArray::Strings({"x", "y"}, 1)),
        Variant::Array(SafeArray::Variants({Variant::I2(1), Variant::BStr("two")}, -1)),
    };
    for (const Variant& start : values) {
        // Bump changes a copy, so start stays available for building the expected value and for
        // the Echo call.
        Variant held = start;
        ASSERT_EQ(object_->CallMethod("Bump", {Variant::ByRef(&held)}), kOk) << DescribeVariant(start);
        EXPECT_EQ(held.type(), start.type()) << DescribeVariant(held);
        Variant expected;
        // Bump appends "+" to strings, grows arrays by one element at the same lower bound, and
        // adds 1 to numbers; for example I1(-2) should come back as I1(-1).
        if (start.type() == VarType::BStr) {
            expected = Variant::BStr(start.bstr() + "+");
        } else if (start.type() == VarType::Array) {
            SafeArray grown = *start.array();
            grown.Redim(grown.lowerBound(), grown.Count() + 1);
            expected = Variant::Array(grown);
        } else {
            Variant asDouble;
            // Numbers are bumped through R8 and converted back with ChangeType, so the expected
            // value goes through the same conversion as the starting type.
            ChangeType(start, VarType::R8, &asDouble);
            ChangeType(Variant::R8(asDouble.r8() + 1), start.type(), &expected);
        }
        EXPECT_EQ(held, expected) << DescribeVariant(held);

        Variant echoed;
        ASSERT_EQ(object_->CallMethod("Echo", {start}, &echoed), kOk);
        EXPECT_EQ(echoed, start) << DescribeVariant(echoed);
    }
    // A string passed by reference the old way is written too.
    std::string text = "t";
    ASSERT_EQ(object_->CallMethod("Bump", {Variant::ByRefBStr(&text)}), kOk);
    EXPECT_EQ(text, "t+");
}

TEST_F(LocalServer, ErrorsCrossTheProcessBoundary) {
    ExceptionInfo error;
    EXPECT_EQ(object_->CallMethod("Item", {Variant::Array(SafeArray::Strings({"a"}, 1)), Variant::I4(2)}, nullptr,
                                  &error),
              kException);
    // An Item index of 2 into a one-element array raises error 9 in the server; its code and text
    // arrive in the caller's ExceptionInfo.
    EXPECT_EQ(error.code, 9);
    EXPECT_EQ(error.description, "Subscript out of range");
    EXPECT_EQ(object_->CallMethod("NoSuchMember", {}), kUnknownName);
    EXPECT_EQ(object_->CallMethod("Echo", {}), kBadParamCount);
}

TEST_F(LocalServer, OneProcessPerObjectEndedOnRelease) {
    std::shared_ptr<DispatchObject> second;
    ASSERT_EQ(CreateObject(kClassId, &second), kOk);
    Variant first;
    Variant other;
    ASSERT_EQ(object_->CallMethod("Pid", {}, &first), kOk);
    ASSERT_EQ(second->CallMethod("Pid", {}, &other), kOk);
    EXPECT_NE(first.i4(), other.i4());
    EXPECT_EQ(first.i4(), LocalServerPid(*object_));
    int pid = first.i4();
    object_.reset();
    // The check follows the reset with no wait, so releasing the last proxy must end the server
    // before it returns.
    EXPECT_FALSE(process::IsRunning(pid));
}

TEST_F(LocalServer, ObjectsACallAnswersStayInTheServerUntilTheLastProxyGoes) {
    Variant first;
    Variant second;
    ASSERT_EQ(object_->CallMethod("Child", {}, &first), kOk);
    ASSERT_EQ(object_->CallMethod("Child", {}, &second), kOk);
    ASSERT_TRUE(first.dispatch() && second.dispatch());
    Variant count;
    // Both Child answers are proxies to one server-side object, so its counter goes on from 1 to 2
    // across them.
    ASSERT_EQ(first.dispatch()->CallMethod("Next", {}, &count), kOk);
    EXPECT_EQ(count, Variant::I4(1));
    first = Variant();  // one proxy gone; the object is still handed out once
    ASSERT_EQ(second.dispatch()->CallMethod("Next", {}, &count), kOk);
    EXPECT_EQ(count, Variant::I4(2));

    const int pid = LocalServerPid(*object_);
    object_.reset();  // the child keeps the server
    EXPECT_TRUE(process::IsRunning(pid));
    ASSERT_EQ(second.dispatch()->CallMethod("Next", {}, &count), kOk);
    EXPECT_EQ(count, Variant::I4(3));
    second = Variant();
    EXPECT_FALSE(process::IsRunning(pid));
}

TEST_F(LocalServer, ADeadServerGivesAnAutomationErrorNotAHang) {
    int pid = LocalServerPid(*object_);
    // Killed while idle.
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // After SIGKILL, calls keep failing with kServerDied; the proxy neither hangs nor recovers.
    EXPECT_EQ(object_->CallMethod("Pid", {}), kServerDied);
    EXPECT_EQ(object_->CallMethod("Pid", {}), kServerDied);
    DispId id = 0;
    EXPECT_EQ(object_->GetIDsOfNames("Pid", &id), kServerDied);

    // Killed in the middle of a call.
    std::shared_ptr<DispatchObject> busy;
    ASSERT_EQ(CreateObject(kClassId, &busy), kOk);
    int busyPid = LocalServerPid(*busy);
    // A second thread kills the server 200 ms after it starts, while the Hang call is pending;
    // that call must end with kServerDied instead of blocking.
    std::thread killer([busyPid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(busyPid, SIGKILL);
    });
    EXPECT_EQ(busy->CallMethod("Hang", {}), kServerDied);
    killer.join();
}

TEST(LocalServerStart, AProgramThatCannotStartIsReported) {
    std::shared_ptr<DispatchObject> object;
    // A program that cannot be started gives kModuleNotFound and leaves object null.
    EXPECT_EQ(CreateLocalServerObject({"/nonexistent/server"}, "", &object), kModuleNotFound);
    EXPECT_EQ(object, nullptr);
}

}  // namespace
}  // namespace orvo::com
