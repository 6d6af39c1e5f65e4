#include <gtest/gtest.h>

#include "controls/formimage/logic/exception_text.h"
#include "controls/formimage/logic/object_safety.h"

namespace plenvo {
namespace {

const char kDispatch[] = "{00020400-0000-0000-C000-000000000046}";
const char kPersistStream[] = "{00000109-0000-0000-c000-000000000046}";
const char kPersistStorage[] = "{0000010A-0000-0000-C000-000000000046}";
const char kPersistBag[] = "{37D84F60-42CB-11CE-8135-00AA004BB851}";
const char kUnknown[] = "{00000000-0000-0000-C000-000000000046}";

struct GetCase {
    const char* iid;
    bool scripting;
    bool initialising;
    int32_t result;
    uint32_t enabled;
};

TEST(ObjectSafety, GetAnswersPerInterfaceAndFlag) {
    const GetCase cases[] = {
        {kDispatch, true, true, kSafetyOk, 1},        {kDispatch, false, true, kSafetyOk, 0},
        {kPersistStream, true, true, kSafetyOk, 2},   {kPersistStorage, true, true, kSafetyOk, 2},
        {kPersistBag, true, false, kSafetyOk, 0},     {kUnknown, true, true, kSafetyNoInterface, 99},
        {"", true, true, kSafetyOk, 99},
    };
    for (const GetCase& c : cases) {
        uint32_t supported = 0, enabled = 99;
        EXPECT_EQ(GetInterfaceSafetyOptions({c.scripting, c.initialising}, c.iid, &supported, &enabled), c.result)
            << c.iid;
        EXPECT_EQ(supported, 3u);
        EXPECT_EQ(enabled, c.enabled) << c.iid;
    }
}

struct SetCase {
    const char* iid;
    uint32_t mask;
    uint32_t enabled;
    bool flags;
    int32_t result;
};

TEST(ObjectSafety, SetSucceedsOnlyForTheMatchingOption) {
    const SetCase cases[] = {
        {kDispatch, 3, 1, true, kSafetyOk},       {kDispatch, 1, 0, true, kSafetyFail},
        {kDispatch, 3, 3, true, kSafetyFail},     {kDispatch, 1, 1, false, kSafetyFail},
        {kPersistBag, 2, 2, true, kSafetyOk},     {kPersistStream, 3, 1, true, kSafetyFail},
        {kUnknown, 1, 1, true, kSafetyNoInterface},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(SetInterfaceSafetyOptions({c.flags, c.flags}, c.iid, c.mask, c.enabled), c.result)
            << c.iid << " " << c.mask << " " << c.enabled;
    }
}

TEST(ExceptionFilterTexts, CodesAndAccessViolations) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000005, "Access Violation"}, {0xC0000094, "Integer Divide By Zero"},
        {0xC00000FD, "Stack Overflow"},   {0x80000001, "Guard Page Violation"},
        {0xC000013A, "Control-C Exit"},   {0x0000ABCD, "Unknown (&H0000ABCD)"},
        {0xE06D7363, "Unknown (&HE06D7363)"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(GetExceptionText(code), text);
    FaultRecord write{0xC0000005, 0x401A2B, {1, 0x10}};
    EXPECT_EQ(ExceptionMessage(write),
              "Access Violation: the instruction at '0x401A2B' attempted to 'write' data at address '0x10'");
    FaultRecord read{0xC0000005, 0xFF, {0, 0}};
    EXPECT_EQ(ExceptionMessage(read),
              "Access Violation: the instruction at '0xFF' attempted to 'read' data at address '0x0'");
    EXPECT_EQ(ExceptionMessage({0xC0000094, 1, {0, 0}}), "Integer Divide By Zero");
    EXPECT_EQ(ExceptionCaption(0), "0 ExceptionFilter");
}

}  // namespace
}  // namespace plenvo
