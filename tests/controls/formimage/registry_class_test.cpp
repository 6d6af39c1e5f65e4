/*
 * Tests RegistryClass against the platform's registry store as the test environment provides it.
 * Each test builds a RegistryClass through At, calls its methods, and then reads or writes the
 * same hive, key and name directly through orvo::reg to see what reached the store. Writes are
 * checked for the stored type and raw bytes. Failing writes are checked for the exact ControlError
 * number, source and description, and reads for the converted value and the type they leave in
 * valueType. Further cases cover machine names, listing and deleting keys and values, and file
 * associations written into both class registries.
 */
#include <gtest/gtest.h>

#include "controls/formimage/logic/registry_class.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace plenvo {
namespace {

using orvo::reg::Hive;
using orvo::reg::ValueType;

class RegistryClassTest : public ::testing::Test {
protected:
    // The environment is reset before each test; KeysAndListings relies on Software\K being absent
    // when it starts.
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
    // Stores the hive as a signed int32 in classKey, which is how the error texts print it:
    // current user appears as '-2147483647'.
    RegistryClass At(uint32_t hive, const std::string& key, const std::string& name, int32_t type = kRegSz) {
        RegistryClass r;
        r.classKey = static_cast<int32_t>(hive);
        r.sectionKey = key;
        r.valueKey = name;
        r.valueType = type;
        return r;
    }
};

struct WriteCase {
    const char* name;
    int32_t type;
    RegData value;
    ValueType stored;
    // String cases include the terminating zero in the length, so "50%" is 4 bytes.
    std::string bytes;  // as the store reports them
};

// The stored type depends on the text as well as on valueType. "%TEMP%\a" written as kRegSz is
// stored as ExpandString. A lone "50%" stays String, and so does "a%%b" even when asked for as
// kRegExpandSz. The integer 42 is written as the text "42". The value -2 under kRegDword becomes
// the little-endian bytes fe ff ff ff. A big-endian type still writes the plain DWord 05 00 00 00.
TEST_F(RegistryClassTest, WritesStoreTheTypeTheValueAsks) {
    const WriteCase cases[] = {
        {"ExpandableText", kRegSz, std::string("%TEMP%\\a"), ValueType::ExpandString, std::string("%TEMP%\\a\0", 9)},
        {"PercentAlone", kRegSz, std::string("50%"), ValueType::String, std::string("50%\0", 4)},
        {"TwoPercentsTouching", kRegExpandSz, std::string("a%%b"), ValueType::String, std::string("a%%b\0", 5)},
        {"NumberAsText", kRegSz, int32_t{42}, ValueType::String, std::string("42\0", 3)},
        {"LongAsDword", kRegDword, int32_t{-2}, ValueType::DWord, std::string("\xfe\xff\xff\xff", 4)},
        {"BigEndianWritesPlainDword", kRegDwordBigEndian, int32_t{5}, ValueType::DWord, std::string("\5\0\0\0", 4)},
        {"ShortAsDword", kRegDword, int16_t{7}, ValueType::DWord, std::string("\7\0\0\0", 4)},
        {"Binary", kRegBinary, Bytes{1, 0, 2}, ValueType::Binary, std::string("\1\0\2", 3)},
    };
    // Each case writes to its own value name under one key, so the cases do not overwrite each
    // other.
    for (const WriteCase& c : cases) {
        RegistryClass r = At(kHkeyCurrentUser, "Software\\T", c.name, c.type);
        ControlError error;
        ASSERT_TRUE(r.SetValue(c.value, &error)) << c.name << " " << error.description;
        auto stored = orvo::reg::GetValue(Hive::CurrentUser, "Software\\T", c.name);
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(stored->type, c.stored) << c.name;
        EXPECT_EQ(stored->Bytes(), c.bytes) << c.name;
        // LastValue keeps the variant as it was given, such as int32 42, even when the store holds
        // it as text.
        EXPECT_EQ(r.LastValue(), c.value) << c.name;
    }
}

TEST_F(RegistryClassTest, WritesThatCannotBeMade) {
    RegistryClass dword = At(kHkeyCurrentUser, "Software\\T", "D", kRegDword);
    // SetValue reports success here although the store stays empty, so its return alone does not
    // show that a value was written.
    ASSERT_TRUE(dword.SetValue(std::string("text"), nullptr));  // other variants write nothing
    EXPECT_FALSE(orvo::reg::GetValue(Hive::CurrentUser, "Software\\T", "D"));

    RegistryClass multi = At(kHkeyCurrentUser, "Software\\T", "M", kRegMultiSz);
    ControlError error;
    // A multi-string write fails. The test fixes the whole description, which ends after
    // "Section:".
    EXPECT_FALSE(multi.SetValue(std::string("x"), &error));
    EXPECT_EQ(error.number, static_cast<int32_t>(0x800469A9));
    EXPECT_EQ(error.source, "Plenvo.cRegistry");
    EXPECT_EQ(error.description, "Failed to set registry value Key: '-2147483647',Section:");

    RegistryClass binary = At(kHkeyCurrentUser, "Software\\T", "B", kRegBinary);
    // A string given for a binary value fails with number 26001 and an empty description, and it
    // replaces the previous error's fields.
    EXPECT_FALSE(binary.SetValue(std::string("not bytes"), &error));
    EXPECT_EQ(error.number, 26001);
    EXPECT_EQ(error.description, "");

    // 0x80000009 read as int32 is -2147483648 + 9 = -2147483639, the key number shown in the
    // failure text.
    RegistryClass nowhere = At(0x80000009, "Software\\T", "X");
    EXPECT_FALSE(nowhere.SetValue(std::string("x"), &error));
    EXPECT_EQ(error.description, "Failed to set registry Value Key: '-2147483639',Section: 'Software\\T',Key:");
}

// Each value is read with valueType set to kRegNone, so the test also checks that GetValue sets
// valueType from the stored type.
TEST_F(RegistryClassTest, ReadsEveryTypeAndTheDefault) {
    const char* key = "Software\\R";
    setenv("PLENVO_TEST_VAR", "here", 1);
    orvo::reg::SetValue(Hive::LocalMachine, key, "sz", orvo::reg::Value::FromBytes(ValueType::String, std::string("abc\0", 4)));
    orvo::reg::SetValue(Hive::LocalMachine, key, "ex",
                        orvo::reg::Value::FromBytes(ValueType::ExpandString, std::string("%PLENVO_TEST_VAR%\\x\0", 20)));
    orvo::reg::SetValue(Hive::LocalMachine, key, "multi", orvo::reg::Value::MultiString({"a", "b"}));
    orvo::reg::SetValue(Hive::LocalMachine, key, "dw", orvo::reg::Value::DWord(0xFFFFFFFF));
    orvo::reg::SetValue(Hive::LocalMachine, key, "be",
                        orvo::reg::Value::FromBytes(ValueType::DWordBigEndian, std::string("\0\0\1\0", 4)));
    // The binary read is expected to give three bytes, 9, 8 and a trailing zero.
    orvo::reg::SetValue(Hive::LocalMachine, key, "bin", orvo::reg::Value::FromBytes(ValueType::Binary, "\x09\x08"));
    struct Case {
        const char* name;
        RegData expected;
        int32_t type;
    };
    // The big-endian bytes 00 00 01 00 read as 256. The DWord 0xFFFFFFFF reads as the int32 -1.
    // The multi-string comes back as one string with a zero after each item, and %PLENVO_TEST_VAR%
    // is expanded from the environment set above.
    const Case cases[] = {
        {"sz", std::string("abc"), kRegSz},
        {"ex", std::string("here\\x"), kRegExpandSz},
        {"multi", std::string("a\0b\0", 4), kRegMultiSz},
        {"dw", int32_t{-1}, kRegDword},
        {"be", int32_t{256}, kRegDwordBigEndian},
        {"bin", Bytes{9, 8, 0}, kRegBinary},
    };
    for (const Case& c : cases) {
        RegistryClass r = At(kHkeyLocalMachine, key, c.name, kRegNone);
        EXPECT_EQ(r.GetValue(), c.expected) << c.name;
        EXPECT_EQ(r.valueType, c.type) << c.name;
    }
    // With no stored value and no default, GetValue gives an empty RegData. Once defaultValue is
    // set, it returns that instead.
    RegistryClass missing = At(kHkeyLocalMachine, key, "none");
    EXPECT_EQ(missing.GetValue(), RegData{});
    missing.defaultValue = std::string("x");
    EXPECT_EQ(missing.GetValue(), RegData{std::string("x")});
    EXPECT_EQ(missing.valueType, kRegSz);  // unchanged by a failed read
}

// SetMachine adds "\\" in front of a bare name and keeps a name that already has it. The
// two-letter "ab" is expected to leave the machine empty.
TEST_F(RegistryClassTest, AnotherMachineIsNeverReached) {
    const std::pair<const char*, const char*> names[] = {{"pc01", "\\\\pc01"}, {"\\\\pc01", "\\\\pc01"}, {"ab", ""}};
    for (auto [given, stored] : names) {
        RegistryClass r;
        r.SetMachine(given);
        EXPECT_EQ(r.Machine(), stored) << given;
    }
    orvo::reg::SetString(Hive::CurrentUser, "Software\\M", "v", "local");
    RegistryClass r = At(kHkeyCurrentUser, "Software\\M", "v");
    // With a machine set, the local store is not touched. The read returns defaultValue, and the
    // write reports success but leaves "local" in place.
    r.SetMachine("pc01");
    r.defaultValue = std::string("fallback");
    EXPECT_EQ(r.GetValue(), RegData{std::string("fallback")});
    ControlError error;
    EXPECT_TRUE(r.SetValue(std::string("remote"), &error));
    EXPECT_EQ(orvo::reg::GetString(Hive::CurrentUser, "Software\\M", "v"), "local");
}

// Before the key exists, EnumerateValues succeeds and empties the vector it is given, dropping
// "stale".
TEST_F(RegistryClassTest, KeysAndListings) {
    RegistryClass r = At(kHkeyCurrentUser, "Software\\K", "");
    EXPECT_FALSE(r.KeyExists());
    std::vector<std::string> names{"stale"};
    EXPECT_TRUE(r.EnumerateValues(&names));
    EXPECT_TRUE(names.empty());
    ControlError error;
    ASSERT_TRUE(r.CreateKey(&error));
    EXPECT_TRUE(r.KeyExists());
    for (const char* sub : {"One", "Two", "Three"}) orvo::reg::CreateKey(Hive::CurrentUser, std::string("Software\\K\\") + sub);
    orvo::reg::SetString(Hive::CurrentUser, "Software\\K", "a", "1");
    orvo::reg::SetString(Hive::CurrentUser, "Software\\K", "b", "2");
    EXPECT_TRUE(r.EnumerateSections(&names));
    // EnumerateSections lists the three subkeys. Only the count is checked, not their order.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_TRUE(r.EnumerateValues(&names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // While the key has subkeys, DeleteKey fails with the short text that names no key.
    EXPECT_FALSE(r.DeleteKey(&error));  // it has subkeys
    EXPECT_EQ(error.description, "Failed to delete registry");
    r.valueKey = "a";
    EXPECT_TRUE(r.DeleteValue(&error));
    // Deleting the same value a second time fails, and the description then names the key and
    // value.
    EXPECT_FALSE(r.DeleteValue(&error));
    EXPECT_EQ(error.description, "Failed to delete registry Key: '-2147483647',Section: 'Software\\K',Key: 'a");
    // When the key itself is missing, the failure comes from opening it for delete access, and the
    // text is different.
    RegistryClass gone = At(kHkeyCurrentUser, "Software\\Gone", "a");
    EXPECT_FALSE(gone.DeleteValue(&error));
    EXPECT_EQ(error.description, "Failed to open key '-2147483647',Section: 'Software\\Gone' for delete access");
    RegistryClass leaf = At(kHkeyCurrentUser, "Software\\K\\One", "");
    EXPECT_TRUE(leaf.DeleteKey(&error));
    EXPECT_FALSE(leaf.KeyExists());
}

// The association is written under the root class hive and again under LocalMachine
// SOFTWARE\Classes. The exe path is trimmed of spaces and quoted, and the document is passed as
// "%1". An empty printMenuText gives "&Print", supportInstall adds an "&Install <extension>" verb,
// and the icon index follows the quoted path after a comma.
TEST_F(RegistryClassTest, FileAssociationsInBothClassRegistries) {
    RegistryClass r;
    RegistryClass::Association a;
    a.exePath = "  C:\\Apps\\view.exe ";
    a.className = "Orvo.Page";
    a.classDescription = "Orvo page";
    a.association = "opg";
    a.supportPrint = true;
    a.printMenuText = "";
    a.supportInstall = true;
    a.defaultIconIndex = 2;
    ControlError error;
    ASSERT_TRUE(r.CreateEXEAssociation(a, &error)) << error.description;
    struct Expect {
        const char* key;
        const char* text;
    };
    const Expect expected[] = {
        {".opg", "Orvo.Page"},
        {"Orvo.Page", "Orvo page"},
        {"Orvo.Page\\shell\\open", "&Open"},
        {"Orvo.Page\\shell\\open\\command", "\"C:\\Apps\\view.exe\" \"%1\""},
        {"Orvo.Page\\shell\\print", "&Print"},
        {"Orvo.Page\\shell\\print\\command", "\"C:\\Apps\\view.exe\" /p \"%1\""},
        {"Orvo.Page\\shell\\add", "&Install opg"},
        {"Orvo.Page\\shell\\add\\command", "\"C:\\Apps\\view.exe\" /a \"%1\""},
        {"Orvo.Page\\DefaultIcon", "\"C:\\Apps\\view.exe\",2"},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, e.key, ""), e.text) << e.key;
        EXPECT_EQ(orvo::reg::GetString(Hive::LocalMachine, std::string("SOFTWARE\\Classes\\") + e.key, ""), e.text);
    }
    // No "new" verb is created for these settings.
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, "Orvo.Page\\shell\\new"));
    // After the association is written, classKey is left set to LocalMachine.
    EXPECT_EQ(r.classKey, static_cast<int32_t>(kHkeyLocalMachine));

    // The parameter list must come as Name/Text/Command triples, so two items are rejected.
    EXPECT_FALSE(r.CreateAdditionalEXEAssociations("Orvo.Page", {"a", "b"}, true, &error));
    EXPECT_EQ(error.description,
              "Invalid parameter list passed to CreateAdditionalEXEAssociations    expected Name/Text/Command");
    // An empty list for a class that was never written reports the undefined class.
    EXPECT_FALSE(r.CreateAdditionalEXEAssociations("Orvo.None", {}, true, &error));
    EXPECT_EQ(error.description, "Error - attempt to create additional associations before class defined.");
    // A valid triple adds shell\<name> with the text as its default and a command subkey holding
    // the command exactly as given.
    ASSERT_TRUE(r.CreateAdditionalEXEAssociations("Orvo.Page", {"sign", "&Sign", "sign.exe \"%1\""}, true, &error));
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, "Orvo.Page\\shell\\sign", ""), "&Sign");
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, "Orvo.Page\\shell\\sign\\command", ""), "sign.exe \"%1\"");
}

}  // namespace
}  // namespace plenvo
