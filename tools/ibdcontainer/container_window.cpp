/*
 * Runs a container script inside a real wx window, where one embedded object can be activated in
 * place. RunWindowed starts wx, builds a Window, hands it to the Container and runs the script.
 * The Container calls the Window for the windowed commands, and the Window calls back into the
 * Container (ActivateInPlace, DoCommand, InPlaceActive, ServerMenu) to act on the current object.
 * Activation fills two XEmbed sockets, one over the tool strip and one over the object's
 * rectangle, with the server's toolbar and frame windows; dropping them ends in-place display. No
 * wx main loop runs, so input is simulated and the event loop is pumped by hand after every step.
 */
#include "tools/ibdcontainer/container_window.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>

#include "tools/ibdcontainer/xembed_socket.h"

namespace ibdcontainer {

namespace {

// Height of the grey strip at the top of the frame; the body starts below it. Script coordinates
// are relative to the strip's origin, so y 30 is the body's top row.
constexpr int kToolStripHeight = 30;
// Body coordinates: x 40..439 and y 30..329 are inside. FollowRequest may change the size but
// never moves the top-left corner.
const wxRect kObject(40, 30, 400, 300);  // where the object sits in the body at first
// Above wxID_HIGHEST so it cannot clash with stock ids; ShowMenus numbers the server's entries
// upward from the next id.
constexpr int kIdActivate = wxID_HIGHEST + 1;
// The command a container sends a document server to end in-place editing:
// a fixed number every such server knows, on no menu or key. The container
// keeps its own copy, as a container built apart from the server would.
constexpr int kIdCancelEditServer = 0xE851;

// The do-while runs at least one round, even for 0 or a negative `ms`; each round handles pending
// events, yields to the loop and sleeps 10 ms.
void Pump(int ms) {
    const wxLongLong end = wxGetLocalTimeMillis() + ms;
    do {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    } while (wxGetLocalTimeMillis() < end);
}

// Pumps at least `ms`, then on until `done` holds or `limit` ms have passed:
// on a busy machine input and the server's answers can take far longer.
template <typename Done>
void PumpUntil(Done done, int ms, int limit) {
    Pump(ms);
    // The deadline is set after the first Pump, so the total stays near `limit`: Click's 300 and
    // 10000 wait 300 ms, then up to 9700 ms more in 20 ms rounds.
    const wxLongLong end = wxGetLocalTimeMillis() + (limit - ms);
    while (!done() && wxGetLocalTimeMillis() < end) Pump(20);
}

struct KeyName {
    const char* name;
    int code;
};
// The only named keys; any other name must be a single letter or digit.
constexpr KeyName kKeys[] = {
    {"PgDn", WXK_PAGEDOWN}, {"PgUp", WXK_PAGEUP}, {"Home", WXK_HOME},     {"End", WXK_END},
    {"Left", WXK_LEFT},     {"Right", WXK_RIGHT}, {"Up", WXK_UP},         {"Down", WXK_DOWN},
    {"Escape", WXK_ESCAPE}, {"Return", WXK_RETURN}, {"Delete", WXK_DELETE},
};

class Window : public ContainerWindow {
public:
    // Lays out the frame as strip plus white body, binds the mouse, menu and size handlers, builds
    // the first menu bar and starts the 50 ms size timer. The final 200 ms pump lets the window
    // show before the script's first line runs.
    explicit Window(Container& container) : container_(container) {
        frame_ = new wxFrame(nullptr, wxID_ANY, "ibdcontainer", wxPoint(0, 0), wxSize(640, 480));
        toolStrip_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, 0), wxSize(640, kToolStripHeight));
        toolStrip_->SetBackgroundColour(wxColour(220, 220, 220));
        body_ = new wxPanel(frame_, wxID_ANY, wxPoint(0, kToolStripHeight), wxSize(640, 400));
        body_->SetBackgroundStyle(wxBG_STYLE_PAINT);
        // Skip lets wx's own sizing run too. The body never gets a height below 1, and the toolbar
        // socket follows the strip's width, while the frame socket keeps object_'s size.
        frame_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            e.Skip();
            const wxSize client = frame_->GetClientSize();
            toolStrip_->SetSize(0, 0, client.x, kToolStripHeight);
            body_->SetSize(0, kToolStripHeight, client.x, std::max(1, client.y - kToolStripHeight));
            if (toolSocket_) toolSocket_->SetSize(0, 0, client.x, kToolStripHeight);
        });
        body_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { PaintBody(); });
        // Only an inactive object is activated; the error is dropped because no script line waits
        // for an answer here.
        body_->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
            std::string error;
            if (object_.Contains(e.GetPosition()) && !frameSocket_) Activate(&error);
        });
        // Positions are in body coordinates, the same as object_. A press beside an active object
        // ends the session, and Skip keeps the default handling.
        body_->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            e.Skip();
            if (frameSocket_ && !object_.Contains(e.GetPosition())) CancelInPlace();
        });
        // Ids missing from serverIds_ (left over from an older bar) are ignored.
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            std::string error;
            if (e.GetId() == kIdActivate) {
                Activate(&error);
            } else if (auto found = serverIds_.find(e.GetId()); found != serverIds_.end()) {
                MenuCommand(found->second, &error);
            }
        });
        ShowMenus();
        follow_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { FollowRequest(); });
        follow_.Start(50);
        frame_->Show();
        frame_->Raise();
        Pump(200);
    }
    // The timer stops first so FollowRequest cannot run during teardown. The sockets go before the
    // frame; Destroy on a top-level frame is deferred, and the short pump lets it happen.
    ~Window() override {
        follow_.Stop();
        DropSockets();
        frame_->Destroy();
        Pump(50);
    }

    // Already active counts as success. If the container cannot activate, no socket is made.
    // Afterwards ShowMenus disables "Activate" and shows the server's menus.
    bool Activate(std::string* error) override {
        if (frameSocket_) return true;
        uint32_t frameWindow = 0, toolbarWindow = 0;
        if (!container_.ActivateInPlace(object_.width, object_.height, &frameWindow, &toolbarWindow, error))
            return false;
        // Toolbar 4 in this frame's strip, the in-place frame over the object.
        toolSocket_ = MakeSocket(toolStrip_, wxRect(0, 0, toolStrip_->GetClientSize().x, kToolStripHeight));
        frameSocket_ = MakeSocket(body_, object_);
        EmbedClient(toolSocket_, toolbarWindow);
        EmbedClient(frameSocket_, frameWindow);
        FocusSocket(frameSocket_);
        ShowMenus();
        Pump(300);
        return true;
    }

    // Always returns true; whether the click had an effect shows only in later answers.
    bool Click(int x, int y, bool twice, std::string*) override {
        wxUIActionSimulator input;
        input.MouseMove(toolStrip_->ClientToScreen(wxPoint(x, y)));
        Pump(100);
        // A double-click on the object activates it, a click beside an active
        // object ends the activation: wait for that change where it is due.
        const wxPoint at(x, y - kToolStripHeight);
        // Example: an inactive object and a double click at (100, 100) give the body point (100,
        // 70), which is inside, so the wait lasts until frameSocket_ appears. A single click at
        // (10, 100) on an active object is outside, so the wait lasts until the sockets drop. Any
        // other click stops after 300 ms.
        const bool active = frameSocket_ != nullptr;
        const bool changes = twice ? !active && object_.Contains(at) : active && !object_.Contains(at);
        if (twice)
            input.MouseDblClick();
        else
            input.MouseClick();
        PumpUntil([&] { return !changes || (frameSocket_ != nullptr) != active; }, 300, 10000);
        return true;
    }

    // The button moves in four equal steps with integer division: from x 100 to 110 it passes
    // through 102, 105, 107 and 110. The 500 ms pump after release gives the server time to act on
    // the drop.
    bool Drag(int x, int y, int toX, int toY, std::string*) override {
        wxUIActionSimulator input;
        input.MouseMove(toolStrip_->ClientToScreen(wxPoint(x, y)));
        Pump(100);
        input.MouseDown();
        Pump(100);
        for (int step = 1; step <= 4; ++step) {
            input.MouseMove(toolStrip_->ClientToScreen(wxPoint(x + (toX - x) * step / 4, y + (toY - y) * step / 4)));
            Pump(50);
        }
        input.MouseUp();
        Pump(500);
        return true;
    }

    bool Key(const std::string& name, std::string* error) override {
        std::string key = name;
        int modifiers = wxMOD_NONE;
        // Prefixes are only stripped in the order ctrl+, shift+, alt+. "ctrl+shift+a" gives 'a'
        // with both modifiers, but "shift+ctrl+a" leaves "ctrl+a", which is unknown.
        for (auto [prefix, flag] : {std::pair{"ctrl+", wxMOD_CONTROL}, {"shift+", wxMOD_SHIFT}, {"alt+", wxMOD_ALT}}) {
            if (key.rfind(prefix, 0) == 0) {
                modifiers |= flag;
                key.erase(0, std::strlen(prefix));
            }
        }
        int code = 0;
        for (const KeyName& k : kKeys)
            if (key == k.name) code = k.code;
        // "A" and "a" both send 'a'. An empty or unknown name fails, and the error quotes the
        // whole name with its prefixes.
        if (!code && key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
            code = std::tolower(static_cast<unsigned char>(key[0]));
        if (!code) {
            *error = "unknown key " + name;
            return false;
        }
        wxUIActionSimulator input;
        input.Char(code, modifiers);
        Pump(300);
        return true;
    }

    // Rebuilds the bar first so the answer matches the server's current state. The container's own
    // "&Object" is the first caption: with resource 4 and a server "&File" menu, the answer is "4
    // &Object|&File".
    std::string MenuBar() override {
        ShowMenus();
        std::string captions = std::to_string(menuResource_);
        wxMenuBar* bar = frame_->GetMenuBar();
        for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i)
            captions += (i ? "|" : " ") + bar->GetMenuLabel(i).utf8_string();
        return captions;
    }

    bool MenuCommand(int id, std::string* error) override {
        if (!container_.DoCommand(id, error)) return false;
        AfterServerCommand();
        return true;
    }

    // Raising and pumping puts the frame on top before the screen is read. The area covers only
    // the strip and body in screen pixels, so the menu bar and window frame are left out.
    bool Screenshot(const std::string& path, std::string* error) override {
        frame_->Raise();
        Pump(100);
        const wxRect area = toolStrip_->GetScreenRect().Union(body_->GetScreenRect());
        return GrabScreen(area, path, error);
    }

    void Pause(int ms) override { Pump(ms); }

    void ObjectGone() override {
        DropSockets();
        ShowMenus();
    }

private:
    // The cancel comes from a mouse press rather than a script line, so a failure is silently
    // dropped.
    void CancelInPlace() {
        std::string error;
        if (container_.DoCommand(kIdCancelEditServer, &error)) AfterServerCommand();
    }

    // A command may have ended the activation (the document's UI deactivation).
    void AfterServerCommand() {
        // The sockets go only when the server reports it is no longer active in place.
        if (frameSocket_ && !container_.InPlaceActive()) DropSockets();
        ShowMenus();
        Pump(200);
    }

    // The object active in place asks for another size (its resize bar):
    // the container gives it that much room.
    void FollowRequest() {
        // Runs every 50 ms. Sizes under 2 pixels mean nothing was asked (0 x 0), and an unchanged
        // size is skipped. A request of 500 x 350 makes object_ (40, 30, 500, 350).
        if (!frameSocket_) return;
        int width = 0, height = 0;
        ClientRequest(frameSocket_, &width, &height);
        if (width < 2 || height < 2 || (width == object_.width && height == object_.height)) return;
        object_.SetSize(wxSize(width, height));
        frameSocket_->SetSize(object_);
        body_->Refresh();
    }

    // Clearing both pointers marks the object inactive for every frameSocket_ test. The refresh
    // brings back the grey outline.
    void DropSockets() {
        if (toolSocket_) toolSocket_->Destroy();
        if (frameSocket_) frameSocket_->Destroy();
        toolSocket_ = frameSocket_ = nullptr;
        body_->Refresh();
    }

    // The container's own "&Object" menu, then the server's menu in use.
    void ShowMenus() {
        // Reads the server's menu text line by line. "resource N" sets the number, "menu CAPTION"
        // starts a menu, and "separator" and "item ID ENABLED LABEL" add to the current one. Each
        // menu is appended when the next "menu" line or the end arrives. Items before any "menu"
        // line are ignored.
        auto* bar = new wxMenuBar;
        auto* object = new wxMenu;
        object->Append(kIdActivate, "&Activate in place");
        object->Enable(kIdActivate, !frameSocket_);
        bar->Append(object, "&Object");
        std::istringstream text(container_.ServerMenu());
        wxMenu* menu = nullptr;
        std::string caption;
        // The resource number and the id map start over on each rebuild, so local ids always begin
        // at kIdActivate + 1.
        menuResource_ = 0;
        serverIds_.clear();
        for (std::string line; std::getline(text, line);) {
            if (line.rfind("resource ", 0) == 0) {
                // Parses the text after the 9 characters of "resource "; a non-number gives 0.
                menuResource_ = std::atoi(line.c_str() + 9);
            } else if (line.rfind("menu ", 0) == 0) {
                if (menu) bar->Append(menu, wxString::FromUTF8(caption));
                menu = new wxMenu;
                caption = line.substr(5);
            } else if (menu && line == "separator") {
                menu->AppendSeparator();
            } else if (menu && line.rfind("item ", 0) == 0) {
                std::istringstream item(line.substr(5));
                int id = 0, enabled = 0;
                // "item 7 0 Save" gives the server id 7, a disabled entry and the label "Save";
                // only the one space before the label is stripped.
                item >> id >> enabled;
                std::string label;
                std::getline(item, label);
                if (!label.empty() && label[0] == ' ') label.erase(0, 1);
                // The server's numbers need not suit the toolkit: its entries get ours.
                const int local = kIdActivate + 1 + static_cast<int>(serverIds_.size());
                serverIds_[local] = id;
                menu->Append(local, wxString::FromUTF8(label));
                menu->Enable(local, enabled != 0);
            }
        }
        if (menu) bar->Append(menu, wxString::FromUTF8(caption));
        // The old bar is kept so it can be deleted after the swap.
        wxMenuBar* old = frame_->GetMenuBar();
        frame_->SetMenuBar(bar);  // detaches the old bar, which is ours to delete
        delete old;
    }

    void PaintBody() {
        // The buffered DC requires the wxBG_STYLE_PAINT set on body_ in the constructor.
        wxAutoBufferedPaintDC dc(body_);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        // While the object is active, the socket covers the object's rectangle, so only white is
        // drawn.
        if (frameSocket_) return;
        // The object's picture is empty: the container shows where it is.
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(object_);
    }

    // Must outlive the window, as RunWindowed's nested scopes ensure.
    Container& container_;
    wxFrame* frame_;
    wxPanel* toolStrip_;
    wxPanel* body_;
    // Non-null only while the object is active in place.
    wxWindow* toolSocket_ = nullptr;
    wxWindow* frameSocket_ = nullptr;
    int menuResource_ = 0;
    wxRect object_ = kObject;
    wxTimer follow_;
    std::map<int, int> serverIds_;  // our menu ids -> the server's commands
};

}  // namespace

int RunWindowed(std::istream& script, std::ostream& out) {
    // Static so they stay valid for the whole wx session.
    static int argc = 1;
    static char name[] = "ibdcontainer";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    // Fails when wx cannot start, as without a display; exit 2 matches the usage text.
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::cerr << "ibdcontainer: no display for --window\n";
        return 2;
    }
    // A failed check of the toolkit is told, never a dialog that waits for a person.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
        std::cerr << "ibdcontainer: " << file << ":" << line << ": " << cond << " " << msg << "\n";
    });
    wxImage::AddHandler(new wxPNGHandler);
    int status = 0;
    {
        // SetWindow(nullptr) runs before the Window is destroyed, so the container never holds a
        // dangling pointer. Both objects are gone before wxEntryCleanup.
        Container container(out);
        {
            Window window(container);
            container.SetWindow(&window);
            status = container.Run(script) ? 0 : 1;
            container.SetWindow(nullptr);
        }
    }
    wxEntryCleanup();
    return status;
}

}  // namespace ibdcontainer
