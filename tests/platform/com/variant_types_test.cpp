/*
 * Tests the wider variant types and the pieces built on them. It covers more ChangeType rows for
 * byte, unsigned, 64-bit, currency, date and array types, plus SafeArray bounds, coercion on Put
 * and copy semantics. It passes by-reference arguments through a DispatchObject's method table,
 * builds member tables from a textual type library, checks object-safety answers driven by two
 * atomic flags and the layer-version check, and checks sizes and weights on the standard picture
 * and font objects. TypedObject is the shared test object: its three handlers read arguments and
 * write results back through Invocation.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/member_table.h"
#include "platform/com/object_safety.h"
#include "platform/com/server_module.h"
#include "platform/com/std_objects.h"
#include "platform/com/type_library.h"
#include "platform/com/variant.h"

namespace orvo::com {
namespace {

// Unlike the table in the other variant test, out stays default-constructed and is not checked for
// failing rows.
struct Coercion {
    const char* label;
    Variant in;
    VarType to;
    HResult hr;
    Variant out;
};

class ScalarCoercions : public ::testing::TestWithParam<Coercion> {};

TEST_P(ScalarCoercions, Convert) {
    const Coercion& c = GetParam();
    Variant out;
    // ASSERT ends the row on a wrong code before out is compared.
    ASSERT_EQ(ChangeType(c.in, c.to, &out), c.hr);
    if (c.hr == kOk) {
        EXPECT_EQ(out, c.out) << DescribeVariant(out);
    }
}

// Currency is stored scaled by 10000: "12.34567" rounds to 123457, -123450 prints as -12.345, and
// Cy(25000) is 2.5, which rounds half to even to 2. True is -1, so it overflows an unsigned byte.
// Byte arrays and text convert both ways, but a string array does not become text.
INSTANTIATE_TEST_SUITE_P(
    Table, ScalarCoercions,
    ::testing::Values(
        Coercion{"TextToByte", Variant::BStr("255"), VarType::UI1, kOk, Variant::UI1(255)},
        Coercion{"ByteOverflow", Variant::I4(256), VarType::UI1, kOverflow, {}},
        Coercion{"NegativeToUnsigned", Variant::I2(-1), VarType::UI2, kOverflow, {}},
        Coercion{"SignedByte", Variant::R8(-128.4), VarType::I1, kOk, Variant::I1(-128)},
        Coercion{"BigTextToI8Exactly", Variant::BStr("9223372036854775807"), VarType::I8, kOk,
                 Variant::I8(9223372036854775807LL)},
        Coercion{"BigTextToUI8Exactly", Variant::BStr("18446744073709551615"), VarType::UI8, kOk,
                 Variant::UI8(18446744073709551615ULL)},
        Coercion{"UI8ToText", Variant::UI8(18446744073709551615ULL), VarType::BStr, kOk,
                 Variant::BStr("18446744073709551615")},
        Coercion{"UI4ToI4Overflow", Variant::UI4(4000000000u), VarType::I4, kOverflow, {}},
        Coercion{"DoubleToSingleOverflow", Variant::R8(1e300), VarType::R4, kOverflow, {}},
        Coercion{"SingleToText", Variant::R4(1.5f), VarType::BStr, kOk, Variant::BStr("1.5")},
        Coercion{"TextToCurrency", Variant::BStr("12.34567"), VarType::Cy, kOk, Variant::Cy(123457)},
        Coercion{"CurrencyToText", Variant::Cy(-123450), VarType::BStr, kOk, Variant::BStr("-12.345")},
        Coercion{"CurrencyToI4RoundsHalfToEven", Variant::Cy(25000), VarType::I4, kOk, Variant::I4(2)},
        Coercion{"DateToText", Variant::Date(46370.5), VarType::BStr, kOk, Variant::BStr("2026-12-14 12:00:00")},
        Coercion{"DayZero", Variant::Date(0), VarType::BStr, kOk, Variant::BStr("1899-12-30")},
        Coercion{"BoolToUI1", Variant::Bool(true), VarType::UI1, kOverflow, {}},
        Coercion{"NullToText", Variant::Null(), VarType::BStr, kTypeMismatch, {}},
        Coercion{"ErrorToI4", Variant::Error(kParamNotFound), VarType::I4, kTypeMismatch, {}},
        Coercion{"BytesToText", Variant::Array(SafeArray::Bytes(std::string("a\0b", 3))), VarType::BStr, kOk,
                 Variant::BStr(std::string("a\0b", 3))},
        Coercion{"TextToBytes", Variant::BStr("hi"), VarType::Array, kOk, Variant::Array(SafeArray::Bytes("hi"))},
        Coercion{"StringsToText", Variant::Array(SafeArray::Strings({"a"})), VarType::BStr, kTypeMismatch, {}}),
    [](const ::testing::TestParamInfo<Coercion>& info) { return std::string(info.param.label); });

TEST(SafeArrays, BoundsAndElements) {
    // The second argument is the lower bound, so three strings starting at 1 span 1..3.
    SafeArray strings = SafeArray::Strings({"a", "b", "c"}, 1);
    EXPECT_EQ(strings.lowerBound(), 1);
    EXPECT_EQ(strings.upperBound(), 3);
    Variant item;
    EXPECT_EQ(strings.Get(3, &item), kOk);
    EXPECT_EQ(item, Variant::BStr("c"));
    // Indexes just outside each end and at both int32 extremes fail with kBadIndex, for reads and
    // writes alike.
    for (int32_t outside : {0, 4, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(strings.Get(outside, &item), kBadIndex) << outside;
        EXPECT_EQ(strings.Put(outside, Variant::BStr("x")), kBadIndex) << outside;
    }
    EXPECT_EQ(strings.Put(2, Variant::I4(5)), kOk);  // coerced to the element type
    EXPECT_EQ(strings.ToStrings(), (std::vector<std::string>{"a", "5", "c"}));

    // With lower bound 5 the two bytes sit at 5 and 6; 300 does not fit a byte, so Put reports
    // kOverflow, while 255 is stored.
    SafeArray bytes = SafeArray::Bytes("\x01\x02", 5);
    EXPECT_EQ(bytes.Put(6, Variant::I4(300)), kOverflow);
    EXPECT_EQ(bytes.Put(6, Variant::I4(255)), kOk);
    EXPECT_EQ(bytes.bytes(), "\x01\xff");
    // Redim to lower bound 0 with three elements keeps both bytes and adds a zero byte at the end.
    bytes.Redim(0, 3);
    EXPECT_EQ(bytes.bytes(), std::string("\x01\xff\0", 3));

    SafeArray variants = SafeArray::Variants({Variant::I2(1), Variant::BStr("two")});
    EXPECT_EQ(variants.Put(1, Variant::R8(2.5)), kOk);  // any type
    // A description gives the element type, the bounds and each element with its type; byte arrays
    // print their contents as hex instead.
    EXPECT_EQ(DescribeVariant(Variant::Array(variants)), "VARIANT[0..1] {I2 1, R8 2.5}");
    EXPECT_EQ(DescribeVariant(Variant::Array(SafeArray::Bytes("\x0a\x0b", 1))), "UI1[1..2] 0a0b");

    // Copies of a variant own their array.
    Variant original = Variant::Array(SafeArray::Strings({"x"}));
    Variant copy = original;
    // The write goes through the copy's own array, and the original must still read {"x"}.
    ASSERT_EQ(copy.mutableArray()->Put(0, Variant::BStr("y")), kOk);
    EXPECT_EQ(original.array()->ToStrings(), std::vector<std::string>{"x"});
}

// A member of each kind the controls' tables use, with by-reference arguments.
class TypedObject : public DispatchObject {
public:
    TypedObject() {
        // Local ParamInfo builder; element defaults to Variant when not given.
        auto param = [](const char* name, VarType type, bool byRef, VarType element = VarType::Variant) {
            ParamInfo p;
            p.name = name;
            p.type = type;
            p.byRef = byRef;
            p.elementType = element;
            return p;
        };
        MemberInfo bump;
        bump.id = 1;
        bump.name = "Bump";
        bump.params = {param("value", VarType::Variant, true)};
        table().AddMethod(bump, [](Invocation& call) {
            // Adds one to whatever number it is given; text gets a "+".
            Variant current = call.Arg(0).Dereferenced();
            Variant next;
            if (current.type() == VarType::BStr) return call.SetRef(0, Variant::BStr(current.bstr() + "+"));
            // A value that cannot become a double fails with kTypeMismatch before anything is
            // written back.
            if (Failed(ChangeType(current, VarType::R8, &next))) return kTypeMismatch;
            return call.SetRef(0, Variant::R8(next.r8() + 1));
        });
        MemberInfo fill;
        fill.id = 2;
        fill.name = "Fill";
        // The first parameter is a by-reference byte array; the tests show that a string array, or
        // an array passed by value, is refused with kTypeMismatch.
        fill.params = {param("data", VarType::Array, true, VarType::UI1), param("count", VarType::I4, false)};
        table().AddMethod(fill, [](Invocation& call) {
            // Writes count 'z' bytes with lower bound 1, so a count of 3 gives bounds 1..3.
            return call.SetRef(0, Variant::Array(SafeArray::Bytes(std::string(static_cast<size_t>(call.Arg(1).i4()), 'z'), 1)));
        });
        MemberInfo join;
        join.id = 3;
        join.name = "Join";
        join.type = VarType::BStr;
        join.params = {param("items", VarType::Array, false, VarType::BStr)};
        table().AddMethod(join, [](Invocation& call) {
            std::string text;
            // Every element is followed by ';', so {"x", "y"} joins to "x;y;".
            for (const std::string& item : call.Arg(0).array()->ToStrings()) text += item + ";";
            call.SetResult(Variant::BStr(text));
            return kOk;
        });
    }
};

TEST(ByReference, EveryTypeKeepsItsTypeThroughACall) {
    TypedObject object;
    const Variant values[] = {
        Variant::UI1(1), Variant::I1(-2), Variant::I2(3),  Variant::UI2(4),       Variant::I4(5),
        Variant::UI4(6), Variant::I8(7),  Variant::UI8(8), Variant::R4(1.5f),     Variant::R8(2.5),
        Variant::Cy(10000), Variant::Date(1), Variant::BStr("t"),
    };
    for (const Variant& start : values) {
        // The callee writes a double or text; the caller's value keeps its own type.
        Variant held = start;
        // The handler writes a double or text through SetRef, and the value lands in held
        // converted back to held's own type.
        ASSERT_EQ(object.CallMethod("Bump", {Variant::ByRef(&held)}), kOk) << DescribeVariant(start);
        EXPECT_EQ(held.type(), start.type()) << DescribeVariant(held);
        Variant expected;
        if (start.type() == VarType::BStr) {
            expected = Variant::BStr("t+");
        } else {
            Variant asDouble;
            // Repeats the handler's arithmetic and converts back to the start type, so for example
            // Cy(10000) (1.0) is expected to become Cy(20000).
            ChangeType(start, VarType::R8, &asDouble);
            ChangeType(Variant::R8(asDouble.r8() + 1), start.type(), &expected);
        }
        EXPECT_EQ(held, expected) << DescribeVariant(held);
    }
    // A by-reference variant takes whatever the callee writes.
    Variant any = Variant::I2(1);
    // With true as the second argument, the I2 1 comes back as R8 2 instead of I2 2.
    ASSERT_EQ(object.CallMethod("Bump", {Variant::ByRef(&any, true)}), kOk);
    EXPECT_EQ(any, Variant::R8(2));
    // A byte at its limit cannot take the callee's result.
    Variant full = Variant::UI1(255);
    // 255 + 1 does not fit UI1, so the call fails with kOverflow and held keeps 255.
    EXPECT_EQ(object.CallMethod("Bump", {Variant::ByRef(&full)}), kOverflow);
    EXPECT_EQ(full, Variant::UI1(255));
}

TEST(ByReference, ArraysTravelWithTheirBoundsAndElementTypes) {
    TypedObject object;
    Variant bytes = Variant::Array(SafeArray::Bytes(""));
    ASSERT_EQ(object.CallMethod("Fill", {Variant::ByRef(&bytes), Variant::I4(3)}), kOk);
    // Three 'z' bytes, 0x7a each, with the handler's lower bound 1.
    EXPECT_EQ(DescribeVariant(bytes), "UI1[1..3] 7a7a7a");

    ExceptionInfo error;
    Variant strings = Variant::Array(SafeArray::Strings({"a"}));
    // The exception info names argument 0 as the one with the wrong type.
    EXPECT_EQ(object.CallMethod("Fill", {Variant::ByRef(&strings), Variant::I4(1)}, nullptr, &error), kTypeMismatch);
    EXPECT_EQ(error.badArgument, 0);
    // The same byte array passed by value is also refused, because Fill declares its first
    // parameter by reference.
    EXPECT_EQ(object.CallMethod("Fill", {bytes, Variant::I4(1)}), kTypeMismatch) << "not by reference";

    Variant joined;
    ASSERT_EQ(object.CallMethod("Join", {Variant::Array(SafeArray::Strings({"x", "y"}, 1))}, &joined), kOk);
    EXPECT_EQ(joined, Variant::BStr("x;y;"));
    // An array of Variant elements does not satisfy the BStr element type that Join declares.
    EXPECT_EQ(object.CallMethod("Join", {Variant::Array(SafeArray::Variants({Variant::I2(1)}))}), kTypeMismatch);
}

// One dispinterface with a read-only property and a method taking a by-reference byte array plus
// an optional currency value, and one event interface with a single method.
const char kLibrary[] =
    "library PadLib {11111111-2222-3333-4444-555555555555} 1.0 lcid 0x409 control\n"
    "dispinterface _Pad {11111111-2222-3333-4444-666666666666} \"\"\n"
    "  property 1 Caption BSTR \"\"\n"
    "  property 2 Size I4 \"\" readonly\n"
    "  method 3 Fill VOID (SAFEARRAY(UI1)* data, [optional] CY amount) \"\"\n"
    "end\n"
    "events _PadEvents {11111111-2222-3333-4444-777777777777} \"\"\n"
    "  method 1 Clicked VOID (I4 x, I4 y) \"\"\n"
    "end\n";

TEST(MemberTables, BuiltFromTheEmbeddedLibrary) {
    static const std::string resource = MakeTypeLibraryResource(kLibrary);
    const TypeLibrary* library = EmbeddedTypeLibrary(resource);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(EmbeddedTypeLibrary(resource), library) << "parsed once";

    DispatchTable table;
    std::string caption;
    // The builder binds handlers and fields to the interface's members by name, recording a
    // problem for each mismatch instead of failing.
    MemberTableBuilder members(&table, library->FindInterface("_Pad"));
    // Lower-case "caption" still binds to Caption, since the following Problems call does not list
    // it.
    members.Field("caption", &caption);
    members.Method("Fill", [](Invocation&) { return kOk; });
    // At this point only Size, which still lacks a handler, is reported.
    EXPECT_EQ(members.Problems(), std::vector<std::string>{"no handler for Size"});
    // Giving the read-only Size a setter is reported, and Size is still listed as lacking a
    // handler afterwards.
    members.Property("Size", [](Invocation&) { return kOk; }, [](Invocation&) { return kOk; });
    members.Method("Nothing", [](Invocation&) { return kOk; });
    int32_t wrongField = 0;
    // Binding Caption again to an int32 field is reported, because the library declares Caption as
    // BSTR.
    members.Field("Caption", &wrongField);
    // Reports appear in the order they were made, followed by the members still lacking a handler.
    EXPECT_EQ(members.Problems(), (std::vector<std::string>{"Size is read-only", "unknown Nothing",
                                                             "type of Caption differs from its field",
                                                             "no handler for Size"}));

    // Lookup by name ignores case; the entry carries Fill's id, by-reference byte-array parameter
    // and optional currency parameter from the library text.
    const DispatchTable::Entry* fill = table.FindByName("FILL");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->info.id, 3);
    ASSERT_EQ(fill->info.params.size(), 2u);
    EXPECT_TRUE(fill->info.params[0].byRef);
    EXPECT_EQ(fill->info.params[0].type, VarType::Array);
    EXPECT_EQ(fill->info.params[0].elementType, VarType::UI1);
    EXPECT_EQ(fill->info.params[1].type, VarType::Cy);
    EXPECT_TRUE(fill->info.params[1].optional);

    // EventMembers turns the event interface's methods into MemberInfo entries, here one Clicked
    // with two parameters.
    std::vector<MemberInfo> events = EventMembers(*library->FindInterface("_PadEvents"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Clicked");
    EXPECT_EQ(events[0].params.size(), 2u);
}

TEST(ObjectSafetyAnswers, FollowTheFlags) {
    std::atomic<bool> scripting{true};
    std::atomic<bool> initialising{true};
    // The flags are read on each call, so clearing initialising later changes the answers.
    FlagObjectSafety safety(&scripting, &initialising);
    uint32_t supported = 0;
    // Enabled starts at 77 so the test can see which queries write it: the first two overwrite it
    // with 1 and then 2, and a null interface id succeeds but leaves 77.
    uint32_t enabled = 77;
    EXPECT_EQ(safety.GetInterfaceSafetyOptions("{00020400-0000-0000-c000-000000000046}", &supported, &enabled), kOk);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(safety.GetInterfaceSafetyOptions(kIidPersistStream, &supported, &enabled), kOk);
    EXPECT_EQ(enabled, 2u);
    EXPECT_EQ(safety.GetInterfaceSafetyOptions(kIidUnknown, &supported, &enabled), kNoInterface);
    enabled = 77;
    EXPECT_EQ(safety.GetInterfaceSafetyOptions(nullptr, &supported, &enabled), kOk);
    EXPECT_EQ(enabled, 77u);

    // Each set here succeeds exactly when the enabled value asked for equals what a get reports
    // for that interface at that moment; asking the dispatch interface for 0 gives kFail.
    EXPECT_EQ(safety.SetInterfaceSafetyOptions(kIidDispatch, 3, 1), kOk);
    EXPECT_EQ(safety.SetInterfaceSafetyOptions(kIidDispatch, 1, 0), kFail);
    EXPECT_EQ(safety.SetInterfaceSafetyOptions(kIidPersistPropertyBag, 2, 2), kOk);
    EXPECT_EQ(safety.SetInterfaceSafetyOptions(kIidUnknown, 1, 1), kNoInterface);
    // With initialising off, persistence interfaces report enabled 0 and a request for 2 is
    // refused.
    initialising = false;
    EXPECT_EQ(safety.GetInterfaceSafetyOptions(kIidPersistStorage, &supported, &enabled), kOk);
    EXPECT_EQ(enabled, 0u);
    EXPECT_EQ(safety.SetInterfaceSafetyOptions(kIidPersistStorage, 2, 2), kFail);
}

TEST(LayerVersion, AModuleRefusesAnotherVersion) {
    // The layer's own version is accepted; one higher gives kLayerVersionMismatch.
    EXPECT_EQ(InstallHostServices(nullptr, kComLayerVersion), kOk);
    EXPECT_EQ(InstallHostServices(nullptr, kComLayerVersion + 1), kLayerVersionMismatch);
}

TEST(StdObjects, PicturesKnowTheirSizeAndFontsTheirWeight) {
    // Just long enough to carry the size fields; the 20-byte prefix tried below is too short, and
    // FromBytes returns null for it.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x30", 24);
    auto picture = PictureObject::FromBytes(png);
    ASSERT_NE(picture, nullptr);
    Variant width;
    ASSERT_EQ(picture->GetProperty("Width", &width), kOk);
    EXPECT_EQ(width, Variant::I4(2540));  // 96 pixels: one inch
    EXPECT_EQ(picture->format(), "png");
    const std::string gif = std::string("GIF89a\x02\x00\x03\x00", 10);
    auto gifPicture = PictureObject::FromBytes(gif);
    ASSERT_NE(gifPicture, nullptr);
    Variant height;
    ASSERT_EQ(gifPicture->GetProperty("Height", &height), kOk);
    // Height is checked through PixelsToHimetric instead of a literal.
    EXPECT_EQ(height, Variant::I4(PixelsToHimetric(3)));
    EXPECT_EQ(PictureObject::FromBytes("not an image"), nullptr);
    EXPECT_EQ(PictureObject::FromBytes(png.substr(0, 20)), nullptr);

    FontObject font;
    ASSERT_EQ(font.PutProperty("Bold", Variant::Bool(true)), kOk);
    // Setting Bold gives weight 700, and a later Weight of 400 clears bold, so the two properties
    // track each other.
    EXPECT_EQ(font.weight, 700);
    ASSERT_EQ(font.PutProperty("Size", Variant::BStr("12.5")), kOk);
    // "12.5" is held in currency units scaled by 10000, giving 125000.
    EXPECT_EQ(font.sizeCy, 125000);
    ASSERT_EQ(font.PutProperty("Weight", Variant::I2(400)), kOk);
    EXPECT_FALSE(font.bold);
}

}  // namespace
}  // namespace orvo::com
