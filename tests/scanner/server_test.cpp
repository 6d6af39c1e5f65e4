// The document server: its object in this process, the container
// stand-in's commands, and the real "imbrel -Embedding" behind the stand-in.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>

#include "platform/paths.h"
#include "platform/registry.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/registration.h"
#include "scanner/image/image_codec.h"
#include "scanner/server/document_server.h"
#include "scanner/server/in_place_ui.h"
#include "support/test_env.h"
#include "tools/ibdcontainer/container_script.h"

namespace imbrel {
namespace {

using orvo::com::Variant;

std::string MakeDocument(const std::string& path, int pages, bool compound) {
    CImbrelDoc doc;
    doc.baseTitle = "Ward 7";
    for (int i = 0; i < pages; ++i) {
        auto page = std::make_unique<CScannedBitmap>(100);
        // 1-bit pages are stored losslessly, so streams compare byte for byte.
        PageImage image = PageImage::Create(30 + i, 20, 1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30 + i; ++x) image.SetPixel(x, y, uint32_t((x * 7 + y * 3 + i) % 5 == 0));
        page->SetImage(std::move(image));
        doc.pages.push_back(std::move(page));
    }
    doc.SetForm(compound ? DocumentForm::Compound : DocumentForm::Flat);
    EXPECT_TRUE(doc.OnSaveDocument(path));
    return doc.StoreStream();
}

TEST(ContainerStandIn, ParsesItsLines) {
    using ibdcontainer::Command;
    using ibdcontainer::Verb;
    struct Case { const char* line; std::optional<Command> command; const char* error; };
    const Case cases[] = {
        {"create", Command{Verb::Create, "Imbrel.Document", 1}, ""},
        {"create {AB2EC645-7761-11D5-887C-00A0C91F5444}", Command{Verb::Create, "{AB2EC645-7761-11D5-887C-00A0C91F5444}", 1}, ""},
        {"  insert /tmp/a b", std::nullopt, "wrong number of arguments for insert"},
        {"insert /tmp/a.ibd", Command{Verb::Insert, "/tmp/a.ibd", 1}, ""},
        {"save s.ibd", Command{Verb::Save, "s.ibd", 1}, ""},
        {"load", std::nullopt, "wrong number of arguments for load"},
        {"extent", Command{Verb::Extent, "", 1}, ""},
        {"extent 4", Command{Verb::Extent, "", 4}, ""},
        {"extent -1", std::nullopt, "bad aspect -1"},
        {"draw p.svg", Command{Verb::Draw, "p.svg", 1}, ""},
        {"draw p.svg 2", Command{Verb::Draw, "p.svg", 2}, ""},
        {"dirty now", std::nullopt, "wrong number of arguments for dirty"},
        {"close", Command{Verb::Close, "", 1}, ""},
        {"", std::nullopt, ""},
        {"# a comment", std::nullopt, ""},
        {"Close", std::nullopt, "unknown command Close"},
        {"click 150 150 double", Command{Verb::Click, "", 1, 150, 150, 0, 0, true}, ""},
        {"click 22 18", Command{Verb::Click, "", 1, 22, 18}, ""},
        {"click 22 18 twice", std::nullopt, "bad click twice"},
        {"click -1 18", std::nullopt, "bad number in click -1 18"},
        {"key PgDn", Command{Verb::Key, "PgDn", 1}, ""},
        {"command 32787", Command{Verb::MenuCommand, "", 1, 32787}, ""},
        {"pause 200", Command{Verb::Pause, "", 1, 200}, ""},
        {"screenshot a.png", Command{Verb::Screenshot, "a.png", 1}, ""},
        {"activate now", std::nullopt, "wrong number of arguments for activate"},
        {"drag 437 357 497 397", Command{Verb::Drag, "", 1, 437, 357, 497, 397}, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ibdcontainer::ParseLine(c.line, &error), c.command) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

class DocumentServer : public ::testing::Test {
protected:
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        folder = orvo::test::MakeTempFolder("server");
    }
    void TearDown() override { TheApp().Reset(); }
    std::string root, folder;
};

TEST_F(DocumentServer, ObjectLoadsSavesAndAnswersExtentAndPicture) {
    ImbrelDocumentServer server;
    EXPECT_TRUE(server.MemberProblems().empty()) << server.MemberProblems().front();
    const std::string file = orvo::paths::Join(folder, "doc.ibd"), storage = orvo::paths::Join(folder, "object");
    const std::string stream = MakeDocument(file, 2, false);

    Variant dirty;
    ASSERT_EQ(server.CallMethod("LoadFromFile", {Variant::BStr(file)}), orvo::com::kOk);
    ASSERT_EQ(server.CallMethod("Save", {Variant::BStr(storage)}), orvo::com::kOk);
    ASSERT_EQ(server.CallMethod("IsDirty", {}, &dirty), orvo::com::kOk);
    EXPECT_FALSE(dirty.IsTrue());

    // A second object reads the storage back: the same document stream.
    ImbrelDocumentServer second;
    ASSERT_EQ(second.CallMethod("Load", {Variant::BStr(storage)}), orvo::com::kOk);
    ASSERT_EQ(second.CallMethod("Save", {Variant::BStr(storage + "2")}), orvo::com::kOk);
    std::string out;
    ASSERT_EQ(orvo::test::RunProgram({"/usr/bin/gsf", "cat", storage + "2", "Contents"}, &out), 0);
    EXPECT_EQ(out, stream);

    Variant cx = Variant::I4(0), cy = Variant::I4(0), picture;
    ASSERT_EQ(server.CallMethod("GetExtent", {Variant::I4(1), Variant::ByRef(&cx), Variant::ByRef(&cy)}),
              orvo::com::kOk);
    EXPECT_EQ(std::make_pair(cx.i4(), cy.i4()), std::make_pair(3000, 3000));
    ASSERT_EQ(server.CallMethod("Draw", {Variant::I4(1)}, &picture), orvo::com::kOk);
    EXPECT_EQ(picture.bstr(), ItemPictureSvg(3000, 3000, 3000, 3000));
    EXPECT_EQ(ItemPictureSvg(3000, 3000, 3000, 3000),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30.00mm\" height=\"30.00mm\" viewBox=\"0 0 3000 3000\""
              " preserveAspectRatio=\"none\"/>\n");

    // Other aspects have no extent; a closed document answers nothing more.
    orvo::com::ExceptionInfo error;
    EXPECT_EQ(server.CallMethod("GetExtent", {Variant::I4(4), Variant::ByRef(&cx), Variant::ByRef(&cy)}, nullptr,
                                &error),
              orvo::com::kException);
    EXPECT_EQ(error.code, kServerErrorAspect);
    ASSERT_EQ(server.CallMethod("Close", {}), orvo::com::kOk);
    EXPECT_EQ(server.CallMethod("Save", {Variant::BStr(storage)}, nullptr, &error), orvo::com::kException);
    EXPECT_EQ(error.code, kServerErrorClosed);
}

// The windows' side as the server sees it, without a toolkit.
class FakeInPlaceUi : public InPlaceUi {
public:
    bool Activate(CImbrelDoc&, int width, int height, uint32_t* frame, uint32_t* toolbar, std::string*) override {
        size = {width, height};
        active = true;
        *frame = 11;
        *toolbar = 22;
        return true;
    }
    bool Active() const override { return active; }
    bool Command(int id) override {
        if (id == kIdCancelEditServer && active) Deactivate();
        return id == kIdCancelEditServer || id == 7;
    }
    void Deactivate() override { active = false; }
    std::string Menu() override { return active ? "resource 4\n" : "resource 5\n"; }

    bool active = false;
    std::pair<int, int> size;
};

TEST_F(DocumentServer, InPlaceCallsReachTheWindowsAndTheirFailuresComeBack) {
    using orvo::com::kException;
    using orvo::com::kOk;
    ImbrelDocumentServer server;
    Variant frame = Variant::I4(0), toolbar = Variant::I4(0), active, menu;
    auto activate = [&](int w, int h, orvo::com::ExceptionInfo* error) {
        return server.CallMethod("ActivateInPlace",
                                 {Variant::I4(w), Variant::I4(h), Variant::ByRef(&frame), Variant::ByRef(&toolbar)},
                                 nullptr, error);
    };
    orvo::com::ExceptionInfo error;
    // Without the toolkit's side nothing can be shown.
    ASSERT_EQ(activate(400, 300, &error), kException);
    EXPECT_EQ(error.code, kServerErrorWindow);
    EXPECT_EQ(error.description, "In-place activation is not available.");

    auto owned = std::make_unique<FakeInPlaceUi>();
    FakeInPlaceUi& ui = *owned;
    InstallInPlaceUi(std::move(owned));
    for (auto [w, h] : {std::pair{0, 300}, {400, -1}, {16385, 300}}) {
        EXPECT_EQ(activate(w, h, &error), kException) << w << "x" << h;
        EXPECT_EQ(error.code, kServerErrorWindow);
    }
    EXPECT_FALSE(ui.active);

    ASSERT_EQ(activate(400, 300, nullptr), kOk);
    EXPECT_EQ(ui.size, std::make_pair(400, 300));
    EXPECT_EQ(std::make_pair(frame.i4(), toolbar.i4()), std::make_pair(11, 22));
    ASSERT_EQ(server.CallMethod("IsInPlaceActive", {}, &active), kOk);
    EXPECT_TRUE(active.IsTrue());
    ASSERT_EQ(server.CallMethod("GetMenu", {}, &menu), kOk);
    EXPECT_EQ(menu.bstr(), "resource 4\n");
    EXPECT_EQ(server.CallMethod("DoCommand", {Variant::I4(7)}), kOk);
    EXPECT_EQ(server.CallMethod("DoCommand", {Variant::I4(8)}, nullptr, &error), kException);
    EXPECT_EQ(error.code, kServerErrorCommand);
    // The cancel command ends the activation; menu 5 is in use again.
    ASSERT_EQ(server.CallMethod("DoCommand", {Variant::I4(kIdCancelEditServer)}), kOk);
    ASSERT_EQ(server.CallMethod("IsInPlaceActive", {}, &active), kOk);
    EXPECT_FALSE(active.IsTrue());
    ASSERT_EQ(server.CallMethod("GetMenu", {}, &menu), kOk);
    EXPECT_EQ(menu.bstr(), "resource 5\n");
    // Closing a document that is active in place takes its windows first.
    ASSERT_EQ(activate(400, 300, nullptr), kOk);
    ASSERT_EQ(server.CallMethod("Close", {}), kOk);
    EXPECT_FALSE(ui.active);
    InstallInPlaceUi(nullptr);
}

TEST_F(DocumentServer, BadStorageIsRefusedAndLeftAlone) {
    ImbrelDocumentServer server;
    const std::string flat = orvo::paths::Join(folder, "flat.ibd"), missing = orvo::paths::Join(folder, "none");
    MakeDocument(flat, 1, false);
    const std::string before = orvo::test::ReadFile(flat);
    orvo::com::ExceptionInfo error;
    // A flat document is no storage: it has no "Contents" stream.
    for (const std::string& path : {flat, missing}) {
        EXPECT_EQ(server.CallMethod("Load", {Variant::BStr(path)}, nullptr, &error), orvo::com::kException) << path;
        EXPECT_EQ(error.code, kServerErrorStorage);
    }
    EXPECT_EQ(orvo::test::ReadFile(flat), before);
    EXPECT_EQ(server.CallMethod("Save", {Variant::BStr(orvo::paths::Join(folder, "no/such/dir/x"))}, nullptr, &error),
              orvo::com::kException);
}

TEST(DocumentServerStart, IsToldFromTheArguments) {
    struct Case { std::vector<std::string> args; bool server; };
    const Case cases[] = {
        {{"-Embedding"}, true},
        {{"/embedding", "{AB2EC645-7761-11D5-887C-00A0C91F5444}"}, true},
        {{"-Automation"}, true},
        {{"doc.ibd"}, false},
        {{"Embedding"}, false},
        {{"-Embeddingx"}, false},
        {{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsServerStart(c.args), c.server) << (c.args.empty() ? "" : c.args[0]);
}

// The real program behind the stand-in, created through the registry.
class EmbeddedProgram : public DocumentServer {
protected:
    std::string Contain(const std::string& script) {
        std::string out;
        // Embedded and not active in place, the server needs no display.
        orvo::test::RunProgram({"/usr/bin/env", "DISPLAY=", std::string(ORVO_BIN_DIR) + "/ibdcontainer", "-"}, &out,
                               script);
        return out;
    }
};

TEST_F(EmbeddedProgram, RegistersAndServesOneDocumentPerProcess) {
    const std::string imbrel = std::string(ORVO_BIN_DIR) + "/imbrel";
    ASSERT_EQ(orvo::test::RunProgram({imbrel, "-install"}), 0);
    using orvo::reg::Hive;
    const std::string clsid = std::string("CLSID\\") + kServerClassId;
    struct Key { std::string key, value; };
    const Key keys[] = {
        {".ibd", "Imbrel.Document"},
        {"Imbrel.Document", "Imbrel Document"},
        {"Imbrel.Document\\CLSID", kServerClassId},
        {clsid, "Imbrel Document"},
        {clsid + "\\ProgID", "Imbrel.Document"},
        {clsid + "\\LocalServer32", imbrel},
        {clsid + "\\DefaultExtension", ".ibd, Imbrel Files (*.ibd)"},
        {clsid + "\\verb\\0", "&Edit,0,2"},
        {clsid + "\\verb\\1", "&Open,0,2"},
    };
    for (const Key& k : keys) EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, k.key, ""), k.value) << k.key;

    const std::string file = orvo::paths::Join(folder, "doc.ibd"), storage = orvo::paths::Join(folder, "object"),
                      picture = orvo::paths::Join(folder, "p.svg");
    const std::string stream = MakeDocument(file, 3, true);
    std::string out = Contain("create\npid\ninsert " + file + "\ndirty\nsave " + storage + "\nextent\nextent 4\n");
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "ok");
    std::getline(lines, line);
    ASSERT_EQ(line.rfind("pid ", 0), 0u) << out;
    const int pid = std::stoi(line.substr(4));
    std::string rest((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rest, "ok\ndirty false\nok\nextent 3000 3000\nerror The aspect has no extent.\n");
    // The stand-in has ended, and with it the object and its process.
    EXPECT_NE(kill(pid, 0), 0);

    std::string contents;
    ASSERT_EQ(orvo::test::RunProgram({"/usr/bin/gsf", "cat", storage, "Contents"}, &contents), 0);
    EXPECT_EQ(contents, stream);

    // A second container loads the object's storage into a new process,
    // draws it and closes it; two objects never share a process.
    out = Contain("create\nload " + storage + "\ndraw " + picture + "\npid\ncreate\npid\nclose\nclose\nsave " + storage +
                  "\n");
    std::vector<std::string> answers;
    for (std::istringstream in(out); std::getline(in, line);) answers.push_back(line);
    ASSERT_EQ(answers.size(), 9u) << out;
    EXPECT_EQ(answers[0], "ok");
    EXPECT_EQ(answers[1], "ok");
    EXPECT_EQ(answers[2], "picture " + std::to_string(ItemPictureSvg(3000, 3000, 3000, 3000).size()));
    EXPECT_NE(answers[3], answers[5]);
    EXPECT_EQ(answers[6], "ok");
    EXPECT_EQ(answers[7], "ok");
    EXPECT_EQ(answers[8], "error no object");
    EXPECT_EQ(orvo::test::ReadFile(picture), ItemPictureSvg(3000, 3000, 3000, 3000));
}

// The gray of a screenshot's pixel (its green), -1 when it cannot be read.
int GrayAt(const std::string& png, int x, int y) {
    PageImage shot;
    if (!LoadImageFile(png, &shot) || x >= shot.Width() || y >= shot.Height()) return -1;
    return static_cast<int>((shot.GetPixel(x, y) >> 8) & 0xFF);
}

// Pixels darker than 100 in the container's toolbar strip (the top 30 rows).
int DarkInToolStrip(const std::string& png) {
    PageImage shot;
    if (!LoadImageFile(png, &shot)) return -1;
    int dark = 0;
    for (int y = 0; y < 30 && y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) dark += ((shot.GetPixel(x, y) >> 8) & 0xFF) < 100;
    return dark;
}

TEST_F(EmbeddedProgram, ActivatesInPlaceInTheContainersWindowUntilTheCancelCommand) {
    const std::string imbrel = std::string(ORVO_BIN_DIR) + "/imbrel";
    ASSERT_EQ(orvo::test::RunProgram({imbrel, "-install"}), 0);
    const std::string config = orvo::paths::MapWindowsPath(kConfigFileWindowsPath);
    orvo::paths::MakeFolders(config.substr(0, config.rfind('/')));
    orvo::test::WriteFile(config, "logging=true\n");
    // Two pages the screen tells apart: dark, then light.
    const std::string file = orvo::paths::Join(folder, "two.ibd");
    {
        CImbrelDoc doc;
        doc.baseTitle = "Ward 7";
        for (uint32_t gray : {0x40u, 0xC0u}) {
            auto page = std::make_unique<CScannedBitmap>(100);
            PageImage image = PageImage::Create(300, 200, 8);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 300; ++x) image.SetPixel(x, y, gray);
            page->SetImage(std::move(image));
            doc.pages.push_back(std::move(page));
        }
        ASSERT_TRUE(doc.OnSaveDocument(file));
    }
    auto shot = [&](const char* name) { return orvo::paths::Join(folder, name); };
    // The object sits at 40, 60 to 440, 360 of the window; toolbar 4's first
    // button (Previous) near 22, 18 of the strip above it.
    const std::string script = "create\ninsert " + file + "\nmenu\nscreenshot " + shot("before.png") +
                               "\nclick 150 150 double\ninplace\nmenu\nscreenshot " + shot("during.png") +
                               "\nkey PgDn\nscreenshot " + shot("page2.png") + "\nclick 22 18\nscreenshot " +
                               shot("back.png") + "\nkey ctrl+r\nscreenshot " + shot("rotated.png") +
                               "\ndrag 437 357 497 397\nscreenshot " + shot("grown.png") +
                               "\nclick 560 420\ninplace\nmenu\nscreenshot " + shot("after.png") + "\nclose\n";
    std::string out;
    ASSERT_EQ(orvo::test::RunProgram({std::string(ORVO_BIN_DIR) + "/ibdcontainer", "--window", "-"}, &out, script), 0)
        << out;
    const std::string menu5 = "menu 5 &Object|&File|&Edit|&View|&Help\n";
    const std::string menu4 = "menu 4 &Object|&File|&Edit|&View|&Help\n";
    EXPECT_EQ(out, "ok\nok\n" + menu5 + "ok\nok\ninplace true\n" + menu4 + "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n" +
                       "inplace false\n" + menu5 + "ok\nok\n");

    struct Shot {
        const char* name;
        int objectGray;    // inside the object
        int handleGray;    // the resize bar's top-left handle
        bool toolbar;      // toolbar 4 in the container's strip
    };
    const Shot shots[] = {
        {"before.png", 255, 255, false},  // the empty picture
        {"during.png", 0x40, 0, true},    // the view: page 1
        {"page2.png", 0xC0, 0, true},     // after PgDn
        {"back.png", 0x40, 0, true},      // after the toolbar's Previous
        {"after.png", 255, 255, false},   // the picture again
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        EXPECT_NEAR(GrayAt(shot(s.name), 150, 150), s.objectGray, 6);
        EXPECT_EQ(GrayAt(shot(s.name), 42, 62), s.handleGray);
        EXPECT_EQ(DarkInToolStrip(shot(s.name)) > 20, s.toolbar);
    }
    // Ctrl+R, from the key table the menus share, turned the 300 x 200 page
    // upright: the view's gray ground where its right part was, page below.
    EXPECT_EQ(GrayAt(shot("back.png"), 300, 150), 0x40);
    EXPECT_EQ(GrayAt(shot("rotated.png"), 300, 150), 128);
    EXPECT_EQ(GrayAt(shot("back.png"), 150, 300), 128);
    EXPECT_NEAR(GrayAt(shot("rotated.png"), 150, 300), 0x40, 6);
    // The resize bar's bottom-right handle, dragged 60 right and 40 down:
    // the container gave the object that room, the handle sits there now.
    EXPECT_EQ(GrayAt(shot("rotated.png"), 437, 357), 0);
    EXPECT_EQ(GrayAt(shot("rotated.png"), 497, 397), 255);
    EXPECT_EQ(GrayAt(shot("grown.png"), 497, 397), 0);
    EXPECT_NE(GrayAt(shot("grown.png"), 437, 357), 0);
    const std::string trace = orvo::test::ReadFile(orvo::paths::MapWindowsPath(kTraceLogWindowsPath));
    for (const char* line : {"CInPlaceFrame::OnCreate\n", "CInPlaceFrame::OnCreateControlBars\n",
                             "CImbrelView::OnCancelEditSrvr\n", "CImbrelDoc::OnDeactivateUI\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace imbrel
