/*
 * Checks DispatchObject's table-driven Invoke and the ConnectionPoint. TestObject registers a
 * notifying field, a get-only property, several methods and a property with arguments. The
 * parameterized Invoke table checks the HResult for each shape of call: the kind flags, argument
 * counts, coercion, overflow, optional and by-reference parameters, and raised errors. The named
 * tests check error details, name lookup regardless of case, notification on put, and how sinks
 * are advised, fired in order and removed.
 */
#include <gtest/gtest.h>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"

namespace orvo::com {
namespace {

MemberInfo Member(DispId id, const char* name, MemberKind kind, std::vector<ParamInfo> params, VarType type) {
    MemberInfo info;
    info.id = id;
    info.name = name;
    info.kind = kind;
    info.params = std::move(params);
    info.type = type;
    return info;
}

// byRef and optional default to false, so most parameters are plain and required.
ParamInfo Param(const char* name, VarType type, bool byRef = false, bool optional = false) {
    ParamInfo param;
    param.name = name;
    param.type = type;
    param.byRef = byRef;
    param.optional = optional;
    return param;
}

class TestObject : public DispatchObject {
public:
    TestObject() {
        auto& t = table();
        // Binds Name to the string member. The callback counts every successful put, including a
        // put of the same value.
        t.AddField(1, "Name", &name, [this] { ++changes; });
        MemberInfo count = Member(2, "Count", MemberKind::Property, {}, VarType::I2);
        // The empty setter leaves Count get-only, so a put on it fails as member not found.
        t.AddProperty(count, [](Invocation& call) {
            call.SetResult(Variant::I2(7));
            return kOk;
        }, {});
        t.AddMethod(Member(3, "Add", MemberKind::Method, {Param("a", VarType::I2), Param("b", VarType::I4)}, VarType::I4),
                    [](Invocation& call) {
                        // Arguments reach the handler already coerced to I2 and I4. For example,
                        // "2" and 3.0 become 2 and 3, giving 5.
                        call.SetResult(Variant::I4(call.Arg(0).i2() + call.Arg(1).i4()));
                        return kOk;
                    });
        t.AddMethod(Member(4, "Greet", MemberKind::Method,
                           {Param("who", VarType::BStr), Param("title", VarType::Variant, false, true)}, VarType::BStr),
                    [](Invocation& call) {
                        // A left-out or Missing title gives "Hello Ann"; a title of "Dr" gives
                        // "Hello Dr Ann".
                        std::string title = call.Arg(1).IsMissing() ? "" : call.Arg(1).bstr() + " ";
                        call.SetResult(Variant::BStr("Hello " + title + call.Arg(0).bstr()));
                        return kOk;
                    });
        t.AddMethod(Member(5, "Fill", MemberKind::Method, {Param("target", VarType::BStr, true)}, VarType::Empty),
                    [](Invocation& call) {
                        *call.RefString(0) = "filled";
                        return kOk;
                    });
        t.AddMethod(Member(6, "Fail", MemberKind::Method, {}, VarType::Empty),
                    [](Invocation& call) { return call.Raise(26001, "TestObject.Fail", "it broke"); });
        // A property with arguments: Item(row, [optional] scale); a put
        // passes the new value after them.
        t.AddProperty(Member(7, "Item", MemberKind::Property,
                             {Param("row", VarType::I2), Param("scale", VarType::I4, false, true)}, VarType::R8),
                      [this](Invocation& call) {
                          // The row picks one of two items by row % 2, and a missing scale counts
                          // as 1. For example, row "1" with scale 4 gives 1.5 * 4 = 6.0.
                          const int32_t scale = call.Arg(1).IsMissing() ? 1 : call.Arg(1).i4();
                          call.SetResult(Variant::R8(items[call.Arg(0).i2() % 2] * scale));
                          return kOk;
                      },
                      [this](Invocation& call) {
                          // In a put the new value always sits at position 2, after row and scale,
                          // even when scale is passed as Missing.
                          items[call.Arg(0).i2() % 2] = call.Arg(2).r8();
                          return kOk;
                      });
    }
    std::string name = "first";
    double items[2] = {0.5, 1.5};
    int changes = 0;
};

struct InvokeCase {
    const char* label;
    DispId id;
    unsigned kind;
    std::vector<Variant> args;
    HResult expected;
    Variant result;
};

// Lives at namespace scope because the parameter table below stores a pointer to it for the whole
// run.
std::string g_fillTarget;

class Invoke : public ::testing::TestWithParam<InvokeCase> {};

TEST_P(Invoke, AnswersAsCallersExpect) {
    const InvokeCase& c = GetParam();
    TestObject object;
    std::vector<Variant> args = c.args;
    // Only successful calls are checked against the expected result. A method without a result
    // still replaces "untouched" with an empty Variant.
    Variant result = Variant::BStr("untouched");
    ExceptionInfo error;
    HResult hr = object.Invoke(c.id, c.kind, args, &result, &error);
    EXPECT_EQ(hr, c.expected) << FormatResult(hr);
    if (Succeeded(hr)) {
        EXPECT_EQ(result, c.result) << DescribeVariant(result);
    }
}

constexpr unsigned kGet = kInvokePropertyGet;
constexpr unsigned kPut = kInvokePropertyPut;
constexpr unsigned kCall = kInvokeMethod;

// Some cases in detail. A get on the method Add calls it, giving 1 + 1 = 2. Kind 0 matches
// nothing. 40000 does not fit I2, whose largest value is 32767, so it overflows. Missing in a
// required position gives kParamNotFound rather than a count error.
INSTANTIATE_TEST_SUITE_P(
    Table, Invoke,
    ::testing::Values(
        InvokeCase{"GetProperty", 1, kGet, {}, kOk, Variant::BStr("first")},
        InvokeCase{"GetPropertyAsMethod", 1, kCall | kGet, {}, kOk, Variant::BStr("first")},
        InvokeCase{"PutCoercesToTheType", 1, kPut, {Variant::I4(12)}, kOk, Variant()},
        InvokeCase{"PutWithoutValue", 1, kPut, {}, kBadParamCount, {}},
        InvokeCase{"PutTwoValues", 1, kPut, {Variant::BStr("a"), Variant::BStr("b")}, kBadParamCount, {}},
        InvokeCase{"GetWithArgument", 1, kGet, {Variant::I4(1)}, kBadParamCount, {}},
        InvokeCase{"PutReadOnly", 2, kPut, {Variant::I2(1)}, kMemberNotFound, {}},
        InvokeCase{"PutOnMethod", 3, kPut, {Variant::I2(1)}, kMemberNotFound, {}},
        InvokeCase{"UnknownId", 99, kCall, {}, kMemberNotFound, {}},
        InvokeCase{"NoKindAtAll", 3, 0, {Variant::I2(1), Variant::I4(2)}, kMemberNotFound, {}},
        InvokeCase{"MethodCoercesArguments", 3, kCall, {Variant::BStr("2"), Variant::R8(3.0)}, kOk, Variant::I4(5)},
        InvokeCase{"MethodAsPropertyGet", 3, kGet, {Variant::I2(1), Variant::I4(1)}, kOk, Variant::I4(2)},
        InvokeCase{"TooFewArguments", 3, kCall, {Variant::I2(1)}, kBadParamCount, {}},
        InvokeCase{"TooManyArguments", 3, kCall, {Variant::I2(1), Variant::I4(1), Variant::I4(1)}, kBadParamCount, {}},
        InvokeCase{"ArgumentNotANumber", 3, kCall, {Variant::BStr("x"), Variant::I4(1)}, kTypeMismatch, {}},
        InvokeCase{"ArgumentOverflows", 3, kCall, {Variant::I4(40000), Variant::I4(1)}, kOverflow, {}},
        InvokeCase{"RequiredArgumentMissing", 3, kCall, {Variant::Missing(), Variant::I4(1)}, kParamNotFound, {}},
        InvokeCase{"OptionalLeftOut", 4, kCall, {Variant::BStr("Ann")}, kOk, Variant::BStr("Hello Ann")},
        InvokeCase{"OptionalPassedAsMissing", 4, kCall, {Variant::BStr("Ann"), Variant::Missing()}, kOk,
                   Variant::BStr("Hello Ann")},
        InvokeCase{"OptionalGiven", 4, kCall, {Variant::BStr("Ann"), Variant::BStr("Dr")}, kOk,
                   Variant::BStr("Hello Dr Ann")},
        InvokeCase{"ByRefNeedsAReference", 5, kCall, {Variant::BStr("copy")}, kTypeMismatch, {}},
        InvokeCase{"MethodWithoutResultGivesEmpty", 5, kCall, {Variant::ByRefBStr(&g_fillTarget)}, kOk, Variant()},
        InvokeCase{"RaisedException", 6, kCall, {}, kException, {}},
        InvokeCase{"GetWithArguments", 7, kGet, {Variant::BStr("1"), Variant::I4(4)}, kOk, Variant::R8(6.0)},
        InvokeCase{"GetLeavesOptionalOut", 7, kGet, {Variant::I2(0)}, kOk, Variant::R8(0.5)},
        InvokeCase{"GetWithoutItsArgument", 7, kGet, {}, kBadParamCount, {}},
        InvokeCase{"GetArgumentNotANumber", 7, kGet, {Variant::BStr("x")}, kTypeMismatch, {}},
        InvokeCase{"PutValueComesLast", 7, kPut, {Variant::I2(1), Variant::Missing(), Variant::BStr("2.5")}, kOk,
                   Variant()},
        InvokeCase{"PutWithoutItsArgument", 7, kPut, {Variant::R8(2.5)}, kBadParamCount, {}},
        InvokeCase{"PutValueNotANumber", 7, kPut, {Variant::I2(1), Variant::I4(1), Variant::BStr("x")}, kTypeMismatch,
                   {}},
        InvokeCase{"PutTooManyArguments", 7, kPut,
                   {Variant::I2(1), Variant::I4(1), Variant::I4(1), Variant::R8(1)}, kBadParamCount, {}}),
    [](const ::testing::TestParamInfo<InvokeCase>& info) { return std::string(info.param.label); });

TEST(Dispatch, ExceptionCarriesCodeSourceAndText) {
    TestObject object;
    ExceptionInfo error;
    // The lowercase "fail" still finds Fail. The raised code, source and text all reach the
    // caller's ExceptionInfo.
    EXPECT_EQ(object.CallMethod("fail", {}, nullptr, &error), kException);
    EXPECT_EQ(error.code, 26001);
    EXPECT_EQ(error.source, "TestObject.Fail");
    EXPECT_EQ(error.description, "it broke");
}

TEST(Dispatch, TypeMismatchNamesTheArgument) {
    TestObject object;
    ExceptionInfo error;
    EXPECT_EQ(object.CallMethod("Add", {Variant::I2(1), Variant::BStr("x")}, nullptr, &error), kTypeMismatch);
    // badArgument is the position in the list as passed, so the second argument, "x", is 1.
    EXPECT_EQ(error.badArgument, 1);
}

TEST(Dispatch, NamesMatchWithoutRegardToCase) {
    TestObject object;
    for (const char* name : {"Name", "NAME", "name", "nAmE"}) {
        DispId id = kDispIdUnknown;
        EXPECT_EQ(object.GetIDsOfNames(name, &id), kOk) << name;
        EXPECT_EQ(id, 1) << name;
    }
    // id starts at 0 to show that a failed lookup writes kDispIdUnknown. A prefix such as "Nam" is
    // not a match.
    DispId id = 0;
    EXPECT_EQ(object.GetIDsOfNames("Nam", &id), kUnknownName);
    EXPECT_EQ(id, kDispIdUnknown);
    EXPECT_EQ(object.PutProperty("nosuch", Variant::I4(1)), kUnknownName);
}

TEST(Dispatch, PutStoresAndNotifies) {
    TestObject object;
    // The I4 12 is coerced to the string "12" before it is stored.
    ASSERT_EQ(object.PutProperty("name", Variant::I4(12)), kOk);
    EXPECT_EQ(object.name, "12");
    EXPECT_EQ(object.changes, 1);
    ASSERT_EQ(object.PutProperty("name", Variant::BStr("x")), kOk);
    EXPECT_EQ(object.changes, 2);
}

TEST(Dispatch, PropertyWithArgumentsPutsWhereItsArgumentsSay) {
    TestObject object;
    std::vector<Variant> put{Variant::I2(1), Variant::R8(7.0)};
    // With only row and value given, the value is taken from the last position, so items[1]
    // becomes 7 and items[0] keeps 0.5.
    ASSERT_EQ(object.Invoke(7, kInvokePropertyPut, put, nullptr, nullptr), kOk);
    EXPECT_EQ(object.items[0], 0.5);
    EXPECT_EQ(object.items[1], 7.0);
    ExceptionInfo error;
    std::vector<Variant> bad{Variant::I2(1), Variant::I4(1), Variant::BStr("x")};
    EXPECT_EQ(object.Invoke(7, kInvokePropertyPut, bad, nullptr, &error), kTypeMismatch);
    // The bad value sits at position 2 of the arguments, after row and scale.
    EXPECT_EQ(error.badArgument, 2);
}

TEST(Dispatch, ByReferenceArgumentWritesTheCallersString) {
    TestObject object;
    std::string target = "before";
    ASSERT_EQ(object.CallMethod("Fill", {Variant::ByRefBStr(&target)}), kOk);
    EXPECT_EQ(target, "filled");
}

// Logs each event as tag:id:name:first argument. onEvent runs after logging, letting a test act in
// the middle of a Fire.
class RecordingSink : public EventSink {
public:
    RecordingSink(std::string tag, std::vector<std::string>* log) : tag_(std::move(tag)), log_(log) {}
    void OnEvent(DispId id, const std::string& name, std::vector<Variant>& args) override {
        log_->push_back(tag_ + ":" + std::to_string(id) + ":" + name + ":" + (args.empty() ? "" : args[0].bstr()));
        if (onEvent) onEvent();
    }
    std::function<void()> onEvent;

private:
    std::string tag_;
    std::vector<std::string>* log_;
};

TEST(ConnectionPoint, FiresToEverySinkInAdviseOrder) {
    // The member list gives each id its name, so Fire(2) is reported as onDebugMessage.
    ConnectionPoint point({Member(1, "onNotification", MemberKind::Method, {}, VarType::Empty),
                           Member(2, "onDebugMessage", MemberKind::Method, {}, VarType::Empty)});
    std::vector<std::string> log;
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_EQ(point.Advise(std::make_shared<RecordingSink>("a", &log), &a), kOk);
    ASSERT_EQ(point.Advise(std::make_shared<RecordingSink>("b", &log), &b), kOk);
    ASSERT_EQ(point.Advise(std::make_shared<RecordingSink>("c", &log), &c), kOk);
    EXPECT_EQ(point.Unadvise(b), kOk);
    // b was removed before this Fire, so only a and c are called, in the order they were advised.
    point.Fire(2, {Variant::BStr("m")});
    EXPECT_EQ(log, (std::vector<std::string>{"a:2:onDebugMessage:m", "c:2:onDebugMessage:m"}));
    // Removing the same cookie twice, or one never handed out, gives kNoConnection.
    EXPECT_EQ(point.Unadvise(b), kNoConnection);
    EXPECT_EQ(point.Unadvise(12345), kNoConnection);
    uint32_t d = 0;
    ASSERT_EQ(point.Advise(std::make_shared<RecordingSink>("d", &log), &d), kOk);
    EXPECT_NE(d, b) << "cookies are never reused";
}

TEST(ConnectionPoint, SinkMayUnadviseOthersWhileFiring) {
    ConnectionPoint point;
    std::vector<std::string> log;
    uint32_t first = 0, second = 0;
    auto sink = std::make_shared<RecordingSink>("1", &log);
    // During the Fire the first sink removes the second, which is then not called in that same
    // Fire and leaves a single sink.
    sink->onEvent = [&] { point.Unadvise(second); };
    point.Advise(sink, &first);
    point.Advise(std::make_shared<RecordingSink>("2", &log), &second);
    point.Fire(7, {});
    EXPECT_EQ(log, (std::vector<std::string>{"1:7::"}));
    EXPECT_EQ(point.SinkCount(), 1u);
}

}  // namespace
}  // namespace orvo::com
