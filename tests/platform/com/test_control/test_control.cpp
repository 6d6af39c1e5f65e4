// The windowed test control: a coloured background with a frame, its
// caption, a blue disc, and a black 9x9 mark on every left click; keys
// typed are shown under the caption. A right press opens a menu whose
// "Ask" entry asks a question through the container's prompt. Its property
// page's exchange (OK, Apply) sets the caption to "applied N", N counting
// the page's exchanges.
#include <cstddef>
#include <algorithm>
#include <optional>

#include "platform/com/container_loop.h"
#include "platform/com/control.h"
#include "platform/com/member_table.h"
#include "platform/com/property_page.h"
#include "platform/com/server_module.h"
#include "platform/winapi/prompts.h"

// The bytes of the embedded type library and their count. Library() and the Module constructor
// both read them, with the length taken from the count rather than a terminator.
extern const char kTestControlTypeLibrary[];
extern const std::size_t kTestControlTypeLibrarySize;

namespace testcontrol {
namespace {

namespace com = orvo::com;
using com::Invocation;
using com::Variant;

// These strings also serve as ClassId, as the PropertyPageIds entry and in the module's two
// registrations; all of these must stay in step.
constexpr char kClassId[] = "{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D913}";
constexpr char kPageClassId[] = "{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D914}";
// Menu commands start at 1, because PopupMenu answers 0 for a dismissed menu.
constexpr int kMenuRed = 1;
constexpr int kMenuGreen = 2;
constexpr int kMenuAsk = 3;

// Dispatch ids passed to FireEvent. The arguments: click gets x and y, key down gets key code and
// shift, menu gets the command, answered gets the answer or "<cancel>", focus gets gained, and
// tick gets the count and the loop's time in ms.
enum Event : com::DispId { kClick = 1, kKeyDown = 2, kMenuChosen = 3, kAnswered = 4, kFocus = 5, kTick = 6 };

const com::TypeLibrary& Library() {
    return *com::EmbeddedTypeLibrary(std::string_view(kTestControlTypeLibrary, kTestControlTypeLibrarySize));
}

class TestControl : public com::Control {
public:
    TestControl() {
        const com::TypeLibrary& library = Library();
        // Events come from the _TestControlEvents interface; the members below are bound by name
        // to _TestControl.
        Events().SetEvents(com::EventMembers(*library.FindInterface("_TestControlEvents")));
        com::MemberTableBuilder members(&table(), library.FindInterface("_TestControl"));
        // Caption and Fill report changes with ids 1 and 5, the same ids ShowMenu passes to
        // Changed. Clicks and Typed have no change callback.
        members.Field("Caption", &caption_, [this] { Changed(1); });
        members.Field("Clicks", &clicks_);
        members.Field("Typed", &typed_);
        members.Property("UserMode", [this](Invocation& call) {
            call.SetResult(Variant::Bool(AmbientUserMode()));
            return com::kOk;
        });
        members.Field("Fill", &fill_, [this] { Changed(5); });
        members.Method("Ask", [this](Invocation& call) {
            call.SetResult(Variant::BStr(Ask(call.Arg(0).bstr())));
            return com::kOk;
        });
        members.Method("TakeFocus", [this](Invocation& call) {
            call.SetResult(Variant::Bool(RequestFocus()));
            return com::kOk;
        });
        members.Method("Grow", [this](Invocation& call) {
            RequestSize(call.Arg(0).i4(), call.Arg(1).i4());
            return com::kOk;
        });
        members.Method("StartTicking", [this](Invocation& call) {
            StopTicking();
            ticks_ = 0;
            // Any running timer is stopped first, so repeated calls keep only one. The count
            // restarts at 0. Each tick fires kTick with the new count and NowMs truncated to
            // int32.
            timer_ = com::ContainerLoop().SetTimer(call.Arg(0).i4(), [this] {
                FireEvent(kTick, {Variant::I4(++ticks_), Variant::I4(static_cast<int32_t>(com::ContainerLoop().NowMs()))});
            });
            return com::kOk;
        });
        members.Method("StopTicking", [this](Invocation&) {
            StopTicking();
            return com::kOk;
        });
    }
    // Kills the timer so that its callback, which captures this, cannot run after the control is
    // gone.
    ~TestControl() override { StopTicking(); }

    const std::string& ClassId() const override {
        static const std::string id = kClassId;
        return id;
    }

    std::vector<std::string> PropertyPageIds() const override { return {kPageClassId}; }
    std::string UserTypeName() const override { return "Windowed test control"; }

    void OnDraw(com::Canvas& canvas, const com::Rect& bounds) override {
        std::string fill = com::ColourText(static_cast<com::Colour>(fill_));
        canvas.FillRect(bounds, fill);
        canvas.SetPen(com::Rgb(0, 0, 0), 2);
        canvas.SetBrush(std::nullopt);
        canvas.Rectangle(com::Rect{bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1});
        canvas.SetPen(com::Rgb(0, 0, 128), 1);
        canvas.SetBrush(com::Rgb(0, 0, 255));
        // The disc is a third of the shorter side and sits 10 px in from the bottom right. For
        // 100x60 the size is 20, so the disc spans right-30..right-10 by bottom-30..bottom-10.
        const int size = std::min(bounds.Width(), bounds.Height()) / 3;
        canvas.Ellipse(com::Rect{bounds.right - size - 10, bounds.bottom - size - 10, bounds.right - 10, bounds.bottom - 10});
        canvas.SetFont("Arial", 12);
        canvas.SetTextColour(com::Rgb(0, 0, 0));
        canvas.Text(com::Point{8, 6}, caption_);
        // The typed text goes one line below the caption. Measuring caption + "X" keeps that
        // height nonzero when the caption is empty.
        if (!typed_.empty()) canvas.Text(com::Point{8, 6 + canvas.TextExtent(caption_ + "X").y}, typed_);
        canvas.SetPen(com::Rgb(0, 0, 0), 1);
        canvas.SetBrush(com::Rgb(0, 0, 0));
        // Each mark runs from p-4 to p+5, making a 9x9 square centred on the click.
        for (const com::Point& p : marks_) canvas.Rectangle(com::Rect{p.x - 4, p.y - 4, p.x + 5, p.y + 5});
    }

    bool OnMouse(const com::MouseEvent& event) override {
        // Only presses are handled; moves, releases and leaves are left to the site.
        if (event.kind != com::MouseEvent::Kind::Down) return false;
        if (event.button == com::kButtonLeft) {
            ++clicks_;
            marks_.push_back(event.at);
            InvalidateControl();
            FireEvent(kClick, {Variant::I4(event.at.x), Variant::I4(event.at.y)});
            return true;
        }
        if (event.button == com::kButtonRight) {
            ShowMenu(event.at);
            return true;
        }
        return false;
    }

    bool OnKey(const com::KeyEvent& event) override {
        if (event.kind == com::KeyEvent::Kind::Down) {
            FireEvent(kKeyDown, {Variant::I4(event.keyCode), Variant::I4(event.shift)});
            return false;  // let it become a character
        }
        // Only printable ASCII, 0x20 to 0x7E, is appended; other characters are left unhandled.
        if (event.kind == com::KeyEvent::Kind::Char && event.character >= 0x20 && event.character < 0x7F) {
            typed_ += static_cast<char>(event.character);
            InvalidateControl();
            return true;
        }
        return false;
    }

    void OnFocus(bool gained) override { FireEvent(kFocus, {Variant::Bool(gained)}); }

private:
    void StopTicking() {
        if (timer_) com::ContainerLoop().KillTimer(timer_);
        // 0 means no timer is running.
        timer_ = 0;
    }

    // Marks the control modified, notifies the container of the property, then asks for a repaint.
    void Changed(com::DispId id) {
        SetModifiedFlag();
        PropertyChanged(id);
        InvalidateControl();
    }

    void ShowMenu(com::Point at) {
        // Red or Green is shown checked when the fill equals that colour exactly. kMenuChosen
        // fires for every answer, 0 included.
        const int chosen = PopupMenu(
            {{"Colour", 0, false, true, {{"Red", kMenuRed, fill_ == int32_t(com::Rgb(255, 0, 0))},
                                          {"Green", kMenuGreen, fill_ == int32_t(com::Rgb(0, 255, 0))}}},
             {"-"},
             {"Ask", kMenuAsk}},
            at);
        FireEvent(kMenuChosen, {Variant::I4(chosen)});
        if (chosen == kMenuRed || chosen == kMenuGreen) {
            fill_ = static_cast<int32_t>(chosen == kMenuRed ? com::Rgb(255, 0, 0) : com::Rgb(0, 255, 0));
            Changed(5);
        } else if (chosen == kMenuAsk) {
            // On cancel, Ask returns the current caption, so the caption stays the same but
            // Changed(1) still notifies.
            caption_ = Ask("Caption?");
            Changed(1);
        }
    }

    std::string Ask(const std::string& question) {
        // The dialog offers the current caption as its default.
        std::optional<std::string> answer = orvo::prompt::InputBox("Test control", question, caption_);
        FireEvent(kAnswered, {Variant::BStr(answer ? *answer : "<cancel>")});
        return answer ? *answer : caption_;
    }

    std::string caption_ = "Test";
    int32_t clicks_ = 0;
    std::string typed_;
    int32_t fill_ = static_cast<int32_t>(com::Rgb(255, 255, 192));
    std::vector<com::Point> marks_;
    uint32_t timer_ = 0;
    int32_t ticks_ = 0;
};

class TestPage : public com::PropertyPage {
public:
    com::PageDescription Description() const override {
        com::PageDescription page;
        page.caption = "Look";
        page.width = 120;
        page.height = 40;
        page.fontFace = "Liberation Sans";
        page.texts = {{com::Rect{7, 7, 113, 17}, "Caption"}};
        return page;
    }
    // The count rises before any object is written, so a failed exchange still uses up a number.
    // The loop stops at the first failing object and returns its result.
    com::HResult Apply() override {
        ++exchanges_;
        for (const auto& object : Objects()) {
            const com::HResult hr = object->PutProperty("Caption", Variant::BStr("applied " + std::to_string(exchanges_)));
            if (com::Failed(hr)) return hr;
        }
        return com::kOk;
    }

private:
    int exchanges_ = 0;
};

com::Module& TestModule() {
    // Built on first use and kept in a static pointer that is never freed, so it lives until the
    // process ends. It registers the control class and its page class.
    static com::Module* module = [] {
        auto* created = new com::Module(kTestControlTypeLibrary, kTestControlTypeLibrarySize);
        com::ClassRegistration info;
        info.clsid = kClassId;
        info.progId = "OrvoTest.WindowedControl.1";
        info.typeName = "Windowed test control";
        info.control = true;
        info.typeLibId = "{3E1F6A52-8B0C-4D27-9E15-6C2A7B40D910}";
        info.typeLibVersion = "1.0";
        created->AddClass(info, [] { return std::make_shared<TestControl>(); });
        com::ClassRegistration page;
        page.clsid = kPageClassId;
        page.progId = "OrvoTest.WindowedControlPage.1";
        page.typeName = "Windowed test control page";
        created->AddClass(page, [] { return std::make_shared<TestPage>(); });
        return created;
    }();
    return *module;
}

}  // namespace
}  // namespace testcontrol

ORVO_COM_SERVER_MODULE(testcontrol::TestModule)
