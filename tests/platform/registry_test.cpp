/*
 * Tests the registry emulation: keys live in hives, key paths and value names match in any letter
 * case, and values carry a type with its bytes. State is stored under paths::Root() in a registry
 * folder with a .key file per key, and each test starts from ResetTestEnvironment. The tests check
 * lookups, listings and deletion of whole trees. They also check that failed writes and writes to
 * a damaged key leave the old state, and that threads writing one key lose nothing. A second
 * anonymous namespace reuses the Registry fixture for typed values and type names.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace {

namespace reg = orvo::reg;
using reg::Hive;

class Registry : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
};

TEST_F(Registry, KeysAndNamesIgnoreLetterCase) {
    ASSERT_TRUE(reg::SetString(Hive::CurrentUser, R"(Software\Orvo\Runner)", "Path", "/opt/kelvor"));
    // A leading separator, a doubled backslash, a forward slash and a trailing backslash all
    // resolve to the same key.
    const std::pair<const char*, const char*> spellings[] = {
        {R"(Software\Orvo\Runner)", "Path"},   {R"(SOFTWARE\ORVO\RUNNER)", "PATH"},
        {R"(software\orvo\runner\)", "path"},  {R"(\Software\\Orvo/Runner)", "pAtH"},
    };
    for (const auto& [key, name] : spellings) {
        EXPECT_TRUE(reg::KeyExists(Hive::CurrentUser, key)) << key;
        EXPECT_EQ(reg::GetString(Hive::CurrentUser, key, name), "/opt/kelvor") << key << " " << name;
    }
    // Another spelling writes the same value and keeps the first spelling for listing.
    ASSERT_TRUE(reg::SetString(Hive::CurrentUser, R"(SOFTWARE\orvo\RUNNER)", "PATH", "/new"));
    EXPECT_EQ(reg::ListValues(Hive::CurrentUser, R"(software\orvo\runner)"), std::vector<std::string>{"Path"});
    EXPECT_EQ(reg::ListSubkeys(Hive::CurrentUser, "software"), std::vector<std::string>{"Orvo"});
    EXPECT_EQ(reg::GetString(Hive::CurrentUser, R"(Software\Orvo\Runner)", "Path"), "/new");
    // Hives stay apart.
    EXPECT_FALSE(reg::KeyExists(Hive::LocalMachine, R"(Software\Orvo\Runner)"));
}

TEST_F(Registry, ValueTypesAndNames) {
    const std::string key = R"(Software\Orvo\Types)";
    // Six bytes with a leading NUL, so the length is given explicitly.
    const std::string binary("\0\x01\xff\n %", 6);
    ASSERT_TRUE(reg::SetDWord(Hive::LocalMachine, key, "Enabled", 0x80000001u));
    ASSERT_TRUE(reg::SetValue(Hive::LocalMachine, key, "Blob", {reg::ValueType::Binary, binary}));
    ASSERT_TRUE(reg::SetString(Hive::LocalMachine, key, "", "default value"));
    // The value is stored with its embedded NUL, but GetString returns only the text before it.
    ASSERT_TRUE(reg::SetString(Hive::LocalMachine, key, "odd name =\t%", std::string("cut\0here", 8)));

    EXPECT_EQ(reg::GetDWord(Hive::LocalMachine, key, "enabled"), 0x80000001u);
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "Enabled"), std::nullopt);  // not text
    EXPECT_EQ(reg::GetValue(Hive::LocalMachine, key, "blob")->data, binary);
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, ""), "default value");
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, key, "ODD NAME =\t%"), "cut");
    EXPECT_EQ(reg::GetDWord(Hive::LocalMachine, key, "missing"), std::nullopt);
    // Values list in the order they were first set, the unnamed default included as an empty name.
    EXPECT_EQ(reg::ListValues(Hive::LocalMachine, key),
              (std::vector<std::string>{"Enabled", "Blob", "", "odd name =\t%"}));

    // Deletion matches the name in any letter case and fails once the value is gone.
    EXPECT_TRUE(reg::DeleteValue(Hive::LocalMachine, key, "BLOB"));
    EXPECT_FALSE(reg::DeleteValue(Hive::LocalMachine, key, "Blob"));
    EXPECT_EQ(reg::GetValue(Hive::LocalMachine, key, "Blob"), std::nullopt);
}

TEST_F(Registry, KeyNamesOfAnyText) {
    // Dot names, a percent sign, blanks, non-ASCII letters and two long names differing only in
    // their last character must each make a separate key.
    const std::string names[] = {"..", ".key", "a%2Eb", "with blank", "Ünïcode", std::string(300, 'k'),
                                 std::string(300, 'k') + "x"};
    for (const std::string& name : names) {
        ASSERT_TRUE(reg::SetString(Hive::CurrentUser, "Odd\\" + name, "v", name)) << name;
    }
    for (const std::string& name : names) {
        EXPECT_EQ(reg::GetString(Hive::CurrentUser, "Odd\\" + name, "v"), name) << name;
    }
    EXPECT_EQ(reg::ListSubkeys(Hive::CurrentUser, "Odd").size(), std::size(names));
}

TEST_F(Registry, ClassesRootIsMachineSoftwareClasses) {
    // Writes to ClassesRoot appear under LocalMachine's Software\Classes; ParseHive accepts long
    // and short hive names in any letter case.
    ASSERT_TRUE(reg::SetString(Hive::ClassesRoot, R"(.ibd\shell)", "", "open"));
    EXPECT_EQ(reg::GetString(Hive::LocalMachine, R"(Software\Classes\.IBD\Shell)", ""), "open");
    EXPECT_EQ(reg::ParseHive("hkey_classes_root"), Hive::ClassesRoot);
    EXPECT_EQ(reg::ParseHive("HkCu"), Hive::CurrentUser);
    EXPECT_EQ(reg::ParseHive("HKLM"), Hive::LocalMachine);
    EXPECT_EQ(reg::ParseHive("HKEY_USERS"), Hive::Users);
    EXPECT_EQ(reg::ParseHive("HKXX"), std::nullopt);
}

TEST_F(Registry, DeleteKeyTakesTheWholeTree) {
    const std::string debug = R"(SOFTWARE\Orvo\CLIENT\DEBUG_FILELOG_MESSAGES)";
    ASSERT_TRUE(reg::SetString(Hive::CurrentUser, debug + R"(\Sub\Deeper)", "x", "1"));
    ASSERT_TRUE(reg::CreateKey(Hive::CurrentUser, R"(Software\Orvo\CLIENT\NoReg)"));
    // Deletion matches in any letter case, takes every subkey and leaves the sibling NoReg.
    EXPECT_TRUE(reg::DeleteKey(Hive::CurrentUser, R"(software\orvo\client\debug_filelog_messages)"));
    EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, debug));
    EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, debug));
    EXPECT_EQ(reg::ListSubkeys(Hive::CurrentUser, R"(Software\Orvo\Client)"), std::vector<std::string>{"NoReg"});
    EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, ""));  // never a whole hive
}

TEST_F(Registry, FailedWritesKeepTheOldState) {
    const std::string key = R"(Software\Orvo\Runner)";
    ASSERT_TRUE(reg::SetString(Hive::CurrentUser, key, "Path", "/old"));
    // While the variable is set, every kind of write fails. After it is cleared, the value, the
    // value list and the absent Fresh key show that nothing changed.
    setenv("ORVO_REG_FAIL_WRITES", "1", 1);
    EXPECT_FALSE(reg::SetString(Hive::CurrentUser, key, "Path", "/new"));
    EXPECT_FALSE(reg::SetDWord(Hive::CurrentUser, key, "Other", 1));
    EXPECT_FALSE(reg::CreateKey(Hive::CurrentUser, "Software\\Fresh"));
    EXPECT_FALSE(reg::DeleteValue(Hive::CurrentUser, key, "Path"));
    EXPECT_FALSE(reg::DeleteKey(Hive::CurrentUser, key));
    unsetenv("ORVO_REG_FAIL_WRITES");
    EXPECT_EQ(reg::GetString(Hive::CurrentUser, key, "Path"), "/old");
    EXPECT_EQ(reg::ListValues(Hive::CurrentUser, key), std::vector<std::string>{"Path"});
    EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, "Software\\Fresh"));
}

TEST_F(Registry, DamagedKeyIsNeverOverwrittenWithLess) {
    ASSERT_TRUE(reg::SetString(Hive::CurrentUser, "Software\\T", "a", "1"));
    // The on-disk path uses the lowercased hive and key names.
    const std::string file = orvo::paths::Root() + "/registry/hkey_current_user/software/t/.key";
    ASSERT_TRUE(orvo::test::FileExists(file));
    orvo::test::WriteFile(file, "garbage that is not a key\n");
    // An unparseable .key makes reads return nothing and makes writes fail without touching the
    // file.
    EXPECT_EQ(reg::GetString(Hive::CurrentUser, "Software\\T", "a"), std::nullopt);
    EXPECT_FALSE(reg::SetString(Hive::CurrentUser, "Software\\T", "b", "2"));
    EXPECT_EQ(orvo::test::ReadFile(file), "garbage that is not a key\n");
}

TEST_F(Registry, ConcurrentThreadsLoseNoValue) {
    constexpr int kThreads = 8;
    constexpr int kValuesEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kValuesEach; ++i) {
                reg::SetDWord(Hive::CurrentUser, "Software\\Shared", "t" + std::to_string(t) + "_" + std::to_string(i),
                              static_cast<uint32_t>(i));
            }
        });
    }
    for (std::thread& t : threads) t.join();
    // 8 threads times 25 values on one key gives 200, and the last value of thread 7 holds 24.
    EXPECT_EQ(reg::ListValues(Hive::CurrentUser, "Software\\Shared").size(), size_t{kThreads * kValuesEach});
    EXPECT_EQ(reg::GetDWord(Hive::CurrentUser, "Software\\Shared", "t7_24"), 24u);
}

}  // namespace

namespace {

TEST_F(Registry, EveryTypeKeepsItsBytes) {
    const std::string key = R"(Software\Orvo\AllTypes)";
    struct Case {
        const char* name;
        reg::Value value;
        std::string bytes;  // as the system reports them
    };
    // Bytes are what the system would report: strings end in a NUL, the multi-string ends in two,
    // and the DWORD and QWORD are little-endian. Types that are plain bytes, including an unknown
    // 0x1234, pass through unchanged.
    const Case cases[] = {
        {"sz", {reg::ValueType::String, "text"}, std::string("text\0", 5)},
        {"expand", {reg::ValueType::ExpandString, "%TEMP%\\a"}, std::string("%TEMP%\\a\0", 9)},
        {"multi", reg::Value::MultiString({"one", "", "three"}), std::string("one\0\0three\0\0", 12)},
        {"binary", {reg::ValueType::Binary, std::string("\0\xff\n", 3)}, std::string("\0\xff\n", 3)},
        {"dword", reg::Value::DWord(0x01020304u), "\x04\x03\x02\x01"},
        {"big", {reg::ValueType::DWordBigEndian, std::string("\0\0\x01\0", 4)}, std::string("\0\0\x01\0", 4)},
        {"qword", reg::Value::QWord(0x0102030405060708ULL), "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {"none", {reg::ValueType::None, ""}, ""},
        {"odd", {static_cast<reg::ValueType>(0x1234), "zz"}, "zz"},
    };
    for (const Case& c : cases) ASSERT_TRUE(reg::SetValue(Hive::Users, key, c.name, c.value)) << c.name;
    std::vector<reg::ValueInfo> listed = reg::ListValuesWithTypes(Hive::Users, key);
    ASSERT_EQ(listed.size(), std::size(cases));
    // Listing follows insertion order, so entry i matches case i, and FromBytes must rebuild the
    // same data from Bytes.
    for (size_t i = 0; i < listed.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(listed[i].name, c.name);
        EXPECT_EQ(listed[i].type, c.value.type) << c.name;
        std::optional<reg::Value> read = reg::GetValue(Hive::Users, key, c.name);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->Bytes(), c.bytes) << c.name;
        EXPECT_EQ(reg::Value::FromBytes(read->type, read->Bytes()).data, read->data) << c.name;
    }
    // The empty second string ends the multi-string list early, leaving only one.
    EXPECT_EQ(reg::GetValue(Hive::Users, key, "multi")->AsMultiString(), std::vector<std::string>{"one"});
    // The big-endian bytes 00 00 01 00 read as 256.
    EXPECT_EQ(reg::GetDWord(Hive::Users, key, "big"), 256u);  // read in its own byte order
    EXPECT_EQ(reg::GetValue(Hive::Users, key, "qword")->AsQWord(), 0x0102030405060708ULL);
    EXPECT_FALSE(reg::KeyExists(Hive::CurrentUser, key)) << "the users hive is a hive of its own";

    setenv("ORVO_TEST_DIR", "/data/x", 1);
    // Expansion matches the variable name in any letter case and leaves the unset %NOPE% as
    // written. A plain string comes back unchanged, and a DWORD gives nothing.
    ASSERT_TRUE(reg::SetValue(Hive::Users, key, "path", {reg::ValueType::ExpandString, "%orvo_test_dir%\\%NOPE%"}));
    EXPECT_EQ(reg::GetExpandedString(Hive::Users, key, "path"), "/data/x\\%NOPE%");
    EXPECT_EQ(reg::GetExpandedString(Hive::Users, key, "sz"), "text");
    EXPECT_EQ(reg::GetExpandedString(Hive::Users, key, "dword"), std::nullopt);
    unsetenv("ORVO_TEST_DIR");
}

TEST(RegistryTypeNames, RoundTrip) {
    // Type names parse in any letter case, with or without the REG_ prefix, and accept the
    // DWORD_LITTLE_ENDIAN alias and the REG_0x form for unknown numbers. TypeName writes the full
    // prefixed form.
    const std::pair<const char*, reg::ValueType> cases[] = {
        {"REG_SZ", reg::ValueType::String},          {"reg_expand_sz", reg::ValueType::ExpandString},
        {"MULTI_SZ", reg::ValueType::MultiString},   {"REG_DWORD_LITTLE_ENDIAN", reg::ValueType::DWord},
        {"REG_QWORD", reg::ValueType::QWord},        {"REG_0x00001234", static_cast<reg::ValueType>(0x1234)},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(reg::ParseTypeName(text), type) << text;
    EXPECT_EQ(reg::TypeName(reg::ValueType::MultiString), "REG_MULTI_SZ");
    EXPECT_EQ(reg::TypeName(static_cast<reg::ValueType>(0x1234)), "REG_0x00001234");
    EXPECT_EQ(reg::ParseTypeName("REG_WHATEVER"), std::nullopt);
}

}  // namespace
