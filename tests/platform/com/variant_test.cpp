/*
 * Tests ChangeType and the basic behaviour of values. A table of cases gives ChangeType one source
 * value and one target type each, then checks either the converted value or the error code. For
 * failing cases it also checks that the output was left alone. Separate tests cover byte strings
 * with embedded zero bytes, the -1/0 encoding of booleans, writing through a by-reference string,
 * and the round trip of text escaping.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/variant.h"

namespace orvo::com {
namespace {

// One row of the table; out is compared only when expected is a success, so failing rows leave it
// empty.
struct CoercionCase {
    const char* label;
    Variant in;
    VarType to;
    HResult expected;
    Variant out;
};

class Coercion : public ::testing::TestWithParam<CoercionCase> {};

TEST_P(Coercion, GivesTheValueOrTheError) {
    const CoercionCase& c = GetParam();
    // Starting from a known non-empty value lets a failing row show that ChangeType did not write
    // its output.
    Variant out = Variant::BStr("untouched");
    HResult hr = ChangeType(c.in, c.to, &out);
    EXPECT_EQ(hr, c.expected) << FormatResult(hr);
    if (Succeeded(c.expected)) {
        EXPECT_EQ(out, c.out) << DescribeVariant(out);
    } else {
        EXPECT_EQ(out, Variant::BStr("untouched")) << "a failed coercion leaves the target alone";
    }
}

// At namespace scope so the ByRefReadsThrough row can point at a string that outlives the
// parameter table.
std::string text = "by reference";

// The rows show rounding half to even (2.5 to 2, 3.5 to 4, -2.5 to -2), True becoming -1 as a
// number, text trimmed of blanks but never read as hex or words, and Missing refused for every
// target except Variant; the last argument names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Table, Coercion,
    ::testing::Values(
        CoercionCase{"EmptyToI4", Variant(), VarType::I4, kOk, Variant::I4(0)},
        CoercionCase{"EmptyToBool", Variant(), VarType::Bool, kOk, Variant::Bool(false)},
        CoercionCase{"EmptyToBStr", Variant(), VarType::BStr, kOk, Variant::BStr("")},
        CoercionCase{"EmptyToDispatch", Variant(), VarType::Dispatch, kOk, Variant::Dispatch(nullptr)},
        CoercionCase{"I2ToI4", Variant::I2(-7), VarType::I4, kOk, Variant::I4(-7)},
        CoercionCase{"I4ToI2Fits", Variant::I4(32767), VarType::I2, kOk, Variant::I2(32767)},
        CoercionCase{"I4ToI2Overflow", Variant::I4(32768), VarType::I2, kOverflow, {}},
        CoercionCase{"I4ToBStr", Variant::I4(-42), VarType::BStr, kOk, Variant::BStr("-42")},
        CoercionCase{"I4ToBoolNonZeroIsTrue", Variant::I4(5), VarType::Bool, kOk, Variant::Bool(true)},
        CoercionCase{"R8HalfRoundsToEvenDown", Variant::R8(2.5), VarType::I4, kOk, Variant::I4(2)},
        CoercionCase{"R8HalfRoundsToEvenUp", Variant::R8(3.5), VarType::I4, kOk, Variant::I4(4)},
        CoercionCase{"R8NegativeHalf", Variant::R8(-2.5), VarType::I2, kOk, Variant::I2(-2)},
        CoercionCase{"R8ToI4Overflow", Variant::R8(3e9), VarType::I4, kOverflow, {}},
        CoercionCase{"R8ToBStr", Variant::R8(1.5), VarType::BStr, kOk, Variant::BStr("1.5")},
        CoercionCase{"BoolTrueToI2IsMinusOne", Variant::Bool(true), VarType::I2, kOk, Variant::I2(-1)},
        CoercionCase{"BoolTrueToR8", Variant::Bool(true), VarType::R8, kOk, Variant::R8(-1)},
        CoercionCase{"BoolToBStr", Variant::Bool(false), VarType::BStr, kOk, Variant::BStr("False")},
        CoercionCase{"BStrNumberToI4", Variant::BStr(" 123 "), VarType::I4, kOk, Variant::I4(123)},
        CoercionCase{"BStrFractionRounds", Variant::BStr("1.5"), VarType::I4, kOk, Variant::I4(2)},
        CoercionCase{"BStrTooBigForI2", Variant::BStr("70000"), VarType::I2, kOverflow, {}},
        CoercionCase{"BStrWordToI4", Variant::BStr("twelve"), VarType::I4, kTypeMismatch, {}},
        CoercionCase{"BStrHexIsNoNumber", Variant::BStr("0x10"), VarType::I4, kTypeMismatch, {}},
        CoercionCase{"BStrEmptyToI4", Variant::BStr(""), VarType::I4, kTypeMismatch, {}},
        CoercionCase{"BStrTrueAnyCase", Variant::BStr("tRUE"), VarType::Bool, kOk, Variant::Bool(true)},
        CoercionCase{"BStrZeroToBool", Variant::BStr("0"), VarType::Bool, kOk, Variant::Bool(false)},
        CoercionCase{"BStrTrueToI4", Variant::BStr("True"), VarType::I4, kOk, Variant::I4(-1)},
        CoercionCase{"BStrToR8", Variant::BStr("-0.25"), VarType::R8, kOk, Variant::R8(-0.25)},
        CoercionCase{"ByRefReadsThrough", Variant::ByRefBStr(&text), VarType::BStr, kOk, Variant::BStr("by reference")},
        CoercionCase{"DispatchToBStr", Variant::Dispatch(nullptr), VarType::BStr, kTypeMismatch, {}},
        CoercionCase{"MissingToI4", Variant::Missing(), VarType::I4, kParamNotFound, {}},
        CoercionCase{"MissingAsVariant", Variant::Missing(), VarType::Variant, kOk, Variant::Missing()},
        CoercionCase{"AnythingAsVariant", Variant::I2(3), VarType::Variant, kOk, Variant::I2(3)}),
    [](const ::testing::TestParamInfo<CoercionCase>& info) { return std::string(info.param.label); });

// The four bytes include a zero and 0xFF; the size check shows the string is not cut at the zero,
// and the description prints both as \x escapes.
TEST(Variant, StringsAreBinarySafe) {
    const std::string bytes("a\0b\xff", 4);
    Variant v = Variant::BStr(bytes);
    EXPECT_EQ(v.bstr().size(), 4u);
    Variant copy;
    ASSERT_EQ(ChangeType(v, VarType::BStr, &copy), kOk);
    EXPECT_EQ(copy.bstr(), bytes);
    EXPECT_EQ(DescribeVariant(v), "BSTR \"a\\x00b\\xFF\"");
}

TEST(Variant, BooleanTrueIsMinusOne) {
    EXPECT_EQ(Variant::Bool(true).boolValue(), -1);
    EXPECT_EQ(Variant::Bool(false).boolValue(), 0);
}

TEST(Variant, ByReferenceStringWritesThrough) {
    std::string target = "old";
    Variant ref = Variant::ByRefBStr(&target);
    ASSERT_TRUE(ref.IsByRef());
    *ref.bstrRef() = "new";
    EXPECT_EQ(target, "new");
    EXPECT_FALSE(ref.Dereferenced().IsByRef());
    EXPECT_EQ(ref.Dereferenced().bstr(), "new");
}

TEST(EscapeText, RoundTripsEveryByte) {
    std::string all;
    // Builds a string holding every byte value from 0 to 255 once.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    std::string back;
    ASSERT_TRUE(UnescapeText(EscapeText(all), &back));
    EXPECT_EQ(back, all);
    // A lone backslash, an unknown escape letter, a hex escape with one digit and one with non-hex
    // digits are each rejected.
    for (const char* bad : {"\\", "\\q", "\\x4", "\\xZZ"}) EXPECT_FALSE(UnescapeText(bad, &back)) << bad;
}

}  // namespace
}  // namespace orvo::com
