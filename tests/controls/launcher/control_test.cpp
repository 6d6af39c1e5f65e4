#include <gtest/gtest.h>

#include "controls/launcher/lanvik_ctrl.h"
#include "controls/launcher/lanvik_module.h"
#include "platform/com/type_library.h"
#include "support/test_env.h"

namespace lanvik {
namespace {

using orvo::com::DispId;
using orvo::com::kOk;
using orvo::com::Variant;

class Control : public ::testing::Test {
protected:
    void SetUp() override { orvo::test::ResetTestEnvironment(); }
    LanvikCtrl control;
};

TEST_F(Control, EveryMemberAnswersToItsNameAndId) {
    const std::pair<const char*, DispId> members[] = {
        {"regkey", 1},        {"commandline", 2},   {"executablePath", 3}, {"startinPath", 4}, {"allowedApps", 5},
        {"launch", 6},        {"setAppString", 7},  {"GetVersion", 8},     {"setAuthToken", 9}, {"launchClient", 10},
        {"launchRunner", 11}, {"host", 12},         {"user", 13},          {"pass", 14},        {"program", 15},
        {"secure", 16},       {"uname", 17},        {"port", 18}};
    for (const auto& [name, id] : members) {
        DispId found = 0;
        EXPECT_EQ(control.GetIDsOfNames(name, &found), kOk) << name;
        EXPECT_EQ(found, id) << name;
    }
    EXPECT_EQ(control.Members().Entries().size(), 18u);
}

TEST_F(Control, PropertiesOutsideTheTypeLibraryWorkByName) {
    for (const char* name : {"user", "host", "pass", "PORT"}) {
        ASSERT_EQ(control.PutProperty(name, Variant::BStr(std::string("v-") + name)), kOk) << name;
        Variant value;
        ASSERT_EQ(control.GetProperty(name, &value), kOk);
        EXPECT_EQ(value.bstr(), std::string("v-") + name);
    }
    EXPECT_EQ(control.Strings().user, "v-user");
    EXPECT_EQ(control.Strings().port, "v-PORT");
}

TEST_F(Control, GetVersionIgnoresTheProperties) {
    control.PutProperty("executablePath", Variant::BStr("C:\\x.exe"));
    Variant version;
    ASSERT_EQ(control.CallMethod("getversion", {}, &version), kOk);
    EXPECT_EQ(version, Variant::BStr("20110912"));
}

TEST_F(Control, PropertyWritesMarkModifiedButTheSettersDoNot) {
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
    ASSERT_EQ(control.Save(&bag, true), kOk);
    EXPECT_EQ(bag.Names(), std::vector<std::string>{"_Version"});
    Variant version;
    ASSERT_EQ(bag.Read("_Version", &version), kOk);
    EXPECT_EQ(version, Variant::I4(0x10000));

    LanvikCtrl reloaded;
    ASSERT_EQ(reloaded.Load(bag), kOk);
    EXPECT_EQ(reloaded.Strings().executablePath, "");
    EXPECT_EQ(reloaded.Strings().user, "");
    EXPECT_EQ(reloaded.LoadedVersion(), 0x10000u);
}

TEST_F(Control, EventsAndDrawing) {
    ASSERT_EQ(control.Events().Events().size(), 2u);
    EXPECT_EQ(control.Events().Events()[0].name, "onNotification");
    EXPECT_EQ(control.Events().Events()[1].name, "onDebugMessage");
    orvo::com::RecordingCanvas canvas;
    control.OnDraw(canvas, {0, 0, 40, 20});
    EXPECT_EQ(canvas.Lines(), (std::vector<std::string>{"fill 0 0 40 20 white", "ellipse 0 0 40 20"}));
    EXPECT_EQ(control.MiscStatus(), 0x20591u);
    std::string outcome;
    // The frame creates its page by class id: nothing is registered here.
    EXPECT_EQ(control.DoVerb("Properties", &outcome), orvo::com::kClassNotRegistered);
}

TEST_F(Control, TypeLibraryDescribesTheFirstNineMembers) {
    orvo::com::TypeLibrary library;
    std::string error;
    ASSERT_EQ(orvo::com::LoadTypeLibrary(LanvikApp().TypeLibraryResource(), &library, &error), kOk) << error;
    EXPECT_EQ(library.name, "LanvikLib");
    EXPECT_EQ(library.libId, "{BA988124-2DD1-4B60-99D6-1E76F5AD7DC4}");
    EXPECT_EQ(library.VersionKey(), "1.0");
    EXPECT_EQ(library.lcid, 0x409u);
    EXPECT_EQ(library.helpString, "Lanvik ActiveX Control module");
    EXPECT_EQ(library.helpFile, "Lanvik.hlp");
    const orvo::com::TypeInterface* dispatch = library.FindInterface("_DLanvik");
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(dispatch->iid, "{50F04D3D-50DB-4708-AC8C-0E36E75C62BF}");
    ASSERT_EQ(dispatch->members.size(), 9u);
    for (DispId id = 1; id <= 9; ++id) {
        const orvo::com::TypeMember* member = dispatch->Find(id);
        ASSERT_NE(member, nullptr) << id;
        DispId mapped = 0;
        EXPECT_EQ(control.GetIDsOfNames(member->name, &mapped), kOk);
        EXPECT_EQ(mapped, id) << "the type library and the dispatch map agree";
    }
    EXPECT_EQ(dispatch->Find(9)->params.at(0).type, "LPSTR");
    EXPECT_EQ(dispatch->Find(2)->helpString,
              "Command-line for application not including the application itself (thus arguments)");
    const orvo::com::TypeInterface* events = library.FindInterface("_DLanvikEvents");
    ASSERT_NE(events, nullptr);
    EXPECT_TRUE(events->events);
    EXPECT_EQ(events->Find(2)->name, "onDebugMessage");
    ASSERT_EQ(library.coclasses.size(), 1u);
    EXPECT_EQ(library.coclasses[0].clsid, kLanvikClassId);
    EXPECT_EQ(library.coclasses[0].helpString, "Lanvik Control");
}

}  // namespace
}  // namespace lanvik
