#include <gtest/gtest.h>

#include <string>

#include "controls/formimage/logic/object_safety.h"
#include "platform/fault_filter.h"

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

std::string CodeText(uint32_t code) {
    char text[64];
    size_t length = orvo::fault::FaultCodeText(code, text, sizeof text);
    return std::string(text, length);
}

std::string FaultText(const orvo::fault::FaultRecord& record) {
    char text[256];
    size_t length = orvo::fault::FormatFaultText(record, text, sizeof text);
    return std::string(text, length);
}

// The crash filter's texts, as the control has always shown them.
TEST(ExceptionFilterTexts, CodesAndAccessViolations) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000005, "Access Violation"}, {0xC0000094, "Integer Divide By Zero"},
        {0xC00000FD, "Stack Overflow"},   {0x80000001, "Guard Page Violation"},
        {0xC000013A, "Control-C Exit"},   {0x80000002, "Data Type Misalignment"},
        {0xC000008F, "Floating Point Inexact Result"}, {0xC0000026, "Invalid Disposition"},
        {0x0000ABCD, "Unknown (&H0000ABCD)"}, {0xE06D7363, "Unknown (&HE06D7363)"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(CodeText(code), text);
    orvo::fault::FaultRecord write;
    write.code = 0xC0000005;
    write.address = 0x401A2B;
    write.accessKind = 1;
    write.dataAddress = 0x10;
    EXPECT_EQ(FaultText(write),
              "Access Violation: the instruction at '0x401A2B' attempted to 'write' data at address '0x10'");
    write.accessKind = 0;
    EXPECT_EQ(FaultText(write).find("attempted to 'read'") != std::string::npos, true);
    orvo::fault::FaultRecord divide;
    divide.code = 0xC0000094;
    EXPECT_EQ(FaultText(divide), "Integer Divide By Zero");
}

}  // namespace
}  // namespace plenvo
