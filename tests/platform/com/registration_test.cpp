/*
 * Builds a type library from a text description, registers it and a control class in the registry,
 * and reads both back. kDescription is parsed by ParseTypeLibraryText, or wrapped by
 * MakeTypeLibraryResource and loaded by LoadTypeLibrary. The result feeds RegisterTypeLibrary,
 * while a ClassRegistration drives RegisterClassKeys. The tests check single keys under HKCR and
 * compare whole-tree snapshots from ListTree before and after. Each Registration test starts from
 * ResetTestEnvironment, which leaves HKCR empty, and the last test reads version sections from
 * built programs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/com/class_registration.h"
#include "platform/com/file_version.h"
#include "platform/com/member_table.h"
#include "platform/com/object_loader.h"
#include "platform/com/type_library.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace orvo::com {
namespace {

// A library line gives the guid, version, lcid and flags; dispinterface and events blocks list
// numbered properties and methods up to end; a coclass names its default and source interfaces.
// The 2.25 version, lcid 0x409 and the ids -552 and 0x40030002 are checked below.
const char kDescription[] =
    "# a small library\n"
    "library TestLib {11111111-2222-3333-4444-555555555555} 2.25 lcid 0x409 control\n"
    "helpstring \"Test \\\"library\\\"\"\n"
    "dispinterface _DTest {AAAAAAAA-2222-3333-4444-555555555555} \"Dispatch\" dual hidden\n"
    "  property 1 Name BSTR \"the name\"\n"
    "  property 0x40030002 Size I2 \"size\" readonly\n"
    "  method -552 AboutBox VOID () \"\"\n"
    "  method 3 Add I4 (I2 a, [optional] VARIANT b) \"adds\"\n"
    "  method 4 Fill VOID (BSTR* target) \"\"\n"
    "end\n"
    "events _DTestEvents {bbbbbbbb-2222-3333-4444-555555555555} \"Events\"\n"
    "  method 1 Changed VOID () \"\"\n"
    "end\n"
    "coclass Test {CCCCCCCC-2222-3333-4444-555555555555} \"Test Control\" control default _DTest source _DTestEvents\n";

// Every key and value under HKCR, one line each.
void ListTree(const std::string& key, std::vector<std::string>* lines) {
    // Each value of key becomes "key [name]=data", with "?" when the value cannot be read as a
    // string; values come before subkeys.
    for (const std::string& value : reg::ListValues(reg::Hive::ClassesRoot, key)) {
        lines->push_back(key + " [" + value + "]=" + reg::GetString(reg::Hive::ClassesRoot, key, value).value_or("?"));
    }
    for (const std::string& sub : reg::ListSubkeys(reg::Hive::ClassesRoot, key)) {
        // Children of the root "" get no leading backslash; deeper ones are joined with one.
        const std::string child = key.empty() ? sub : key + "\\" + sub;
        lines->push_back(child);
        // Recurses depth-first, so a subkey's whole tree follows its own line.
        ListTree(child, lines);
    }
}

// A depth-first listing of all of HKCR, used to compare the registry before and after.
std::vector<std::string> ClassesTree() {
    std::vector<std::string> lines;
    ListTree("", &lines);
    return lines;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override { test::ResetTestEnvironment(); }
    // Cleared here too, so a test that stops early at an ASSERT does not leave writes failing for
    // the next test.
    void TearDown() override { unsetenv("ORVO_REG_FAIL_WRITES"); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    TypeLibrary Library() {
        TypeLibrary library;
        std::string error;
        EXPECT_EQ(LoadTypeLibrary(MakeTypeLibraryResource(kDescription), &library, &error), kOk) << error;
        return library;
    }

    ClassRegistration Class() {
        ClassRegistration info;
        // Given in lower case; registration writes the key in upper case, as the test below reads
        // it.
        info.clsid = "{cccccccc-2222-3333-4444-555555555555}";
        info.progId = "TEST.TestCtrl.1";
        info.typeName = "Test Control";
        info.control = true;
        // Stored in the registry as decimal text: 0x20591 is 132497.
        info.miscStatus = 0x20591;
        info.typeLibId = "{11111111-2222-3333-4444-555555555555}";
        info.typeLibVersion = "2.2";
        return info;
    }
};

TEST_F(Registration, DescriptionReadsBack) {
    TypeLibrary library = Library();
    EXPECT_EQ(library.name, "TestLib");
    // The minor version is written in hex for the registry key: 25 is 0x19, so 2.25 gives "2.19".
    EXPECT_EQ(library.VersionKey(), "2.19");
    EXPECT_EQ(library.lcid, 0x409u);
    EXPECT_TRUE(library.control);
    EXPECT_EQ(library.helpString, "Test \"library\"");
    const TypeInterface* dispatch = library.FindInterface("_DTest");
    ASSERT_NE(dispatch, nullptr);
    EXPECT_TRUE(dispatch->dual && dispatch->hidden && !dispatch->events);
    // Member ids are read in hex or decimal, negative ones included.
    ASSERT_NE(dispatch->Find(0x40030002), nullptr);
    EXPECT_TRUE(dispatch->Find(0x40030002)->readOnly);
    ASSERT_NE(dispatch->Find(-552), nullptr);
    const TypeMember* add = dispatch->Find(3);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->params.size(), 2u);
    EXPECT_TRUE(add->params[1].optional);
    EXPECT_EQ(dispatch->Find(4)->params[0].type, "BSTR*");
    // The events iid is given in lower case and reads back in upper case.
    EXPECT_EQ(library.FindInterface("_DTestEvents")->iid, "{BBBBBBBB-2222-3333-4444-555555555555}");
    ASSERT_EQ(library.coclasses.size(), 1u);
    EXPECT_EQ(library.coclasses[0].defaultSource, "_DTestEvents");
}

TEST_F(Registration, EnumerationsAndPropertiesWithArguments) {
    const char text[] =
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "enum EKind\n"
        "  KIND_NONE 0\n"
        "  KIND_ROOT 0x80000000\n"
        "  KIND_ALIAS 0\n"
        "  KIND_LAST -1\n"
        "end\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n"
        "  property 1 Kind EKind \"\"\n"
        "  property 2 Item VARIANT (EKind kind, BSTR name, VARIANT* fallback) \"\"\n"
        "  method 3 Pick VOID (EKind* kind) \"\"\n"
        "end\n";
    TypeLibrary library;
    std::string error;
    ASSERT_TRUE(ParseTypeLibraryText(text, &library, &error)) << error;
    const TypeEnum* kinds = library.FindEnum("EKind");
    ASSERT_NE(kinds, nullptr);
    using Value = std::pair<std::string, int32_t>;
    // Enum names must be unique but values may repeat; 0x80000000 wraps to INT32_MIN, while
    // 0x100000000 is refused below.
    EXPECT_EQ(kinds->values, (std::vector<Value>{{"KIND_NONE", 0}, {"KIND_ROOT", INT32_MIN}, {"KIND_ALIAS", 0},
                                                 {"KIND_LAST", -1}}));
    const TypeInterface* d = library.FindInterface("D");
    // A member typed by an enum becomes I4 with the enum name kept in enumType; a pointer to one
    // becomes I4*.
    EXPECT_EQ(d->Find(1)->type, "I4");
    EXPECT_EQ(d->Find(1)->enumType, "EKind");
    const TypeMember* item = d->Find(2);
    ASSERT_EQ(item->params.size(), 3u);
    EXPECT_EQ(item->params[0].type, "I4");
    EXPECT_EQ(item->params[0].enumType, "EKind");
    EXPECT_EQ(item->params[2].type, "VARIANT*");
    EXPECT_EQ(d->Find(3)->params[0].type, "I4*");

    MemberInfo info;
    // ToMemberInfo turns the text types into VarType values and marks pointer types as byRef.
    ASSERT_TRUE(ToMemberInfo(*item, &info));
    EXPECT_EQ(info.kind, MemberKind::Property);
    ASSERT_EQ(info.params.size(), 3u);
    EXPECT_EQ(info.params[0].type, VarType::I4);
    EXPECT_TRUE(info.params[2].byRef);
    // A field cannot take the arguments.
    DispatchTable table;
    // The builder binds names against interface d and records problems: a field for a property
    // that takes arguments is refused, and members left without a handler are reported.
    MemberTableBuilder members(&table, d);
    int32_t kind = 0;
    members.Field("Kind", &kind);
    std::string itemField;
    members.Field("Item", &itemField);
    EXPECT_EQ(members.Problems(), (std::vector<std::string>{"Item takes arguments", "no handler for Item",
                                                            "no handler for Pick"}));
}

TEST_F(Registration, DamagedResourceIsRefused) {
    const std::string good = MakeTypeLibraryResource(kDescription);
    std::string flipped = good;
    flipped[flipped.size() - 10] ^= 0x20;  // one letter of the body changes case
    std::string truncated = good.substr(0, good.size() - 1);
    std::string noHeader = good.substr(1);
    TypeLibrary library;
    // Changing one letter, dropping the last or first byte, or passing an empty resource each
    // makes LoadTypeLibrary return kTypeLibInvalid.
    for (const std::string& damaged : {flipped, truncated, noHeader, std::string()}) {
        EXPECT_EQ(LoadTypeLibrary(damaged, &library), kTypeLibInvalid);
    }
}

TEST_F(Registration, MalformedDescriptionsAreRefused) {
    // The unlabelled cases are a non-numeric enum value, a value beyond 32 bits, a name used twice
    // in one enum, and an enum declared twice.
    const char* const bad[] = {
        "",                                                                         // no library line
        "library L {1} 1.0 lcid 0\n",                                               // bad guid
        "library L {11111111-2222-3333-4444-555555555555} 1 lcid 0\n",             // bad version
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nfoo\n",      // unknown keyword
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n",          // no end
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n"
        "property 1 a BSTR \"\"\nproperty 1 b BSTR \"\"\nend\n",                  // id used twice
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n"
        "method 1 a WIDGET () \"\"\nend\n",                                         // unknown type
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "coclass C {11111111-2222-3333-4444-555555555555} \"\" default Nowhere\n",  // unknown interface
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n"
        "property 1 a E \"\"\nend\nenum E\nA 1\nend\n",                           // enum used before it is declared
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum E\nA 1\n",  // enum without end
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum E\nA one\nend\n",
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum E\nA 0x100000000\nend\n",
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum E\nA 1\nA 2\nend\n",
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum I4\nend\n",  // a built-in type's name
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\nenum E\nend\nenum E\nend\n",
        "library L {11111111-2222-3333-4444-555555555555} 1.0 lcid 0\n"
        "dispinterface D {11111111-2222-3333-4444-555555555555} \"\"\n"
        "property 1 a BSTR () \"\"\nend\n",                                            // arguments, but none
    };
    // Each text must fail both as plain text and as a resource, so loading a resource refuses what
    // the parser refuses.
    for (const char* text : bad) {
        TypeLibrary library;
        std::string error;
        EXPECT_FALSE(ParseTypeLibraryText(text, &library, &error)) << text;
        EXPECT_EQ(LoadTypeLibrary(MakeTypeLibraryResource(text), &library), kTypeLibInvalid) << text;
    }
}

TEST_F(Registration, RegisteringWritesWhatContainersLookFor) {
    TypeLibrary library = Library();
    // RegisterTypeLibrary writes the TypeLib key and an Interface key for _DTest that points back
    // at the library; RegisterClassKeys writes the CLSID and ProgID keys.
    ASSERT_EQ(RegisterTypeLibrary(library, "/opt/test/Test.so"), kOk);
    ASSERT_EQ(RegisterClassKeys(Class(), "/opt/test/Test.so"), kOk);
    using reg::Hive;
    const std::string lib = "TypeLib\\{11111111-2222-3333-4444-555555555555}\\2.19";
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, lib, ""), "Test \"library\"");
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, lib + "\\FLAGS", ""), "2");
    // The lcid becomes a hex subkey without a prefix, and the module path sits under its linux
    // subkey.
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, lib + "\\409\\linux", ""), "/opt/test/Test.so");
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, "Interface\\{AAAAAAAA-2222-3333-4444-555555555555}\\TypeLib", ""),
              "{11111111-2222-3333-4444-555555555555}");
    const std::string cls = "CLSID\\{CCCCCCCC-2222-3333-4444-555555555555}";
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, cls, ""), "Test Control");
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, cls + "\\InprocServer32", ""), "/opt/test/Test.so");
    // The class is registered in-process with the given module and the Apartment threading model.
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, cls + "\\MiscStatus\\1", ""), "132497");
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, cls + "\\ProgID", ""), "TEST.TestCtrl.1");
    // The ProgID key is also found through a lower-case path.
    EXPECT_EQ(reg::GetString(Hive::ClassesRoot, "test.testctrl.1\\CLSID", ""), "{CCCCCCCC-2222-3333-4444-555555555555}");

    std::string clsid;
    EXPECT_EQ(ClassIdFromProgId("TEST.TestCtrl.1", &clsid), kOk);
    EXPECT_EQ(clsid, "{CCCCCCCC-2222-3333-4444-555555555555}");
    std::string module;
    // A lookup by the lower-case CLSID still finds the class.
    EXPECT_EQ(ServerModuleOfClass("{cccccccc-2222-3333-4444-555555555555}", &module), kOk);
    EXPECT_EQ(module, "/opt/test/Test.so");
}

TEST_F(Registration, UnregisteringLeavesNoKeys) {
    // A key registered by another class, which must survive; the snapshot includes it.
    reg::SetString(reg::Hive::ClassesRoot, "CLSID\\{99999999-2222-3333-4444-555555555555}", "", "someone else");
    const std::vector<std::string> before = ClassesTree();
    TypeLibrary library = Library();
    ASSERT_EQ(RegisterTypeLibrary(library, "/opt/test/Test.so"), kOk);
    ASSERT_EQ(RegisterClassKeys(Class(), "/opt/test/Test.so"), kOk);
    EXPECT_NE(ClassesTree(), before);
    EXPECT_EQ(UnregisterTypeLibrary(library), kOk);
    EXPECT_EQ(UnregisterClassKeys(Class()), kOk);
    EXPECT_EQ(ClassesTree(), before);
    // Again, with nothing left to remove.
    EXPECT_EQ(UnregisterTypeLibrary(library), kOk);
    EXPECT_EQ(UnregisterClassKeys(Class()), kOk);
}

TEST_F(Registration, CategoriesOutliveTheClass) {
    ClassRegistration info = Class();
    info.categories = {{"{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "Controls that are safely scriptable"},
                       {"{7DD95802-9882-11CF-9FA9-00AA006C42C4}", std::string(200, 'd')}};
    ASSERT_EQ(RegisterClassKeys(info, "/opt/test/Test.so"), kOk);
    const std::string category = "Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
    // A category description of 200 characters is stored cut to 127.
    EXPECT_EQ(reg::GetString(reg::Hive::ClassesRoot, category, "409"), std::string(127, 'd'));
    EXPECT_TRUE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\{CCCCCCCC-2222-3333-4444-555555555555}\\"
                                                        "Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    // Unregistering removes the class key and its Implemented Categories but keeps the Component
    // Categories key.
    ASSERT_EQ(UnregisterClassKeys(info), kOk);
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\{CCCCCCCC-2222-3333-4444-555555555555}"));
    EXPECT_TRUE(reg::KeyExists(reg::Hive::ClassesRoot, category));

    info.categories = {{"not a guid", "x"}};
    // A category id that is not a GUID refuses the whole registration, and no CLSID key is left
    // behind.
    EXPECT_EQ(RegisterClassKeys(info, "/opt/test/Test.so"), kInvalidArg);
    EXPECT_FALSE(reg::KeyExists(reg::Hive::ClassesRoot, "CLSID\\{CCCCCCCC-2222-3333-4444-555555555555}"));
}

TEST_F(Registration, FailedWritesLeaveNothingBehind) {
    // The switch makes registry writes fail; both calls must report kRegistryAccess and leave HKCR
    // as empty as it started.
    setenv("ORVO_REG_FAIL_WRITES", "1", 1);
    EXPECT_EQ(RegisterTypeLibrary(Library(), "/opt/test/Test.so"), kRegistryAccess);
    EXPECT_EQ(RegisterClassKeys(Class(), "/opt/test/Test.so"), kRegistryAccess);
    unsetenv("ORVO_REG_FAIL_WRITES");
    EXPECT_TRUE(ClassesTree().empty());
}

TEST_F(Registration, CreationReportsWhatIsMissing) {
    std::shared_ptr<DispatchObject> object;
    // A name that is neither a registered ProgID nor a braced GUID gives kInvalidClassString, one
    // with a backslash included; a well-formed GUID with no CLSID key gives kClassNotRegistered.
    EXPECT_EQ(CreateObject("NOSUCH.Thing.1", &object), kInvalidClassString);
    EXPECT_EQ(CreateObject("..\\CLSID", &object), kInvalidClassString);
    EXPECT_EQ(CreateObject("{CCCCCCCC-2222-3333-4444-555555555555}", &object), kClassNotRegistered);

    ASSERT_EQ(RegisterClassKeys(Class(), test::TestRoot() + "/no-such-module.so"), kOk);
    // The class is registered, but its module file does not exist.
    EXPECT_EQ(CreateObject("TEST.TestCtrl.1", &object), kModuleNotFound);

    // A ProgID whose CLSID has no class key reports the class as unregistered, and object stays
    // null.
    reg::SetString(reg::Hive::ClassesRoot, "ORPHAN.Thing.1\\CLSID", "", "{DDDDDDDD-2222-3333-4444-555555555555}");
    EXPECT_EQ(CreateObject("ORPHAN.Thing.1", &object), kClassNotRegistered);
    EXPECT_EQ(object, nullptr);
}

// The expected result of ReadFileVersion for one program in ORVO_BIN_DIR.
struct VersionCase {
    const char* file;
    bool found;
    const char* version;
};

TEST(FileVersion, ReadFromTheVersionSection) {
    test::ResetTestEnvironment();
    const std::string text = test::TestRoot() + "/text.exe";
    test::WriteFile(text, "MZ not an ELF file");
    const std::string bin = ORVO_BIN_DIR;
    // The first program carries a version section, the plain one has none, and the third does not
    // exist; only the first yields a version.
    const VersionCase cases[] = {
        {"argv-recorder", true, "2.1.0.7"},
        {"argv-recorder-plain", false, ""},
        {"missing", false, ""},
    };
    for (const VersionCase& c : cases) {
        FileVersion version;
        EXPECT_EQ(ReadFileVersion(bin + "/" + c.file, &version), c.found) << c.file;
        if (c.found) {
            EXPECT_EQ(FormatFileVersion(version), c.version);
        }
    }
    FileVersion version;
    // A file that is not ELF is refused, whatever its first bytes are.
    EXPECT_FALSE(ReadFileVersion(text, &version));
}

}  // namespace
}  // namespace orvo::com
