// The document server: its object in this process, the container
// stand-in's commands, and the real "imbrel -Embedding" behind the stand-in.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/registration.h"
#include "scanner/image/image_codec.h"
#include "scanner/server/document_server.h"
#include "scanner/server/in_place_ui.h"
#include "support/screen_wait.h"
#include "support/scripted_program.h"
#include "support/test_env.h"
#include "tools/ibdcontainer/container_script.h"

namespace imbrel {
namespace {

using orvo::com::Variant;

// Builds and saves a document of 1-bit pages, each one pixel wider than the last (30, 31, ...) and
// with a pattern shifted by the page index, so no two pages are alike. The form chooses flat or
// compound storage for the saved file. The returned StoreStream is the document stream that a
// server's saved Contents must equal.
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

// ParseLine returns a Command or nothing, with an error text only for a bad line. Leading spaces
// are ignored and verbs are case-sensitive, while blank lines and lines starting with # give
// neither a command nor an error. Where no number is given, the third field is 1; extent and draw
// take an optional number there, and a negative one is refused.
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
    // Click puts its coordinates after the third field and marks a double click with a trailing
    // true. Drag fills four such fields, while command and pause put their number in the first of
    // them.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ibdcontainer::ParseLine(c.line, &error), c.command) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

class DocumentServer : public ::testing::Test {
protected:
    // Each test gets a fresh test environment, a reset application object and its own temporary
    // folder.
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        TheApp().Reset();
        folder = orvo::test::MakeTempFolder("server");
    }
    void TearDown() override { TheApp().Reset(); }
    std::string root, folder;
};

// LoadFromFile reads a flat .ibd, and Save writes the object's storage, after which IsDirty is
// false. A second object loads that storage and saves it again. The Contents stream pulled out
// with gsf must then equal the stream MakeDocument returned, byte for byte.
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
    // GetExtent for aspect 1 fills cx and cy through the by-reference variants. The extent is 3000
    // x 3000 in hundredths of a millimetre, which is why the picture's size reads 30.00mm.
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
    // Aspect 4 is refused as an exception carrying kServerErrorAspect. After Close, a Save answers
    // kServerErrorClosed.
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
    // Records the size asked for, marks the UI active and hands back 11 and 22 as the frame and
    // toolbar values, so the test can see that the server copies them into the by-reference
    // arguments.
    bool Activate(CImbrelDoc&, int width, int height, uint32_t* frame, uint32_t* toolbar, std::string*) override {
        size = {width, height};
        active = true;
        *frame = 11;
        *toolbar = 22;
        return true;
    }
    bool Active() const override { return active; }
    // The cancel command ends an active activation. Only cancel and 7 are reported as handled, so
    // any other id makes the server raise kServerErrorCommand.
    bool Command(int id) override {
        if (id == kIdCancelEditServer && active) Deactivate();
        return id == kIdCancelEditServer || id == 7;
    }
    void Deactivate() override { active = false; }
    // Returns menu resource 4 while active in place and 5 otherwise, matching the menu lines the
    // container prints in the screen test.
    std::string Menu() override { return active ? "resource 4\n" : "resource 5\n"; }

    bool active = false;
    std::pair<int, int> size;
};

// Before any UI is installed, activation fails with kServerErrorWindow and a fixed description.
// Once one is installed, sizes with a zero or negative side, or a width of 16385, are refused
// without the UI becoming active.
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

    // ui refers into the object whose ownership passes to InstallInPlaceUi and is read until the
    // end of the test. InstallInPlaceUi(nullptr) at the end removes it, so later tests start
    // without one.
    auto owned = std::make_unique<FakeInPlaceUi>();
    FakeInPlaceUi& ui = *owned;
    InstallInPlaceUi(std::move(owned));
    for (auto [w, h] : {std::pair{0, 300}, {400, -1}, {16385, 300}}) {
        EXPECT_EQ(activate(w, h, &error), kException) << w << "x" << h;
        EXPECT_EQ(error.code, kServerErrorWindow);
    }
    EXPECT_FALSE(ui.active);

    // A null error pointer is passed where the call is expected to succeed.
    ASSERT_EQ(activate(400, 300, nullptr), kOk);
    EXPECT_EQ(ui.size, std::make_pair(400, 300));
    EXPECT_EQ(std::make_pair(frame.i4(), toolbar.i4()), std::make_pair(11, 22));
    ASSERT_EQ(server.CallMethod("IsInPlaceActive", {}, &active), kOk);
    EXPECT_TRUE(active.IsTrue());
    ASSERT_EQ(server.CallMethod("GetMenu", {}, &menu), kOk);
    EXPECT_EQ(menu.bstr(), "resource 4\n");
    // Id 7 is handled and answers kOk. Id 8 is not handled, so it comes back as an exception.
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

// Load refuses both a flat file and a missing path with kServerErrorStorage and must leave the
// flat file unchanged. Save into a folder that does not exist fails as well.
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

// A first argument of -Embedding, /embedding or -Automation starts the server, and extra arguments
// after it are allowed. A word without the prefix, a longer word, or no argument at all does not
// start it.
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
    // Runs the container program with its script on standard input ("-") and DISPLAY emptied
    // through env, and returns everything it printed; the exit status is not checked here.
    std::string Contain(const std::string& script) {
        std::string out;
        // Embedded and not active in place, the server needs no display.
        orvo::test::RunProgram({"/usr/bin/env", "DISPLAY=", std::string(ORVO_BIN_DIR) + "/ibdcontainer", "-"}, &out,
                               script);
        return out;
    }
};

// -install writes the class registration, which is checked key by key under the classes root. The
// first script inserts a compound file, saves the object's storage and asks for extents. Each
// command answers with one line, and pid reports the id of the object's process.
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
    // dirty is false straight after insert. extent with no number uses aspect 1, while aspect 4
    // comes back as an error line with the server's text.
    EXPECT_EQ(rest, "ok\ndirty false\nok\nextent 3000 3000\nerror The aspect has no extent.\n");
    // The stand-in has ended, and with it the object and its process.
    EXPECT_NE(kill(pid, 0), 0);

    std::string contents;
    ASSERT_EQ(orvo::test::RunProgram({"/usr/bin/gsf", "cat", storage, "Contents"}, &contents), 0);
    // The storage written by the object in its own process holds the same Contents stream as the
    // file it loaded.
    EXPECT_EQ(contents, stream);

    // A second container loads the object's storage into a new process,
    // draws it and closes it; two objects never share a process.
    out = Contain("create\nload " + storage + "\ndraw " + picture + "\npid\ncreate\npid\nclose\nclose\nsave " + storage +
                  "\n");
    std::vector<std::string> answers;
    for (std::istringstream in(out); std::getline(in, line);) answers.push_back(line);
    // There are nine answers: ok for create and load, the picture's length in bytes for draw, two
    // pids from two creates, ok for both closes, and an error for the save once no object is left.
    ASSERT_EQ(answers.size(), 9u) << out;
    EXPECT_EQ(answers[0], "ok");
    EXPECT_EQ(answers[1], "ok");
    EXPECT_EQ(answers[2], "picture " + std::to_string(ItemPictureSvg(3000, 3000, 3000, 3000).size()));
    // Each create starts its own process, so the two pids differ.
    EXPECT_NE(answers[3], answers[5]);
    EXPECT_EQ(answers[6], "ok");
    EXPECT_EQ(answers[7], "ok");
    EXPECT_EQ(answers[8], "error no object");
    EXPECT_EQ(orvo::test::ReadFile(picture), ItemPictureSvg(3000, 3000, 3000, 3000));
}

// What a screenshot of the container's window must show: grays at places
// of the window's client area (below its menu bar), and whether toolbar 4
// sits in the strip at its top.
struct Screen {
    struct Gray {
        int x, y;
        int gray;
        int near = 0;          // how far the pixel may be from `gray`
        bool differs = false;  // the pixel must not be `gray`
    };
    std::vector<Gray> grays;
    bool toolbar = false;
};

// "" when the screenshot shows `screen`, else what it shows instead.
std::string Differences(const std::string& png, const Screen& screen) {
    PageImage shot;
    if (!LoadImageFile(png, &shot)) return "no picture in " + png;
    // The gray is taken from bits 8 to 15 of the pixel, and is -1 outside the picture. That fails
    // a closeness check but passes a differs check.
    auto grayAt = [&](int x, int y) {
        return x < shot.Width() && y < shot.Height() ? static_cast<int>((shot.GetPixel(x, y) >> 8) & 0xFF) : -1;
    };
    std::string wrong;
    for (const Screen::Gray& g : screen.grays) {
        const int seen = grayAt(g.x, g.y);
        const bool ok = g.differs ? seen != g.gray : seen >= 0 && std::abs(seen - g.gray) <= g.near;
        if (!ok) {
            wrong += "(" + std::to_string(g.x) + "," + std::to_string(g.y) + ") is " + std::to_string(seen) +
                     (g.differs ? ", must not be " : ", wants ") + std::to_string(g.gray) + "; ";
        }
    }
    // The toolbar's buttons: pixels darker than 100 in the top 30 rows.
    int dark = 0;
    // More than 20 pixels darker than 100 in rows 0 to 29 count as the toolbar being shown, and
    // that must agree with screen.toolbar either way.
    for (int y = 0; y < 30 && y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) dark += grayAt(x, y) < 100;
    if ((dark > 20) != screen.toolbar) {
        wrong += std::string("the tool strip ") + (screen.toolbar ? "lacks" : "shows") + " the toolbar (" +
                 std::to_string(dark) + " dark pixels); ";
    }
    // Each failed check adds one clause ending in "; ", so an empty result means every check held.
    return wrong;
}

TEST_F(EmbeddedProgram, ActivatesInPlaceInTheContainersWindowUntilTheCancelCommand) {
    const std::string imbrel = std::string(ORVO_BIN_DIR) + "/imbrel";
    ASSERT_EQ(orvo::test::RunProgram({imbrel, "-install"}), 0);
    const std::string config = orvo::paths::MapWindowsPath(kConfigFileWindowsPath);
    orvo::paths::MakeFolders(config.substr(0, config.rfind('/')));
    // logging=true in the program's configuration file makes the server write the trace that is
    // read back at the end.
    orvo::test::WriteFile(config, "logging=true\n");
    // Two pages the screen tells apart: dark, then light.
    const std::string file = orvo::paths::Join(folder, "two.ibd");
    {
        CImbrelDoc doc;
        doc.baseTitle = "Ward 7";
        // 0x40 and 0xC0 are far enough apart that the check at 150, 150 with a tolerance of 6
        // tells page 1 from page 2.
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
    // The object sits at 40, 60 to 440, 360 of the window; toolbar 4's first
    // button (Previous) near 22, 18 of the strip above it. Inside the object
    // at 150, 150; its resize bar's top-left handle at 42, 62.
    const Screen picture{{{150, 150, 255}, {42, 62, 255}}, false};  // not active: the empty picture
    // While active, the page gray shows inside within 6, a black resize handle sits at 42, 62, and
    // the toolbar appears in the strip.
    auto view = [](int pageGray) { return Screen{{{150, 150, pageGray, 6}, {42, 62, 0}}, true}; };
    Screen back = view(0x40);
    back.grays.push_back({300, 150, 0x40});
    back.grays.push_back({150, 300, 128});  // the view's gray ground below the page
    // Ctrl+R, from the key table the menus share, turned the 300 x 200 page
    // upright: the gray ground where its right part was, the page below.
    // The resize bar's bottom-right handle at 437, 357, nothing yet at 497, 397.
    const Screen rotated{{{300, 150, 128}, {150, 300, 0x40, 6}, {437, 357, 0}, {497, 397, 255}}, true};
    // The handle dragged 60 right and 40 down: the container gave the object
    // that room, the handle sits there now.
    const Screen grown{{{497, 397, 0}, {437, 357, 0, 0, true}}, true};
    // The container's menu bar as it reports it: resource 5 outside in-place activation and
    // resource 4 during it.
    const std::string menu5 = "menu 5 &Object|&File|&Edit|&View|&Help";
    const std::string menu4 = "menu 4 &Object|&File|&Edit|&View|&Help";
    // A step is either a command with its expected answer, or a screenshot file name with the
    // screen it must show.
    struct Step {
        std::string line;
        std::string answer;  // or the screen that a screenshot must show
        std::optional<Screen> screen = std::nullopt;
    };
    // A double click activates the object in place. PgDn moves to page 2, the toolbar's Previous
    // goes back to page 1, ctrl+r rotates, and the drag grows the object. A click at 560, 420,
    // outside the object, ends the activation, which brings back menu 5 and the picture.
    const Step steps[] = {
        {"create", "ok"},
        {"insert " + file, "ok"},
        {"menu", menu5},
        {"before.png", "", picture},
        {"click 150 150 double", "ok"},
        {"inplace", "inplace true"},
        {"menu", menu4},
        {"during.png", "", view(0x40)},  // the view: page 1
        {"key PgDn", "ok"},
        {"page2.png", "", view(0xC0)},
        {"click 22 18", "ok"},  // the toolbar's Previous
        {"back.png", "", back},
        {"key ctrl+r", "ok"},
        {"rotated.png", "", rotated},
        {"drag 437 357 497 397", "ok"},
        {"grown.png", "", grown},
        {"click 560 420", "ok"},
        {"inplace", "inplace false"},
        {"menu", menu5},
        {"after.png", "", picture},  // the picture again
        {"close", "ok"},
    };
    // The container runs with a window and reads the steps one line at a time from standard input.
    orvo::test::ScriptedProgram container({std::string(ORVO_BIN_DIR) + "/ibdcontainer", "--window", "-"});
    ASSERT_GT(container.Pid(), 0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        // A command step must be sent and answered with the expected line; a missing line reads as
        // (nothing).
        if (!step.screen) {
            ASSERT_TRUE(container.Send(step.line)) << container.Output();
            EXPECT_EQ(container.NextLine().value_or("(nothing)"), step.answer) << container.Output();
            continue;
        }
        const std::string shot = orvo::paths::Join(folder, step.line);
        // Each call to the lambda sends a new screenshot command. It returns "" only when the
        // container answers ok and Differences finds nothing; otherwise it returns the reason.
        EXPECT_TRUE(orvo::test::SeenWithin([&]() -> std::string {
            if (!container.Send("screenshot " + shot)) return "the container no longer reads its script";
            const std::string answer = container.NextLine().value_or("(nothing)");
            return answer == "ok" ? Differences(shot, *step.screen) : "the container answered " + answer;
        }));
    }
    EXPECT_EQ(container.Finish(), 0) << container.Output();
    // The four trace entries show that the in-place frame and its control bars were created, and
    // that the cancel command led to deactivation.
    const std::string trace = orvo::test::ReadFile(orvo::paths::MapWindowsPath(kTraceLogWindowsPath));
    for (const char* line : {"CInPlaceFrame::OnCreate\n", "CInPlaceFrame::OnCreateControlBars\n",
                             "CImbrelView::OnCancelEditSrvr\n", "CImbrelDoc::OnDeactivateUI\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

// With DISPLAY empty, --help exits 0, starts with the usage line and lists the activate command.
TEST(ContainerProgram, HelpPrintsTheUsageAndTheCommands) {
    std::string out;
    EXPECT_EQ(orvo::test::RunProgram({"/usr/bin/env", "DISPLAY=", std::string(ORVO_BIN_DIR) + "/ibdcontainer", "--help"},
                                     &out),
              0);
    EXPECT_EQ(out.rfind("usage: ibdcontainer [--window] SCRIPT|-\n", 0), 0u) << out;
    EXPECT_NE(out.find("  activate "), std::string::npos) << out;
}

}  // namespace
}  // namespace imbrel
