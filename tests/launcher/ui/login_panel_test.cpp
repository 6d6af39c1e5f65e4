/*
 * Drives the real login form in a shown frame under the test display. Each test writes its
 * sessions to the connection file first, then opens the frame and acts through simulated pointer
 * and key input, pumping the event loop until the expected state appears. Controls are looked up
 * by id and cast to their toolkit types. SilentHost listens on a local address and never answers,
 * so a login stays pending until the test hangs up; this lets a test look at the form in the
 * middle of a login. Saved rereads the connection file on every call, so it shows what the buttons
 * wrote.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/popupwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "launcher/app/command_line.h"
#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/runner_options.h"
#include "launcher/ui/control_ids.h"
#include "launcher/ui/login_panel.h"
#include "launcher/ui/main_frame.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"
#include "ui_support.h"

namespace {

using orvo::uitest::Click;
using orvo::uitest::MovePointerOver;
using orvo::uitest::PumpUntil;
using orvo::uitest::TypeInto;

class LoginPanelTest : public orvo::uitest::FrameTest {
protected:
    // The default session is named explicitly and need not be the first row; every row must carry
    // a "title".
    void WriteSessions(const std::vector<std::map<std::string, std::string>>& sessions, const std::string& def) {
        ConnectionStore store;
        for (const auto& fields : sessions) {
            for (const auto& [key, value] : fields) store.SetConnectionValue(fields.at("title"), key, value);
        }
        store.SetParameter("default_connection", def);
        ASSERT_TRUE(ConnectionFiles::Instance().Save(&store));
    }

    // Reloaded on every call, so polling with it sees a save as soon as the file is written.
    std::string Saved(const std::string& title, const std::string& key) {
        ConnectionStore store;
        ConnectionFiles::Instance().Load(&store);
        return store.GetConnectionValue(title, key);
    }

    template <typename T>
    T* Control(int id) {
        // Null when no window has this id or it is not of type T; callers that dereference the
        // result count on neither happening.
        return dynamic_cast<T*>(frame_->FindWindow(id));
    }
};

// A host address that takes connections and never answers, so a login to
// it waits until the test ends the connection.
class SilentHost {
public:
    SilentHost(const char* address, int port) {
        // SOCK_CLOEXEC keeps the socket out of any process this test starts.
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // SO_REUSEADDR lets a later run bind the same address while earlier connections are still
        // closing.
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address, &at.sin_addr);
        // Listening only when both bind and listen succeed. The backlog of 4 lets a connection sit
        // queued without being accepted, which Waiting relies on.
        listening_ = bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(listener_, 4) == 0;
    }
    ~SilentHost() {
        if (peer_ >= 0) close(peer_);
        close(listener_);
    }
    bool Listening() const { return listening_; }
    // Whether a login reached this address (the event loop runs meanwhile).
    bool Reached() {
        // Each pass of the pump polls the listener without blocking and accepts at most one
        // connection. The accepted socket is kept open, so the login stays connected and pending
        // until Hangup.
        return PumpUntil([this] {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 0) == 1) peer_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            return peer_ >= 0;
        });
    }
    // Whether a connection is waiting now, without taking it.
    bool Waiting() {
        pollfd waiting{listener_, POLLIN, 0};
        // A readable listener means a connection is queued. Nothing is accepted here, so a second
        // call gives the same answer.
        return poll(&waiting, 1, 0) == 1;
    }
    // Ends the login's connection: the login fails.
    void Hangup() {
        if (peer_ >= 0) close(peer_);
        // Reset so that the destructor does not close the same descriptor again.
        peer_ = -1;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    bool listening_ = false;
};

// Lab carries a saved password and an application; Clinic has only a host and a user.
const std::map<std::string, std::string> kLab = {
    {"title", "Lab"},          {"host", "labhost"},  {"user", "bob"},
    {"password", "pw1"},       {"savePassword", "true"}, {"application", "Solvane UX"}};
const std::map<std::string, std::string> kClinic = {{"title", "Clinic"}, {"host", "10.0.0.5"}, {"user", "alice"}};

TEST_F(LoginPanelTest, ControlsCarryTheirIdsAndTooltips) {
    WriteSessions({kLab, kClinic}, "Lab");
    Open();
    const struct {
        int id;
        const char* tooltip;
    } cases[] = {
        {ID_SESSION, "Create a unique name for this session"},
        {ID_HOST, "Enter the host name or ip address for this session"},
        {ID_REMOTE_HOST, "Select the Remote Server"},
        {ID_USER, "Enter the user name for this session"},
        {ID_PASSWORD, "Enter your password"},
        {ID_REMEMBER, "You must click Save to store the password!"},
        {ID_APPLICATION, "Select the application to run"},
        {ID_PROGRAM, "(Advanced) Enter a program to run"},
        {ID_SAVE, "Save this session (passwords will not be saved)"},
        {ID_DELETE, "Delete this saved session"},
        {ID_ABOUT, "Application: Solvane UX"},
        {ID_CONNECT, nullptr},
        {ID_CHANGE_PASSWORD, nullptr},
        {ID_EXIT, nullptr},
        {ID_DEFAULT, nullptr},
    };
    // A form that opens under the resting pointer shows no tip before the
    // pointer moves; then every control has its own.
    for (const auto& c : cases) {
        wxWindow* window = frame_->FindWindow(c.id);
        ASSERT_NE(window, nullptr) << c.id;
        // Before the pointer moves, no control has a tooltip object at all.
        EXPECT_EQ(window->GetToolTip(), nullptr) << c.id;
    }
    MovePointerOver(frame_->GetLoginPanel());
    // The session control's tip stands for all of them: once it appears, the tips have been set.
    ASSERT_TRUE(PumpUntil([this] { return frame_->FindWindow(ID_SESSION)->GetToolTip() != nullptr; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        wxWindow* window = frame_->FindWindow(c.id);
        // Controls without an expected text are only checked to exist.
        if (c.tooltip) {
            EXPECT_EQ(window->GetToolTipText(), c.tooltip);
        }
    }
    EXPECT_EQ(frame_->GetTitle(), "Solvane");
    EXPECT_EQ(frame_->GetName(), "frame");
    EXPECT_EQ(frame_->GetLoginPanel()->GetName(), "panel");
    EXPECT_TRUE(Control<wxButton>(ID_CONNECT)->IsThisEnabled());

    std::vector<std::string> labels;
    for (wxWindow* child : frame_->GetLoginPanel()->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) labels.push_back(label->GetLabel().utf8_string());
    }
    // Labels must match exactly, including their trailing padding spaces.
    for (const char* label : {"Session:", "Host:", "Remote Host:                 ", "User:",
                              "Password:                      ", "New Password:", "New Password (again):",
                              "Application:", "WR #:", "Program:"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
    }
    auto* session = Control<wxComboBox>(ID_SESSION);
    EXPECT_EQ(session->GetValue(), "Lab");
    ASSERT_EQ(session->GetCount(), 2u);
    // Clinic is the first entry even though Lab was written first.
    EXPECT_EQ(session->GetString(0), "Clinic");
    // The remote host list stays hidden while the host is not local.
    EXPECT_FALSE(Control<wxComboBox>(ID_REMOTE_HOST)->IsShown());
}

// Every field is as wide as the others and wide enough for a remembered
// password, and the frame holds the form with no empty band below it.
TEST_F(LoginPanelTest, TheFormShowsWhatItHoldsAndFillsItsFrame) {
    WriteSessions({kLab}, "Lab");
    // With saving passwords allowed, the remember checkbox is shown.
    options_->SetSavePassword(true);
    Open();
    auto* password = Control<wxTextCtrl>(ID_PASSWORD);
    ASSERT_TRUE(Control<wxCheckBox>(ID_REMEMBER)->IsShown());
    for (int id : {ID_SESSION, ID_HOST, ID_USER, ID_APPLICATION}) {
        EXPECT_EQ(password->GetSize().x, frame_->FindWindow(id)->GetSize().x) << id;
    }
    // The password field's client area is at least as wide as sixteen '0' characters.
    EXPECT_GE(password->GetClientSize().x, password->GetTextExtent(wxString(16, '0')).x);
    LoginPanel* panel = frame_->GetLoginPanel();
    // The frame's client height may exceed the panel's minimum height by two pixels at most.
    EXPECT_LE(frame_->GetClientSize().y - panel->GetSizer()->GetMinSize().y, 2);
}

TEST_F(LoginPanelTest, TypingLocalhostSwitchesToTheRemoteHostList) {
    // Two folders under bin; the remote host list must offer exactly these two.
    orvo::paths::MakeFolders(root_ + "/bin/rhA");
    orvo::paths::MakeFolders(root_ + "/bin/rhB");
    WriteSessions({kLab}, "Lab");
    Open();
    // Pointed at the test's bin folder before localhost is typed, so the list is filled from it.
    frame_->GetLoginPanel()->Model().SetBinFolder(root_ + "/bin");
    auto* host = Control<wxTextCtrl>(ID_HOST);
    auto* password = Control<wxTextCtrl>(ID_PASSWORD);
    auto* remoteHost = Control<wxComboBox>(ID_REMOTE_HOST);
    auto* connect = Control<wxButton>(ID_CONNECT);

    TypeInto(host, "localhost");
    ASSERT_EQ(host->GetValue(), "localhost");
    // A localhost login uses no password or application list, and Connect waits for a remote host
    // to be chosen.
    EXPECT_FALSE(password->IsThisEnabled());
    EXPECT_TRUE(remoteHost->IsShown());
    EXPECT_FALSE(Control<wxComboBox>(ID_APPLICATION)->IsShown());
    ASSERT_EQ(remoteHost->GetCount(), 2u);
    EXPECT_FALSE(connect->IsThisEnabled());

    // Focus the list with the mouse, pick an entry with the keyboard: Down
    // selects the next entry of the closed list. (Return would open the
    // list, whose grab then takes the next click and the focus.)
    Click(remoteHost);
    ASSERT_TRUE(PumpUntil([remoteHost] { return remoteHost->HasFocus(); }));
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([remoteHost] { return remoteHost->GetSelection() != wxNOT_FOUND; }));
    EXPECT_TRUE(PumpUntil([connect] { return connect->IsThisEnabled(); }));

    // Typing an ordinary host brings back the usual layout.
    TypeInto(host, "labhost");
    EXPECT_TRUE(password->IsThisEnabled());
    EXPECT_FALSE(remoteHost->IsShown());
    EXPECT_TRUE(Control<wxComboBox>(ID_APPLICATION)->IsShown());
}

TEST_F(LoginPanelTest, SaveAndDeleteThroughTheButtons) {
    WriteSessions({kLab, kClinic}, "Lab");
    Open();
    auto* save = Control<wxButton>(ID_SAVE);
    auto* remove = Control<wxButton>(ID_DELETE);
    // Save stays disabled while the form matches the saved session; Delete is enabled for a saved
    // one.
    EXPECT_FALSE(save->IsThisEnabled());
    EXPECT_TRUE(remove->IsThisEnabled());

    TypeInto(Control<wxTextCtrl>(ID_USER), "bobby");
    ASSERT_TRUE(PumpUntil([save] { return save->IsThisEnabled(); }));
    Click(save);
    ASSERT_TRUE(PumpUntil([this] { return Saved("Lab", "user") == "bobby"; }));
    // Once saved, the form matches the file again, so Save turns off.
    EXPECT_FALSE(save->IsThisEnabled());

    // The confirmation box is answered yes; the answer is unset afterwards so later boxes are not
    // answered automatically.
    setenv("ORVO_MSGBOX_ANSWERS", "yes", 1);
    Click(remove);
    ASSERT_TRUE(PumpUntil([this] { return Saved("Lab", "title").empty(); }));
    unsetenv("ORVO_MSGBOX_ANSWERS");
    // After the deletion the form moves to the only remaining session.
    EXPECT_EQ(Control<wxComboBox>(ID_SESSION)->GetValue(), "Clinic");
    EXPECT_EQ(Control<wxComboBox>(ID_SESSION)->GetCount(), 1u);
    // The logged box gives its title and text separated by a tab.
    EXPECT_EQ(orvo::uitest::MessageLines(messageLog_).back(),
              "Delete Session\tAre you sure you want to permanently delete Lab?");
}

TEST_F(LoginPanelTest, ConnectWaitsForMatchingNewPasswords) {
    WriteSessions({kLab}, "Lab");
    Open();
    auto* connect = Control<wxButton>(ID_CONNECT);
    ASSERT_TRUE(connect->IsThisEnabled());
    // Choosing to change the password shows the new-password fields and disables Connect until
    // they match.
    Click(frame_->FindWindow(ID_CHANGE_PASSWORD));
    ASSERT_TRUE(PumpUntil([connect] { return !connect->IsThisEnabled(); }));

    std::vector<wxTextCtrl*> newPasswords;
    for (wxWindow* child : frame_->GetLoginPanel()->GetChildren()) {
        auto* field = dynamic_cast<wxTextCtrl*>(child);
        // The new-password fields are password-style text fields with generated (negative) ids,
        // which sets them apart from the password field with its fixed id.
        if (field && child->GetId() < 0 && field->HasFlag(wxTE_PASSWORD)) newPasswords.push_back(field);
    }
    ASSERT_EQ(newPasswords.size(), 2u);
    EXPECT_TRUE(newPasswords[0]->IsShown());
    TypeInto(newPasswords[0], "n3w");
    TypeInto(newPasswords[1], "n3x");
    // Mismatched entries keep Connect disabled.
    EXPECT_FALSE(connect->IsThisEnabled());
    TypeInto(newPasswords[1], "n3w");
    EXPECT_TRUE(connect->IsThisEnabled());
}

TEST_F(LoginPanelTest, TabFromUserGoesToThePasswordBeforeTheFirstIdle) {
    // No saved password: the user types it after a Tab from User.
    WriteSessions({kClinic}, "Clinic");
    // The frame is built directly instead of through Open, so no event is handled before the Tab.
    frame_ = new MainFrame(*options_);
    frame_->Move(10, 10);
    frame_->Show();
    auto* user = Control<wxTextCtrl>(ID_USER);
    auto* password = Control<wxTextCtrl>(ID_PASSWORD);
    // No event has been handled yet: the Tab of a user typing ahead while
    // the window appears.
    user->SetFocus();
    // Navigate with its default flags moves the focus forward, as a Tab key does.
    user->Navigate();

    // The window takes the keyboard when the pointer is over it.
    wxUIActionSimulator sim;
    const wxRect bar = frame_->GetStatusBar()->GetScreenRect();
    // The pointer goes to the middle of the status bar, inside the frame but over no input
    // control.
    sim.MouseMove(bar.GetLeft() + bar.GetWidth() / 2, bar.GetTop() + bar.GetHeight() / 2);
    // On failure, reports which control holds the focus (0 when none does).
    EXPECT_TRUE(PumpUntil([password] { return password->HasFocus(); }))
        << "the focus is on control " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetId() : 0);
}

// The host field keeps the port a person types: the login goes there, the
// field still shows it afterwards, Save offers and writes it, and the next
// Connect without a port goes to the default port again.
TEST_F(LoginPanelTest, ATypedPortIsTheOneConnectUsesAndTheFieldKeepsIt) {
    // An address the end-to-end test hosts never take (they pick from
    // 127.0.0.10-249, port 4000), so a parallel run cannot hold these ports.
    SilentHost defaultPort("127.0.0.250", 4000);
    SilentHost typedPort("127.0.0.250", 4001);
    // If binding fails, the test stops here instead of letting a login fail for an unrelated
    // reason.
    ASSERT_TRUE(defaultPort.Listening() && typedPort.Listening()) << "the test's hosts cannot listen";
    std::map<std::string, std::string> ward = kLab;
    ward["title"] = "Ward";
    // The saved session names port 4000 explicitly.
    ward["host"] = "127.0.0.250:4000";
    WriteSessions({ward}, "Ward");
    Open();
    LoginPanel* panel = frame_->GetLoginPanel();
    auto* host = Control<wxTextCtrl>(ID_HOST);
    auto* save = Control<wxButton>(ID_SAVE);
    auto* connect = Control<wxButton>(ID_CONNECT);
    // Closes the popup the panel may show after a failed login by clicking the shown popup child.
    // The assertions inside only return from this lambda.
    auto closePopup = [panel] {
        if (!panel->HasPopup()) return;
        wxWindow* popup = nullptr;
        for (wxWindow* child : panel->GetChildren()) {
            if (dynamic_cast<wxPopupWindow*>(child) && child->IsShown()) popup = child;
        }
        ASSERT_NE(popup, nullptr);
        Click(popup);
        ASSERT_TRUE(PumpUntil([panel] { return !panel->HasPopup(); }));
    };
    ASSERT_FALSE(save->IsThisEnabled());

    // A different port makes the form differ from the saved session, so Save becomes enabled.
    TypeInto(host, "127.0.0.250:4001");
    ASSERT_TRUE(PumpUntil([save] { return save->IsThisEnabled(); }));
    Click(connect);
    ASSERT_TRUE(typedPort.Reached());
    // The login went to the typed port only.
    EXPECT_FALSE(defaultPort.Waiting());
    // While the login waits for the host.
    EXPECT_EQ(host->GetValue().utf8_string(), "127.0.0.250:4001");
    // IsEnabled also reflects a disabled parent, so it catches the whole form being disabled
    // during the login.
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_FALSE(connect->IsEnabled());
    // Closing the connection makes the login fail, and the form is enabled again.
    typedPort.Hangup();
    ASSERT_TRUE(PumpUntil([connect] { return connect->IsEnabled(); }));
    EXPECT_EQ(host->GetValue().utf8_string(), "127.0.0.250:4001");
    EXPECT_TRUE(save->IsEnabled()) << "the field differs from the saved session";
    closePopup();
    Click(save);
    // Save writes the host together with the typed port.
    ASSERT_TRUE(PumpUntil([this] { return Saved("Ward", "host") == "127.0.0.250:4001"; }))
        << Saved("Ward", "host");
    EXPECT_FALSE(save->IsThisEnabled());

    TypeInto(host, "no-such-host.invalid");
    TypeInto(host, "127.0.0.250");
    // The field has no port while the saved session has 4001; the login must go to port 4000 all
    // the same.
    Click(connect);
    ASSERT_TRUE(defaultPort.Reached()) << "no port typed: the default port";
    EXPECT_FALSE(typedPort.Waiting());
    defaultPort.Hangup();
    ASSERT_TRUE(PumpUntil([connect] { return connect->IsEnabled(); }));
    // The default port is not written into the field.
    EXPECT_EQ(host->GetValue().utf8_string(), "127.0.0.250");
    closePopup();
}

TEST_F(LoginPanelTest, LaunchTokenFillsTheForm) {
    WriteSessions({kLab}, "Lab");
    LaunchToken token;
    token.SetValue("user", "tokenuser");
    token.SetValue("host", "tokenhost:4100");
    token.SetValue("pass", "tokenpass");
    token.SetValue("application", "Solvane Portal");
    // Save writes the token file and returns its id; an empty id means the save failed.
    const std::string id = token.Save();
    ASSERT_FALSE(id.empty());

    HandOverTexts texts;
    ASSERT_TRUE(ParseCommandLine({"--token", id, "--user", "cmduser"}, *options_, texts));
    // Applying the token moves its values into the options and deletes the token file.
    ASSERT_TRUE(ApplyLaunchToken(*options_, texts));
    EXPECT_FALSE(orvo::test::FileExists(GetTokenFolder() + "tkn." + id));
    Open();

    auto* host = Control<wxTextCtrl>(ID_HOST);
    auto* user = Control<wxTextCtrl>(ID_USER);
    auto* application = Control<wxComboBox>(ID_APPLICATION);
    // The host is shown without the token's port, and both the host and the user are locked.
    EXPECT_EQ(host->GetValue(), "tokenhost");
    EXPECT_FALSE(host->IsThisEnabled());
    // The token's user is used instead of the command line's --user value.
    EXPECT_EQ(user->GetValue(), "tokenuser");
    EXPECT_FALSE(user->IsThisEnabled());
    EXPECT_EQ(Control<wxTextCtrl>(ID_PASSWORD)->GetValue(), "tokenpass");
    // The application list is narrowed to the token's single application.
    ASSERT_EQ(application->GetCount(), 1u);
    EXPECT_EQ(application->GetValue(), "Solvane Portal");
    // A token launch hides the session chooser.
    EXPECT_FALSE(Control<wxComboBox>(ID_SESSION)->IsShown());
    EXPECT_TRUE(Control<wxButton>(ID_CONNECT)->IsThisEnabled());
}

}  // namespace
