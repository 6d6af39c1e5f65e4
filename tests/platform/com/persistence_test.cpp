/*
 * Tests saving and loading a control's properties. PropertyBag holds typed values under
 * case-insensitive names and converts to and from a text form. A Control's Save, Load and InitNew
 * run its DoPropExchange, where each exchange call either writes a member to the bag or reads it
 * back with a default. TestControl also binds three members in its dispatch table, two with a
 * callback that sets the modified flag, so the tests can tell which writes count as changes.
 */
#include <gtest/gtest.h>

#include "platform/com/control.h"
#include "platform/com/property_bag.h"

namespace orvo::com {
namespace {

class TestControl : public Control {
public:
    TestControl() {
        table().AddField(1, "UBL", &ubl, [this] { SetModifiedFlag(); });
        table().AddField(2, "Port", &port, [this] { SetModifiedFlag(); });
        table().AddField(3, "Debug", &debug);  // writes that do not mark the control modified
    }
    const std::string& ClassId() const override {
        static const std::string id = "{11111111-2222-3333-4444-555555555555}";
        return id;
    }
    // These starting values differ from the exchange defaults, so a test can tell whether Load or
    // InitNew set a member or left it alone.
    std::string ubl = "set before";
    int32_t port = -1;
    bool debug = true;

protected:
    void DoPropExchange(PropExchange& exchange) override {
        // The version is exchanged before any property; Save writes it first as _Version, and Load
        // reads it back into LoadedVersion.
        ExchangeControlVersion(exchange, MakeControlVersion(2, 2));
        exchange.String("UBL", &ubl, "");
        exchange.Long("Port", &port, 22);
        exchange.Bool("Debug", &debug, false);
    }
};

TEST(PropertyBag, TextRoundTripKeepsTypesAndBytes) {
    PropertyBag bag;
    // The explicit length 16 keeps the embedded NUL and the bytes after it, so the text form must
    // carry the tab, newline and NUL intact.
    bag.Write("Text", Variant::BStr(std::string("tab\there\nnul\0end", 16)));
    bag.Write("Small", Variant::I2(-3));
    bag.Write("Long", Variant::I4(123456));
    bag.Write("Real", Variant::R8(0.1));
    bag.Write("Flag", Variant::Bool(true));
    bag.Write("Nothing", Variant());
    bag.Write("small", Variant::I2(4));  // same name, other case: replaces
    PropertyBag back;
    std::string error;
    ASSERT_TRUE(PropertyBag::FromText(bag.ToText(), &back, &error)) << error;
    // Six entries, not seven: names match case-insensitively, so "small" replaced "Small".
    ASSERT_EQ(back.Size(), 6u);
    for (const std::string& name : bag.Names()) {
        Variant a, b;
        ASSERT_EQ(bag.Read(name, &a), kOk);
        ASSERT_EQ(back.Read(name, &b), kOk) << name;
        EXPECT_EQ(a, b) << name << ": " << DescribeVariant(b);
    }
    Variant small;
    ASSERT_EQ(back.Read("SMALL", &small), kOk);
    EXPECT_EQ(small, Variant::I2(4));
    EXPECT_EQ(back.Read("absent", &small), kInvalidArg);
    EXPECT_EQ(bag.Write("object", Variant::Dispatch(nullptr)), kTypeMismatch);
}

TEST(PropertyBag, DamagedTextIsRefusedAndLeavesTheBag) {
    const char* const damaged[] = {
        "",
        "something else\n",
        "orvo-property-bag 1\nname\tI4\n",
        "orvo-property-bag 1\nname\tI9\t1\n",
        "orvo-property-bag 1\nname\tI2\t99999\n",
        "orvo-property-bag 1\nname\tBSTR\tbad\\q\n",
        "orvo-property-bag 1\n\tBSTR\tno name\n",
    };
    for (const char* text : damaged) {
        PropertyBag bag;
        bag.Write("kept", Variant::I4(1));
        std::string error;
        // Each text fails for one reason: no header, a missing value, an unknown type, 99999
        // beyond I2 range, a bad escape, or an empty name. A failed parse leaves the bag's earlier
        // contents in place.
        EXPECT_FALSE(PropertyBag::FromText(text, &bag, &error)) << text;
        EXPECT_TRUE(bag.Has("kept")) << text;
    }
}

TEST(Persistence, SaveAndLoadGoThroughTheExchange) {
    TestControl saved;
    saved.ubl = "page value";
    saved.port = 2222;
    saved.SetModifiedFlag();
    PropertyBag bag;
    // Passing true clears the modified flag once the bag has been written.
    ASSERT_EQ(saved.Save(&bag, true), kOk);
    EXPECT_FALSE(saved.IsModified());
    EXPECT_EQ(bag.Names(), (std::vector<std::string>{"_Version", "UBL", "Port", "Debug"}));

    TestControl loaded;
    ASSERT_EQ(loaded.Load(bag), kOk);
    EXPECT_EQ(loaded.ubl, "page value");
    EXPECT_EQ(loaded.port, 2222);
    EXPECT_TRUE(loaded.debug);
    EXPECT_EQ(loaded.LoadedVersion(), MakeControlVersion(2, 2));
    EXPECT_FALSE(loaded.IsModified());
}

TEST(Persistence, PageParametersArriveAsTextAndMissingOnesTakeDefaults) {
    PropertyBag page;
    // Page parameters arrive as strings under any case of the name; Long converts "42", and
    // properties missing from the bag take the exchange defaults.
    page.Write("port", Variant::BStr("42"));
    page.Write("_Version", Variant::I4(static_cast<int32_t>(MakeControlVersion(1, 5))));
    TestControl control;
    ASSERT_EQ(control.Load(page), kOk);
    EXPECT_EQ(control.port, 42);
    EXPECT_EQ(control.ubl, "");
    EXPECT_FALSE(control.debug);
    EXPECT_EQ(control.LoadedVersion(), MakeControlVersion(1, 5));

    PropertyBag wrong;
    wrong.Write("Port", Variant::BStr("not a number"));
    PropExchange exchange = PropExchange::ForLoad(&wrong);
    int32_t port = 7;
    // On a value that does not convert, Long returns false but still stores the default 22 over
    // the old 7.
    EXPECT_FALSE(exchange.Long("Port", &port, 22));
    EXPECT_EQ(port, 22);
}

TEST(Persistence, InitNewResetsToDefaultsAndClearsModified) {
    TestControl control;
    control.SetModifiedFlag();
    // InitNew gives each member its exchange default and records the control's current version,
    // 2.2.
    ASSERT_EQ(control.InitNew(), kOk);
    EXPECT_EQ(control.ubl, "");
    EXPECT_EQ(control.port, 22);
    EXPECT_FALSE(control.IsModified());
    EXPECT_EQ(control.LoadedVersion(), MakeControlVersion(2, 2));
}

TEST(Persistence, OnlyNotifyingPropertiesMarkTheControlModified) {
    TestControl control;
    ASSERT_EQ(control.PutProperty("Debug", Variant::Bool(false)), kOk);
    EXPECT_FALSE(control.IsModified());
    // "ubl" finds UBL case-insensitively, and only UBL's callback sets the flag.
    ASSERT_EQ(control.PutProperty("ubl", Variant::BStr("x")), kOk);
    EXPECT_TRUE(control.IsModified());
}

TEST(Control, PropertiesVerbWithoutPagesShowsNothingAndOtherVerbsAreRefused) {
    TestControl control;
    EXPECT_EQ(control.Verbs(), (std::vector<std::string>{"Properties"}));
    std::string outcome;
    EXPECT_EQ(control.DoVerb("Properties", &outcome), kOk);
    EXPECT_EQ(outcome, "no pages");
    EXPECT_EQ(control.DoVerb("Open", &outcome), kNotImplemented);
}

}  // namespace
}  // namespace orvo::com
