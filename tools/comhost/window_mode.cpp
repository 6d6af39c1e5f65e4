/*
 * Runs a command script against a control placed in a real wxWidgets window on an X display.
 * RunWindowed starts the toolkit and builds a frame with a white panel. It hands the runner a
 * WindowPlacement, which hosts the control in a site on that panel and turns the script's clicks,
 * moves and drags into real pointer input. Keys become key events processed on the control's
 * window, and screenshots are PNG files read back from the X server. A DialogReporter prints each
 * dialog as it appears, and while a property frame is open the placement and reporter point at it
 * until the script or a person closes it.
 */
#include "tools/comhost/window_mode.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <iostream>
#include <set>

#include "platform/com/container_loop.h"
#include "platform/com/wx/wx_property_frame.h"
#include "platform/com/wx/wx_site.h"
#include "platform/ui/wx_presenter.h"
#include "platform/ui/wx_prompts.h"

namespace comhost {

namespace com = orvo::com;

namespace {

// The host frame's size; it opens at the screen's top left, so its screen and frame coordinates
// differ only by the border.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;

// Set while RunWindowed's window is up and a person may be in front of it.
bool g_attended = false;

// Each round runs queued events, yields to the event loop and sleeps 10 ms, so Pump(5) gives input
// and repaints at least about 50 ms to land.
void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
}

// Named keys come from the table, and F1 to F12 are offsets from WXK_F1 (kKeyF1 + 3 gives WXK_F1 +
// 3). Any other nonzero code is passed on unchanged, and a zero code falls back to the character
// itself.
int WxKeyFor(int keyCode, uint32_t character) {
    static const struct {
        int ours;
        int wx;
    } kKeys[] = {
        {com::kKeyReturn, WXK_RETURN}, {com::kKeyEscape, WXK_ESCAPE}, {com::kKeyTab, WXK_TAB},
        {com::kKeyBack, WXK_BACK},     {com::kKeySpace, WXK_SPACE},   {com::kKeyDelete, WXK_DELETE},
        {com::kKeyInsert, WXK_INSERT}, {com::kKeyHome, WXK_HOME},     {com::kKeyEnd, WXK_END},
        {com::kKeyPageUp, WXK_PAGEUP}, {com::kKeyPageDown, WXK_PAGEDOWN}, {com::kKeyLeft, WXK_LEFT},
        {com::kKeyRight, WXK_RIGHT},   {com::kKeyUp, WXK_UP},         {com::kKeyDown, WXK_DOWN},
    };
    for (const auto& key : kKeys) {
        if (key.ours == keyCode) return key.wx;
    }
    if (keyCode >= com::kKeyF1 && keyCode < com::kKeyF1 + 12) return WXK_F1 + (keyCode - com::kKeyF1);
    if (keyCode != 0) return keyCode;  // letters and digits: their upper-case characters
    return static_cast<int>(character);
}

// The screen's pixels as the X server holds them now, read over a
// connection of our own (the toolkit's screen context keeps showing what it
// read the first time).
bool GrabScreen(const wxRect& area, wxImage* out) {
    // A fresh connection each call; without a display the result is false and out is left as it
    // was.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    // Reads the area in root-window coordinates; a null image leaves ok false, and the connection
    // is still closed below.
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.GetX(), area.GetY(),
                              static_cast<unsigned>(area.GetWidth()), static_cast<unsigned>(area.GetHeight()),
                              AllPlanes, ZPixmap);
    bool ok = false;
    if (image) {
        wxImage shot(area.GetWidth(), area.GetHeight(), false);
        unsigned char* rgb = shot.GetData();
        for (int y = 0; y < area.GetHeight(); ++y) {
            for (int x = 0; x < area.GetWidth(); ++x) {
                // Each channel is masked and shifted down by its mask's lowest set bit; with
                // red_mask 0xFF0000 the shift is 16, so pixel 0x336699 gives red 0x33.
                const unsigned long pixel = XGetPixel(image, x, y);
                *rgb++ = static_cast<unsigned char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
                *rgb++ = static_cast<unsigned char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
                *rgb++ = static_cast<unsigned char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
            }
        }
        // The pixels were already copied into shot, so the X image can go before out is assigned.
        XDestroyImage(image);
        *out = shot;
        ok = true;
    }
    XCloseDisplay(display);
    return ok;
}

// Hosts one control at a time in a site on the body panel and drives it with real input; every
// action ends in Settle, so the script's next line sees its effects.
class WindowPlacement : public Placement {
public:
    WindowPlacement(Printer print, wxWindow* body) : Placement(std::move(print)), body_(body) {}

    com::SiteBase& Place(std::shared_ptr<com::Control> control, const com::Rect& bounds) override {
        // Assigning the new site destroys any previous one, so placing twice replaces the control.
        site_ = std::make_unique<com::WxControlSite>(body_);
        Wire(*site_);
        // While Live runs and no scripted choice is queued, the real popup is shown and both it
        // and the choice are printed; otherwise ChooseFromMenu answers.
        site_->menuChooser = [this](const std::vector<com::MenuItem>& menu, com::Point at) {
            // A person at the window answers the menus the script does not.
            if (living_ && menuChoices_.empty()) {
                print_("site menu " + std::to_string(at.x) + " " + std::to_string(at.y) + " " + com::DescribeMenu(menu));
                const int choice = site_->ShowPopupMenu(menu, at);
                print_("site menu choice " + std::to_string(choice));
                return choice;
            }
            return ChooseFromMenu(menu, at);
        };
        site_->Attach(std::move(control), bounds);
        Settle();
        return *site_;
    }
    // Dropping the site takes the control off the panel; Settle lets the panel repaint.
    void Unplace() override {
        site_.reset();
        Settle();
    }
    com::SiteBase* Site() override { return site_.get(); }

    bool Click(com::Point at, int button, bool twice) override {
        wxWindow* window = site_ ? site_->GetWindow() : nullptr;
        if (!window) return false;
        // The simulator moves the real pointer, so client coordinates of the control's window are
        // turned into screen coordinates.
        const wxPoint screen = window->ClientToScreen(wxPoint(at.x, at.y));
        // Any button code other than right or middle clicks with the left button.
        const int wxButton = button == com::kButtonRight    ? wxMOUSE_BTN_RIGHT
                             : button == com::kButtonMiddle ? wxMOUSE_BTN_MIDDLE
                                                            : wxMOUSE_BTN_LEFT;
        wxUIActionSimulator input;
        // The pointer arrives and settles first, so the control sees a move before the button.
        input.MouseMove(screen);
        Settle();
        if (twice) {
            input.MouseDblClick(wxButton);
        } else {
            input.MouseClick(wxButton);
        }
        Settle();
        return true;
    }

    bool Move(com::Point at) override {
        wxWindow* window = site_ ? site_->GetWindow() : nullptr;
        if (!window) return false;
        wxUIActionSimulator input;
        input.MouseMove(window->ClientToScreen(wxPoint(at.x, at.y)));
        Settle();
        return true;
    }

    // To a point of the container's window beside the control.
    bool Leave() override {
        // Tries 4 pixels left of, right of, then below the control's edge, taking the first point
        // inside the body panel; when the control fills the panel none fits and the result is
        // false.
        wxWindow* window = site_ ? site_->GetWindow() : nullptr;
        if (!window) return false;
        const wxRect control = window->GetScreenRect();
        const wxRect body = body_->GetScreenRect();
        for (const wxPoint& beside : {wxPoint(control.GetLeft() - 4, control.GetTop()),
                                      wxPoint(control.GetRight() + 4, control.GetTop()),
                                      wxPoint(control.GetLeft(), control.GetBottom() + 4)}) {
            if (!body.Contains(beside)) continue;
            wxUIActionSimulator input;
            input.MouseMove(beside);
            Settle();
            return true;
        }
        return false;
    }

    // Presses at the first point, moves through the rest with a settle after each, and releases at
    // the last; a single point presses and releases in place.
    bool Drag(const std::vector<com::Point>& points, int button) override {
        wxWindow* window = site_ ? site_->GetWindow() : nullptr;
        if (!window || points.empty()) return false;
        // Only right is honoured here; middle and any other code drag with the left button.
        const int wxButton = button == com::kButtonRight ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT;
        wxUIActionSimulator input;
        auto moveTo = [&](com::Point at) {
            input.MouseMove(window->ClientToScreen(wxPoint(at.x, at.y)));
            Settle();
        };
        moveTo(points.front());
        input.MouseDown(wxButton);
        Settle();
        for (size_t i = 1; i < points.size(); ++i) moveTo(points[i]);
        input.MouseUp(wxButton);
        Settle();
        return true;
    }

    // Hands the window to a person until they close the frame, or until piped standard input hangs
    // up, reaches its end or fails. Bytes that do arrive are read and discarded.
    bool Live(std::string* why) override {
        wxWindow* frame = body_->GetParent();
        if (!frame) {
            *why = "no window";
            return false;
        }
        // Standard input ends live mode only when a program pipes it.
        const bool watchInput = !::isatty(STDIN_FILENO);
        com::EventLoop* clock = com::InstalledContainerLoop();
        wxGUIEventLoop loop;
        // The close handler is bound once per placement, because Live can run again; outside live
        // mode it skips, so the frame closes normally.
        if (!closeBound_) {
            closeBound_ = true;
            frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
                if (!liveLoop_) {
                    event.Skip();
                    return;
                }
                // The window stays for the rest of the script.
                event.Veto();
                liveClosed_ = true;
                liveLoop_->Exit();
            });
        }
        liveClosed_ = false;
        liveLoop_ = &loop;
        wxTimer ticker;
        // The ticker fires every 20 ms, and each tick advances a manual container clock by the
        // elapsed time (ticks at 1000 and 1020 ms advance it 20).
        int64_t last = wxGetLocalTimeMillis().GetValue();
        ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // The container's clock follows real time while a person works.
            const int64_t now = wxGetLocalTimeMillis().GetValue();
            // A local clock that jumps backwards advances nothing; last is still reset to the new
            // time.
            if (clock && clock->manual() && now > last) clock->Advance(now - last);
            last = now;
            if (watchInput) {
                pollfd input{STDIN_FILENO, POLLIN, 0};
                char byte = 0;
                // A zero timeout keeps the check from blocking the timer.
                if (::poll(&input, 1, 0) > 0 &&
                    ((input.revents & (POLLHUP | POLLERR)) || ::read(STDIN_FILENO, &byte, 1) <= 0)) {
                    loop.Exit();
                }
            }
        });
        ticker.Start(20);
        // Turns on the menu chooser's real-popup path for the length of the nested loop.
        living_ = true;
        loop.Run();
        living_ = false;
        liveLoop_ = nullptr;
        ticker.Stop();
        // The close was vetoed, so the frame is only hidden and its windows remain for later
        // lines.
        if (liveClosed_) frame->Hide();
        Settle();
        return true;
    }

    // Events go straight to the control window's handler and are processed at once, so no focus or
    // window manager is needed.
    bool Key(int keyCode, uint32_t character, int shift) override {
        wxWindow* window = site_ ? site_->GetWindow() : nullptr;
        if (!window) return false;
        auto send = [&](wxEventType type, int code, uint32_t unicode) {
            wxKeyEvent event(type);
            event.SetEventObject(window);
            event.m_keyCode = code;
            event.m_uniChar = static_cast<wxChar>(unicode);
            event.m_shiftDown = (shift & com::kShiftKey) != 0;
            event.m_controlDown = (shift & com::kCtrlKey) != 0;
            event.m_altDown = (shift & com::kAltKey) != 0;
            return window->GetEventHandler()->ProcessEvent(event);
        };
        const int code = WxKeyFor(keyCode, character);
        // An untaken key-down becomes a character, as the toolkit does it.
        const bool downTaken = send(wxEVT_KEY_DOWN, code, character);
        // A key-down the control ignores becomes a character event, for example code 'A' with
        // character 'a' sends a character event with code 'a'; the key-up is sent in every case.
        if (!downTaken && character != 0) send(wxEVT_CHAR, static_cast<int>(character), character);
        send(wxEVT_KEY_UP, code, character);
        Settle();
        return true;
    }

    // Forces the control's pending paint first, so screenshots and reads after an action see it
    // drawn.
    void Settle() override {
        if (site_ && site_->GetWindow()) site_->GetWindow()->Update();
        Pump(5);
    }

    // While the property frame is open, screenshots show it and "press" reaches its buttons.
    void SetFrame(wxDialog* frame) { frame_ = frame; }

    // Matches the frame's direct children by label text with mnemonics stripped, ignoring case; if
    // several buttons match, the last one wins.
    bool Press(const std::string& label, std::string* why) override {
        wxButton* button = nullptr;
        if (frame_) {
            for (wxWindow* child : frame_->GetChildren()) {
                auto* candidate = dynamic_cast<wxButton*>(child);
                if (candidate && candidate->GetLabelText().Lower() == wxString::FromUTF8(label).Lower()) button = candidate;
            }
        }
        if (!button) {
            *why = frame_ ? "the property frame has no button " + label : "no property frame open";
            return false;
        }
        // The next line may only run once the frame has seen the press.
        bool pressed = false;
        auto seen = [&pressed](wxCommandEvent& event) {
            pressed = true;
            event.Skip();
        };
        // The temporary handler only observes; Skip lets the frame's own button handling still
        // run.
        button->Bind(wxEVT_BUTTON, seen);
        wxUIActionSimulator input;
        input.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        Pump(5);
        input.MouseClick(wxMOUSE_BTN_LEFT);
        // Waits up to 500 single pump rounds, at least about 5 s, for the click to arrive.
        for (int waited = 0; waited < 500 && !pressed; ++waited) Pump(1);
        if (!pressed) {
            // The handler captures the local pressed flag, so it is unbound on both paths before
            // this function returns.
            button->Unbind(wxEVT_BUTTON, seen);
            *why = "the click did not reach " + label;
            return false;
        }
        button->Unbind(wxEVT_BUTTON, seen);
        Pump(2);
        return true;
    }

    bool Screenshot(const std::string& path, std::string* why) override {
        // Another program's window may have come up over ours meanwhile.
        (frame_ ? static_cast<wxWindow*>(frame_) : body_->GetParent())->Raise();
        Settle();
        // With a property frame open, only its client area is captured, matching the places
        // PrintFrameWindows prints; otherwise the body panel is captured.
        const wxRect area = frame_ ? wxRect(frame_->ClientToScreen(wxPoint(0, 0)), frame_->GetClientSize())
                                   : body_->GetScreenRect();
        wxImage shot;
        if (!GrabScreen(area, &shot)) {
            *why = "the screen cannot be read";
            return false;
        }
        // Writing to a side file and renaming means path never holds a half-written PNG; on
        // failure the side file is removed.
        const std::string partial = path + ".part";
        if (!shot.SaveFile(wxString::FromUTF8(partial), wxBITMAP_TYPE_PNG)) {
            std::remove(partial.c_str());
            *why = "cannot write " + path;
            return false;
        }
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            *why = "cannot write " + path;
            return false;
        }
        return true;
    }

private:
    // The body panel is a child of the frame; its parent is the frame that Live and Screenshot
    // use.
    wxWindow* body_;
    // Set only while RunWindowed's presenter has a property frame open; not owned here.
    wxDialog* frame_ = nullptr;
    std::unique_ptr<com::WxControlSite> site_;
    // True only while Live's nested loop runs.
    bool living_ = false;
    // Guards the close handler, so it is bound only once per placement.
    bool closeBound_ = false;
    bool liveClosed_ = false;
    // Points at the loop on Live's stack, and is null outside it; the close handler checks it to
    // tell live mode apart.
    wxGUIEventLoop* liveLoop_ = nullptr;
};

// The open frame's windows as the toolkit holds them, one line each, places
// from the frame's top left (what its screenshot shows): the notebook with
// its tabs, each page, each text, each button.
void PrintFrameWindows(wxDialog& frame, const Placement::Printer& print) {
    // Places are printed relative to the client origin, so they match pixel positions in the
    // frame's screenshot; only direct children are listed, plus the static texts sitting directly
    // on each notebook page.
    const wxPoint origin = frame.ClientToScreen(wxPoint(0, 0));
    auto place = [&](wxWindow* window) {
        const wxRect r = window->GetScreenRect();
        return " " + std::to_string(r.x - origin.x) + " " + std::to_string(r.y - origin.y) + " " +
               std::to_string(r.width) + " " + std::to_string(r.height);
    };
    // Text is escaped, converted to UTF-8 and wrapped in double quotes.
    auto quoted = [](const wxString& text) { return "\"" + com::EscapeText(text.ToStdString(wxConvUTF8)) + "\""; };
    print("frame window " + quoted(frame.GetTitle()) + place(&frame));
    for (wxWindow* child : frame.GetChildren()) {
        if (auto* book = dynamic_cast<wxNotebook*>(child)) {
            print("frame tabs" + place(book));
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                wxWindow* page = book->GetPage(i);
                print("frame tab " + quoted(book->GetPageText(i)) + place(page));
                for (wxWindow* item : page->GetChildren()) {
                    auto* text = dynamic_cast<wxStaticText*>(item);
                    if (!text) continue;
                    wxString label = text->GetLabel();
                    label.Replace("\n", " ");  // wrapping broke the lines at spaces
                    print("frame text " + quoted(label) + place(text));
                }
            }
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            print("frame button " + quoted(button->GetLabelText()) + place(button));
        }
    }
}

// A dialog a control shows (its own form, a prompt, a message box), once it
// is on the screen: one line for the dialog and one for each window in it
// that a person reads or uses, places on the screen, with its state, then
// "dialog end". The script waits while the dialog is up; a test reads
// these lines to find what to look at and where to click.
class DialogReporter {
public:
    // Idle events come once the queue is empty, so a dialog is reported only after it has been
    // shown and laid out; the destructor unbinds, so the reporter must be gone before the app is.
    explicit DialogReporter(Placement::Printer print) : print_(std::move(print)) {
        wxTheApp->Bind(wxEVT_IDLE, &DialogReporter::OnIdle, this);
    }
    ~DialogReporter() { wxTheApp->Unbind(wxEVT_IDLE, &DialogReporter::OnIdle, this); }
    // The property frame has lines of its own.
    void Skip(wxDialog* dialog) { skipped_ = dialog; }

private:
    // reported_ is replaced each idle by the dialogs shown now, so a dialog is reported once while
    // it stays up, and again if it is hidden and shown later.
    void OnIdle(wxIdleEvent& event) {
        // Skip lets other idle handlers run too.
        event.Skip();
        std::set<wxWindow*> shown;
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(top);
            if (!dialog || dialog == skipped_ || !dialog->IsShownOnScreen()) continue;
            shown.insert(dialog);
            if (!reported_.count(dialog)) Report(*dialog);
        }
        reported_ = std::move(shown);
    }

    void Report(wxDialog& dialog) {
        auto place = [](wxWindow* window) {
            const wxRect r = window->GetScreenRect();
            return " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
                   std::to_string(r.height);
        };
        auto quoted = [](const wxString& text) {
            wxString flat = text;
            flat.Replace("\n", " ");  // wrapping broke the lines at spaces
            return "\"" + com::EscapeText(flat.ToStdString(wxConvUTF8)) + "\"";
        };
        auto state = [](wxWindow* window) { return std::string(window->IsEnabled() ? "" : " disabled"); };
        print_("dialog window " + quoted(dialog.GetTitle()) + place(&dialog));
        // Walks every descendant breadth-first; a hidden window is not printed, but its children
        // are still queued.
        wxWindowList pending = dialog.GetChildren();
        while (!pending.empty()) {
            wxWindow* window = pending.front();
            pending.pop_front();
            for (wxWindow* child : window->GetChildren()) pending.push_back(child);
            if (!window->IsShown()) continue;
            if (auto* option = dynamic_cast<wxRadioButton*>(window)) {
                print_("dialog option " + quoted(option->GetLabel()) + place(option) +
                       (option->GetValue() ? " on" : " off") + state(option));
            } else if (auto* box = dynamic_cast<wxStaticBox*>(window)) {
                print_("dialog frame " + quoted(box->GetLabel()) + place(box) + state(box));
            } else if (auto* text = dynamic_cast<wxStaticText*>(window)) {
                print_("dialog text " + quoted(text->GetLabel()) + place(text) + state(text));
            } else if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
                // A text field is named by its window name rather than a label, followed by the
                // first 40 characters of its value.
                print_("dialog field " + quoted(field->GetName()) + place(field) + state(field) + " " +
                       quoted(field->GetValue().Left(40)));
            } else if (auto* button = dynamic_cast<wxButton*>(window)) {
                print_("dialog button " + quoted(button->GetLabel()) + place(button) + state(button));
            }
        }
        print_("dialog end");
    }

    Placement::Printer print_;
    // The dialogs already reported and still shown as of the last idle.
    std::set<wxWindow*> reported_;
    // One dialog left out of the report, the open property frame; null when none is.
    wxDialog* skipped_ = nullptr;
};

}  // namespace

int RunWindowed(ScriptRunner& runner, ScriptLines& script) {
    // wxEntryStart takes argc by reference and keeps argv, so both are static and outlive the
    // call.
    static int argc = 1;
    static char name[] = "comhost";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    // If the toolkit cannot start or initialise, the result is status 2.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "comhost: no display for --window\n";
        return 2;
    }
    // Screenshots are saved as PNG, which needs this handler.
    wxImage::AddHandler(new wxPNGHandler);
    // A prompt the script does not answer asks the person at the screen,
    // unless the run is unattended (see wx_prompts.h).
    orvo::prompt::InstallWxPresenter();
    // Message boxes likewise.
    orvo::msgbox::InstallWxPresenter();
    // Message boxes are answered at the window only in attended runs; AskAtTheWindow reads this
    // flag.
    g_attended = !orvo::prompt::Unattended();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "comhost", wxPoint(0, 0), wxSize(kFrameWidth, kFrameHeight));
    auto* body = new wxPanel(frame);
    body->SetBackgroundColour(*wxWHITE);
    frame->Show();
    frame->Raise();
    // About 200 ms or more, so the frame is mapped before the first line draws into it.
    Pump(20);
    int status = 0;
    {
        WindowPlacement placement([&runner](const std::string& line) { runner.Print(line); }, body);
        runner.SetPlacement(&placement);
        // Between two lines the window is the person's: clicks, paints.
        runner.SetIdle([] {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        });
        DialogReporter dialogs([&runner](const std::string& line) { runner.Print(line); });
        // The frame runs the script's next lines while it is up; whatever
        // is still open at the script's end is cancelled.
        com::InstallFramePresenter(com::WxFramePresenter(frame, [&](com::PropertyFrame& shown, wxDialog& window) {
            placement.SetFrame(&window);
            dialogs.Skip(&window);
            Pump(20);
            runner.Print(DescribeFrame(shown));
            PrintFrameWindows(window, [&runner](const std::string& line) { runner.Print(line); });
            runner.RunWhileFrameOpen([&shown] { return !shown.Closed(); });
            if (!shown.Closed()) {
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                window.GetEventHandler()->ProcessEvent(cancel);
            }
            placement.SetFrame(nullptr);
            dialogs.Skip(nullptr);
        }));
        // 0 when the runner reports success, 1 otherwise.
        status = runner.Run(script) ? 0 : 1;
        // Teardown runs in this order: no idle hook, the runner closed, and no frame presenter,
        // all while the placement still exists.
        runner.SetIdle(nullptr);
        runner.Close();
        com::InstallFramePresenter(nullptr);
    }
    g_attended = false;
    orvo::msgbox::InstallPresenter(nullptr);
    // Destroy is deferred to the event loop; the pump lets it happen before cleanup.
    frame->Destroy();
    Pump(5);
    wxEntryCleanup();
    return status;
}

std::optional<orvo::msgbox::Answer> AskAtTheWindow(const std::string& caption, const std::string& text,
                                                   orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) {
    // Outside an attended window nothing is shown, and the empty result leaves the caller to
    // answer.
    if (!g_attended) return std::nullopt;
    return orvo::msgbox::ShowUnrecorded(caption, text, buttons, icon);
}

}  // namespace comhost
