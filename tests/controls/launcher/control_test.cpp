/*
 * Checks the launcher control's automation surface against itself and against its type library.
 * Each test gets a fresh LanvikCtrl from the fixture and drives it through name lookup, property
 * puts and gets, method calls, saving and loading, drawing and verbs. The dispatch map returned by
 * Members() ties the tests together. Its names must resolve in any letter case to its ids. The
 * loaded library's dispatch and event interfaces must match it by id, name, kind and parameter
 * count. Property tests read results back through Strings() to see which field each name fills.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "controls/launcher/lanvik_ctrl.h"
#include "controls/launcher/lanvik_module.h"
#include "platform/com/type_library.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

using orvo::text::Upper;
using orvo::com::DispId;
using orvo::com::kOk;
using orvo::com::Variant;

class Control : public ::testing::Test {
protected:
    // The shared test environment is reset before every test body, so each test starts from the
    // same registry and file state.
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
    LanvikCtrl control;
};

// A page reaches every member by name in any letter case; two members that
// share an id or a name would shadow each other.
TEST_F(Control, EveryMemberAnswersToItsNameInAnyCase) {
    // Ids and upper-cased names are collected as the loop goes, so a second entry with an id or a
    // name already seen makes insert's second member false.
    std::set<DispId> ids;
    std::set<std::string> names;
    for (const auto& entry : control.Members().Entries()) {
        const std::string& name = entry.info.name;
        EXPECT_TRUE(ids.insert(entry.info.id).second) << "id " << entry.info.id << " twice";
        // Upper-casing before inserting makes two names that differ only in letter case count as
        // the same name.
        EXPECT_TRUE(names.insert(Upper(name)).second) << name << " twice";
        // Each name is looked up as stored and all upper-case: a name such as setAppString is
        // tried as "setAppString" and as "SETAPPSTRING", and both must give the entry's id.
        for (const std::string& spelling : {name, Upper(name)}) {
            // found starts at 0, so a lookup that returns kOk without writing an id fails the
            // comparison below unless the entry's id is 0.
            DispId found = 0;
            EXPECT_EQ(control.GetIDsOfNames(spelling, &found), kOk) << spelling;
            EXPECT_EQ(found, entry.info.id) << spelling;
        }
    }
}

TEST_F(Control, PropertiesOutsideTheTypeLibraryWorkByName) {
    // "PORT" is spelled in upper case while the others are lower, so the loop also shows property
    // names matching in any case.
    for (const char* name : {"user", "host", "pass", "PORT"}) {
        ASSERT_EQ(control.PutProperty(name, Variant::BStr(std::string("v-") + name)), kOk) << name;
        Variant value;
        ASSERT_EQ(control.GetProperty(name, &value), kOk);
        EXPECT_EQ(value.bstr(), std::string("v-") + name);
    }
    // The stored value keeps the text as put: "v-PORT" lands in the port field even though the
    // field is reached by an upper-case name.
    EXPECT_EQ(control.Strings().user, "v-user");
    EXPECT_EQ(control.Strings().port, "v-PORT");
}

TEST_F(Control, GetVersionIgnoresTheProperties) {
    // executablePath is set first, so a version that depended on it would differ from the fixed
    // string expected below.
    control.PutProperty("executablePath", Variant::BStr("C:\\x.exe"));
    Variant version;
    // The method name is all lower case and the argument list empty.
    ASSERT_EQ(control.CallMethod("getversion", {}, &version), kOk);
    EXPECT_EQ(version, Variant::BStr("20110912"));
}

TEST_F(Control, PropertyWritesMarkModifiedButTheSettersDoNot) {
    // setAppString fills allowedApps, yet this call and setAuthToken with an empty string leave
    // IsModified false; only the PutProperty call below sets it.
    ASSERT_EQ(control.CallMethod("setAppString", {Variant::BStr("list")}), kOk);
    EXPECT_EQ(control.Strings().allowedApps, "list");
    ASSERT_EQ(control.CallMethod("setAuthToken", {Variant::BStr("")}), kOk);
    EXPECT_FALSE(control.IsModified());
    ASSERT_EQ(control.PutProperty("commandline", Variant::BStr("-x")), kOk);
    EXPECT_TRUE(control.IsModified());
}

TEST_F(Control, SavedStateHoldsOnlyTheVersion) {
    control.PutProperty("executablePath", Variant::BStr("C:\\x.exe"));
    control.PutProperty("user", Variant::BStr("ann"));
    orvo::com::PropertyBag bag;
    // Two properties are set beforehand, yet the bag afterwards holds one name only.
    ASSERT_EQ(control.Save(&bag, true), kOk);
    EXPECT_EQ(bag.Names(), std::vector<std::string>{"_Version"});
    Variant version;
    ASSERT_EQ(bag.Read("_Version", &version), kOk);
    // The version is stored as a four-byte integer variant.
    EXPECT_EQ(version, Variant::I4(0x10000));

    // A second control loading that bag gets no path and no user back, only the version, which
    // LoadedVersion reports as an unsigned value.
    LanvikCtrl reloaded;
    ASSERT_EQ(reloaded.Load(bag), kOk);
    EXPECT_EQ(reloaded.Strings().executablePath, "");
    EXPECT_EQ(reloaded.Strings().user, "");
    EXPECT_EQ(reloaded.LoadedVersion(), 0x10000u);
}

TEST_F(Control, Drawing) {
    orvo::com::RecordingCanvas canvas;
    // The recording canvas turns each drawing call into one text line, so the order matters: the
    // white fill of the 40 by 20 bounds comes before the ellipse over the same bounds.
    control.OnDraw(canvas, {0, 0, 40, 20});
    EXPECT_EQ(canvas.Lines(), (std::vector<std::string>{"fill 0 0 40 20 white", "ellipse 0 0 40 20"}));
    std::string outcome;
    // The frame creates its page by class id: nothing is registered here.
    EXPECT_EQ(control.DoVerb("Properties", &outcome), orvo::com::kClassNotRegistered);
}

// A client bound to the type library calls by its ids and kinds, and the
// registration points at the library: both must agree with the code.
TEST_F(Control, TypeLibraryAgreesWithTheControl) {
    orvo::com::TypeLibrary library;
    std::string error;
    // The library is parsed from the module's own resource; on failure the error text goes into
    // the assertion message.
    ASSERT_EQ(orvo::com::LoadTypeLibrary(LanvikApp().TypeLibraryResource(), &library, &error), kOk) << error;
    const std::vector<orvo::com::ClassRegistration> classes = LanvikApp().Classes();
    // The control's registration is found among the module's classes by its class id.
    const auto registered = std::find_if(classes.begin(), classes.end(),
                                         [](const auto& entry) { return entry.clsid == kLanvikClassId; });
    ASSERT_NE(registered, classes.end());
    // Registration and library must name the same library id and version key, or a client
    // following the registration would not reach this library.
    EXPECT_EQ(registered->typeLibId, library.libId);
    EXPECT_EQ(registered->typeLibVersion, library.VersionKey());
    // The library describes exactly one coclass, the control, whose help string is the control's
    // type name.
    ASSERT_EQ(library.coclasses.size(), 1u);
    EXPECT_EQ(library.coclasses[0].clsid, kLanvikClassId);
    EXPECT_EQ(library.coclasses[0].helpString, kLanvikTypeName);

    const orvo::com::TypeInterface* dispatch = library.FindInterface("_DLanvik");
    ASSERT_NE(dispatch, nullptr);
    ASSERT_FALSE(dispatch->members.empty());
    // The check runs from the library's members into the dispatch map, so the map may hold entries
    // the library lacks, but never the reverse. Names are compared exactly, in their letter case.
    for (const orvo::com::TypeMember& member : dispatch->members) {
        const auto* entry = control.Members().Find(member.id);
        ASSERT_NE(entry, nullptr) << member.name;
        EXPECT_EQ(entry->info.name, member.name) << "the type library and the dispatch map agree";
        EXPECT_EQ(entry->info.kind, member.kind) << member.name;
        EXPECT_EQ(entry->info.params.size(), member.params.size()) << member.name;
    }
    const orvo::com::TypeInterface* events = library.FindInterface("_DLanvikEvents");
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->events);
    // Counts are compared first; then every event the control declares must appear in the event
    // interface under the same id and name.
    ASSERT_EQ(events->members.size(), control.Events().Events().size());
    for (const orvo::com::MemberInfo& event : control.Events().Events()) {
        const orvo::com::TypeMember* described = events->Find(event.id);
        ASSERT_NE(described, nullptr) << event.name;
        EXPECT_EQ(described->name, event.name);
    }
}

}  // namespace
}  // namespace lanvik
