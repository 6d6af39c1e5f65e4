// The one client every container calls controls by id through: what each
// call answers, and what a caller sees when the call fails.
#include <gtest/gtest.h>

#include "platform/com/dispatch_client.h"
#include "support/test_env.h"

namespace orvo::com {
namespace {

// Stands in for a control: a field at id 28 and four methods. Each method covers one kind of
// outcome: a result, a by-reference write, a raised error, and a failure code returned after a
// result was set.
class Pad : public DispatchObject {
public:
    Pad() {
        table().AddField(28, "TabletState", &state);
        // Returns 1 only when the key is 'A', so a coerced argument shows by its result.
        table().AddMethod(Method(107, "HotSpotTest", {{"key", VarType::I2}}, VarType::I2), [](Invocation& call) {
            call.SetResult(Variant::I2(call.Arg(0).i2() == 'A' ? 1 : 0));
            return kOk;
        });
        table().AddMethod(Method(97, "GetImage", {{"bytes", VarType::BStr, true}}, VarType::Empty),
                          [](Invocation& call) {
                              *call.RefString(0) = "P5 1 1 255 x";
                              return kOk;
                          });
        table().AddMethod(Method(67, "ClearTablet", {}, VarType::Empty),
                          [](Invocation& call) { return call.Raise(5, "Pad", "no tablet"); });
        // Sets a result and then returns kTypeMismatch; the table shows the client drops that
        // value.
        table().AddMethod(Method(70, "KeyCheck", {}, VarType::I2), [](Invocation& call) {
            call.SetResult(Variant::I2(1));
            return kTypeMismatch;  // a failure that still set a result
        });
    }
    int16_t state = 0;
};

struct Case {
    const char* label;
    DispId id;
    unsigned kind;
    std::vector<Variant> args;
    HResult hr;
    Variant value;
    // Text gives the raised description when there is one, and otherwise the fallback.
    std::string text;  // Text("fallback")
};

TEST(DispatchClient, EachCallAnswersItsResultOrWhyItFailed) {
    const Case cases[] = {
        {"method", 107, kInvokeMethod, {Variant::I2('A')}, kOk, Variant::I2(1), "fallback"},
        {"argument coerced", 107, kInvokeMethod, {Variant::I4('C')}, kOk, Variant::I2(0), "fallback"},
        {"raised", 67, kInvokeMethod, {}, kException, Variant(), "no tablet"},
        {"failure keeps no result", 70, kInvokeMethod, {}, kTypeMismatch, Variant(), "fallback"},
        {"unknown id", 999, kInvokeMethod, {}, kMemberNotFound, Variant(), "fallback"},
        {"missing argument", 107, kInvokeMethod, {}, kBadParamCount, Variant(), "fallback"},
    };
    // One client serves every case, so the calls also show that a failed call leaves it usable.
    const DispatchClient client(std::make_shared<Pad>());
    for (const Case& c : cases) {
        const CallResult result = client.Invoke(c.id, c.kind, c.args);
        EXPECT_EQ(result.hr, c.hr) << c.label;
        EXPECT_EQ(result.ok(), c.hr == kOk) << c.label;
        EXPECT_EQ(result.value, c.value) << c.label;
        EXPECT_EQ(result.Text("fallback"), c.text) << c.label;
    }
}

TEST(DispatchClient, PutGetAndByReferenceReachTheObject) {
    auto pad = std::make_shared<Pad>();
    const DispatchClient client(pad);
    EXPECT_TRUE(client.Put(28, Variant::I2(1)).ok());
    EXPECT_EQ(pad->state, 1);
    EXPECT_EQ(client.Get(28).value, Variant::I2(1));
    std::string bytes;
    EXPECT_TRUE(client.Call(97, {Variant::ByRefBStr(&bytes)}).ok());
    EXPECT_EQ(bytes, "P5 1 1 255 x");
}

TEST(DispatchClient, WithoutAnObjectEveryCallFailsAlike) {
    DispatchClient client(std::make_shared<Pad>());
    // Reset drops the object, and every kind of call then fails with kPointer and an empty value.
    client.Reset();
    EXPECT_FALSE(client.Exists());
    for (const CallResult& result : {client.Get(28), client.Put(28, Variant::I2(1)), client.Call(107, {})}) {
        EXPECT_EQ(result.hr, kPointer);
        EXPECT_EQ(result.value, Variant());
    }
}

TEST(DispatchClient, AClassThatCannotBeMadeGivesAnEmptyClientAndTheReason) {
    test::ResetTestEnvironment();
    const struct {
        const char* name;
        HResult hr;
    } cases[] = {{"NOSUCH.Thing.1", kInvalidClassString}, {"{00000000-0000-0000-0000-00000000ABCD}", kClassNotRegistered}};
    for (const auto& c : cases) {
        HResult hr = kOk;
        EXPECT_FALSE(DispatchClient::Create(c.name, &hr).Exists()) << c.name;
        EXPECT_EQ(hr, c.hr) << c.name;
    }
}

}  // namespace
}  // namespace orvo::com
