/*
 * Exercises the login form's logic, LoginFormModel, against saved session files and run options,
 * checking the LoginFormState it publishes after each event. RecordingView takes the place of the
 * real form and records focus requests, popups and countdown starts, so tests can see what the
 * model asked the view to do. The fixture makes fresh RunnerOptions and registers them with the
 * ConnectionFiles singleton; Start then builds the model, points it at a bin folder under root_
 * and loads the sessions. Table tests call SetUp again for each case so files, options and model
 * start clean, and user actions are fed as On... calls in the order a user would make them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/legacy_ini_import.h"
#include "launcher/app/login_form_model.h"
#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "platform/helpers/paths.h"
#include "startup_support.h"
#include "support/test_env.h"

namespace {

// Each override appends to its own record, so the last element of focus is the field most recently
// focused and countdowns counts starts.
class RecordingView : public LoginFormView {
public:
    void Focus(Field field) override { focus.push_back(field); }
    void ShowPopup(const std::string& text, int lifetimeMs) override {
        popups.push_back(text);
        lifetimes.push_back(lifetimeMs);
    }
    void StartCountdown() override { ++countdowns; }

    std::vector<Field> focus;
    std::vector<std::string> popups;
    std::vector<int> lifetimes;
    int countdowns = 0;
};

// A session with every flag on: saved password, remote host rh1 in "uname", WR, program, a chosen
// application, and savePassword and setProgram both true.
const Fields kLab = {{"title", "Lab"},          {"host", "labhost"},     {"user", "bob"},
                     {"password", "pw1"},       {"uname", "rh1"},        {"wr", "12"},
                     {"program", "run.sh"},     {"application", "Solvane Portal"},
                     {"savePassword", "true"}, {"setProgram", "true"}};
// A session with no flags, so it has no password to show and no WR or Program rows.
const Fields kClinic = {{"title", "Clinic"}, {"host", "10.0.0.5"}, {"user", "alice"}, {"password", "pw2"}};
// A lower-case title: the expected order acme, Clinic, Lab shows that titles are sorted without
// regard to letter case.
const Fields kAcme = {{"title", "acme"}, {"host", "acmehost"}, {"user", "carol"}};

class LoginFormModelTest : public StartupTest {
protected:
    // The singleton keeps a pointer to the run options, so it must be pointed at the new object
    // each time options_ is replaced, including when a table loop calls SetUp again.
    void SetUp() override {
        StartupTest::SetUp();
        options_ = std::make_unique<RunnerOptions>();
        ConnectionFiles::Instance().SetRunnerOptions(options_.get());
    }

    // The model reads the run options and session files when it is built and loaded, so tests set
    // both before calling this.
    LoginFormModel& Start() {
        model_ = std::make_unique<LoginFormModel>(*options_, &view_);
        model_->SetBinFolder(root_ + "/bin");
        model_->LoadSessions();
        return *model_;
    }

    const LoginFormState& S() const { return model_->State(); }

    std::unique_ptr<RunnerOptions> options_;
    RecordingView view_;
    std::unique_ptr<LoginFormModel> model_;
};

// The session shown is the one named on the command line, then the file's default if that title
// still exists, and otherwise the first sorted title. Default is checked only when the shown
// session is the default.
TEST_F(LoginFormModelTest, LoadSessionsPicksTheSessionToShow) {
    const struct {
        const char* name;
        std::string defaultTitle;
        std::string optionSession;
        std::string selected;
    } cases[] = {
        {"first of the sorted list", "", "", "acme"},
        {"file default", "Lab", "", "Lab"},
        {"command line over default", "Lab", "Clinic", "Clinic"},
        {"default names a deleted session", "Gone", "", "acme"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteSessions({kLab, kClinic, kAcme}, c.defaultTitle);
        options_->SetSession(c.optionSession);
        Start();
        EXPECT_EQ(S().sessionTitles, (std::vector<std::string>{"acme", "Clinic", "Lab"}));
        EXPECT_EQ(S().session, c.selected);
        EXPECT_EQ(S().host.value, ReadSession(c.selected).at("host"));
        EXPECT_EQ(S().defaultChecked, c.selected == c.defaultTitle);
    }
}

// Lab's flags allow the password, the Remember box, and the WR and Program rows. Save stays off
// because nothing differs from the file.
TEST_F(LoginFormModelTest, SelectSessionShowsWhatTheSessionsFlagsAllow) {
    WriteSessions({kLab, kClinic}, "Lab");
    Start();
    EXPECT_EQ(S().user.value, "bob");
    EXPECT_EQ(S().password.value, "pw1");
    EXPECT_TRUE(S().rememberShown);
    EXPECT_TRUE(S().rememberChecked);
    EXPECT_TRUE(S().wrRowShown);
    EXPECT_EQ(S().wr.value, "12");
    EXPECT_EQ(S().program.value, "run.sh");
    EXPECT_EQ(S().application, "Solvane Portal");
    EXPECT_EQ(S().aboutTooltip, "Application: Solvane Portal");
    EXPECT_TRUE(S().deleteEnabled);
    EXPECT_FALSE(S().saveEnabled);
    EXPECT_TRUE(S().connectEnabled);
    EXPECT_EQ(view_.focus.back(), LoginFormView::Field::User);

    // Clinic's flags are off: no password, no WR or Program rows.
    model_->OnSessionSelected("Clinic");
    EXPECT_EQ(S().user.value, "alice");
    EXPECT_EQ(S().password.value, "");
    EXPECT_FALSE(S().rememberShown);
    EXPECT_FALSE(S().wrRowShown);
    EXPECT_FALSE(S().programRowShown);
    EXPECT_EQ(S().wr.value, "");
    EXPECT_EQ(S().application, "Solvane UX");
    EXPECT_FALSE(S().connectEnabled);
}

// Prompt mode ignores the saved user and password and leaves the user field editable.
TEST_F(LoginFormModelTest, PromptLeavesUserAndPasswordEmpty) {
    WriteSessions({kLab}, "Lab");
    options_->SetPrompt(true);
    Start();
    EXPECT_EQ(S().user.value, "");
    EXPECT_EQ(S().password.value, "");
    EXPECT_TRUE(S().user.enabled);
}

// Token and command line both arrive as run options (the token has already
// replaced the command line's values); the saved session fills the rest.
TEST_F(LoginFormModelTest, RunOptionsWinOverTheSavedSession) {
    // A command-line user hides the Session row and locks the user field. The host then shows only
    // what the options give, and the saved WR is not shown. A command-line WR alone keeps the row
    // and overrides the saved WR. An application not in the list is ignored in favour of the
    // session's.
    const struct {
        const char* name;
        std::string host, user, wr, application;
        bool sessionRowShown;
        std::string shownHost, shownUser, shownWr, shownApplication;
        bool hostEnabled, userEnabled;
    } cases[] = {
        {"file only", "", "", "", "", true, "labhost", "bob", "12", "Solvane Portal", true, true},
        {"user given", "", "cu", "", "", false, "", "cu", "", "Solvane Portal", true, false},
        {"host and user given", "th", "tu", "", "", false, "th", "tu", "", "Solvane Portal", false, false},
        {"work request only", "", "", "99", "", true, "labhost", "bob", "99", "Solvane Portal", true, true},
        {"application", "", "", "", "Solvane", true, "labhost", "bob", "12", "Solvane", true, true},
        {"unknown application", "", "", "", "Nope", true, "labhost", "bob", "12", "Solvane Portal", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteSessions({kLab}, "Lab");
        options_->SetHost(c.host);
        options_->SetUser(c.user);
        options_->SetWR(c.wr);
        options_->SetApplication(c.application);
        Start();
        EXPECT_EQ(S().sessionRowShown, c.sessionRowShown);
        EXPECT_EQ(S().host.value, c.shownHost);
        EXPECT_EQ(S().user.value, c.shownUser);
        EXPECT_EQ(S().wr.value, c.shownWr);
        EXPECT_EQ(S().application, c.shownApplication);
        EXPECT_EQ(S().host.enabled, c.hostEnabled);
        EXPECT_EQ(S().user.enabled, c.userEnabled);
        // Without a Session row there is nothing to remember, save or delete, so all four controls
        // are off.
        if (!c.sessionRowShown) {
            EXPECT_FALSE(S().rememberChecked);
            EXPECT_FALSE(S().rememberEnabled);
            EXPECT_FALSE(S().saveEnabled);
            EXPECT_FALSE(S().deleteEnabled);
        }
    }
}

// With no session file the built-in list is used with its default title, and run options still
// fill and lock their fields.
TEST_F(LoginFormModelTest, RunOptionsApplyWithoutAnySavedSession) {
    options_->SetUser("cu");
    options_->SetHost("th");
    Start();
    EXPECT_TRUE(S().sessionTitles.empty());
    EXPECT_EQ(S().applications, (std::vector<std::string>{"Solvane", "Solvane Portal", "Solvane UX"}));
    EXPECT_EQ(S().application, "Solvane UX");
    EXPECT_EQ(S().user.value, "cu");
    EXPECT_FALSE(S().user.enabled);
    EXPECT_EQ(S().host.value, "th");
    EXPECT_FALSE(S().sessionRowShown);
}

TEST_F(LoginFormModelTest, ConnectEnableRules) {
    orvo::paths::MakeFolders(root_ + "/bin/rh1");
    const struct {
        const char* name;
        std::string host, user, password;
        bool newRows;
        std::string newPassword, again, remoteHost;
        bool enabled;
    } cases[] = {
        {"all filled", "h", "u", "p", false, "", "", "", true},
        {"no host", "", "u", "p", false, "", "", "", false},
        {"no user", "h", "", "p", false, "", "", "", false},
        {"no password", "h", "u", "", false, "", "", "", false},
        {"new passwords empty", "h", "u", "p", true, "", "", "", false},
        {"new passwords differ", "h", "u", "p", true, "n1", "n2", "", false},
        {"new passwords equal", "h", "u", "p", true, "n1", "n1", "", true},
        {"local without remote host", "localhost", "u", "", false, "", "", "", false},
        {"local with remote host", "127.0.0.1", "u", "", false, "", "", "rh1", true},
        {"local needs a user", "localhost", "", "", false, "", "", "rh1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LoginFormModel& m = Start();
        m.OnHostChanged(c.host);
        m.OnPasswordChanged(c.password);
        m.OnUserChanged(c.user);
        if (c.newRows) m.OnChangePasswordClicked();
        // New-password edits are sent even when the rows are closed; they must not affect Connect
        // in that case.
        m.OnNewPasswordChanged(c.newPassword);
        m.OnNewPasswordAgainChanged(c.again);
        if (!c.remoteHost.empty()) m.OnRemoteHostSelected(c.remoteHost);
        EXPECT_EQ(S().connectEnabled, c.enabled);
        // While busy, edits do not recompute Connect, so its value after a new user must match the
        // value before.
        m.SetBusy(true);
        m.OnUserChanged("someone else");
        EXPECT_EQ(S().connectEnabled, c.enabled) << "busy keeps Connect as it was";
    }
}

// Save turns on when any field differs from the saved Lab session, provided a title and a host
// remain. A password edit counts only while Remember is checked.
TEST_F(LoginFormModelTest, SaveEnableRules) {
    using Edit = void (*)(LoginFormModel&);
    const struct {
        const char* name;
        Edit edit;
        bool enabled;
    } cases[] = {
        {"nothing changed", [](LoginFormModel&) {}, false},
        {"default toggled", [](LoginFormModel& m) { m.OnDefaultClicked(true); }, true},
        {"host", [](LoginFormModel& m) { m.OnHostChanged("other"); }, true},
        {"host emptied", [](LoginFormModel& m) { m.OnHostChanged(""); }, false},
        {"user", [](LoginFormModel& m) { m.OnUserChanged("eve"); }, true},
        {"password while remembered", [](LoginFormModel& m) { m.OnPasswordChanged("new"); }, true},
        {"password not remembered",
         [](LoginFormModel& m) {
             m.OnRememberClicked(false);
             m.OnPasswordChanged("new");
         },
         false},
        {"work request", [](LoginFormModel& m) { m.OnWorkRequestChanged("13"); }, true},
        {"program", [](LoginFormModel& m) { m.OnProgramChanged("other.sh"); }, true},
        {"application", [](LoginFormModel& m) { m.OnApplicationSelected("Solvane UX"); }, true},
        {"new title", [](LoginFormModel& m) { m.OnSessionTextChanged("Lab 2"); }, true},
        {"no title", [](LoginFormModel& m) { m.OnSessionTextChanged(""); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // No default is written here, so Lab is selected explicitly before the edit.
        WriteSessions({kLab, kClinic});
        LoginFormModel& m = Start();
        m.OnSessionSelected("Lab");
        c.edit(m);
        EXPECT_EQ(S().saveEnabled, c.enabled);
    }
}

// With Remember off the file gets an empty password. An unchecked Default does not remove Lab as
// the default connection already recorded.
TEST_F(LoginFormModelTest, SaveStoresThePasswordOnlyWhenRemembered) {
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    m.OnRememberClicked(false);
    m.OnPasswordChanged("typed");
    m.OnDefaultClicked(false);
    m.SaveSession("Lab");
    EXPECT_EQ(ReadSession("Lab").at("password"), "");
    EXPECT_EQ(ReadDefaultConnection(), "Lab") << "an unchecked Default leaves the parameter";
    // Reselecting reads the file back: the empty saved password also shows Remember as unchecked.
    m.SelectSession("Lab");
    EXPECT_EQ(S().password.value, "");
    EXPECT_FALSE(S().rememberChecked);

    m.OnPasswordChanged("kept");
    m.OnRememberClicked(true);
    m.SaveSession("Lab");
    EXPECT_EQ(ReadSession("Lab").at("password"), "kept");
}

// Saving copies the current fields under the new title, re-sorts the list and selects it. Default
// makes it the default connection. The form then matches the file, so Save is off and Delete is
// on.
TEST_F(LoginFormModelTest, SaveUnderANewTitleAddsAndSelectsIt) {
    WriteSessions({kClinic}, "Clinic");
    LoginFormModel& m = Start();
    m.OnSessionTextChanged("Clinic 2");
    m.OnDefaultClicked(true);
    m.SaveSession("Clinic 2");
    EXPECT_EQ(S().sessionTitles, (std::vector<std::string>{"Clinic", "Clinic 2"}));
    EXPECT_EQ(S().session, "Clinic 2");
    EXPECT_EQ(ReadSession("Clinic 2").at("host"), "10.0.0.5");
    EXPECT_EQ(ReadDefaultConnection(), "Clinic 2");
    EXPECT_FALSE(S().saveEnabled);
    EXPECT_TRUE(S().deleteEnabled);
}

// Before any login the stored remote host in "uname" is written back unchanged, while edited
// fields are saved.
TEST_F(LoginFormModelTest, SavingBeforeAnyLoginKeepsTheRemoteHost) {
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    m.OnUserChanged("bob2");
    m.SaveSession("Lab");
    EXPECT_EQ(ReadSession("Lab").at("uname"), "rh1");
    EXPECT_EQ(ReadSession("Lab").at("user"), "bob2");

    // After a login the manifest's name is the session's remote host.
    m.SetManifestName("manifestA");
    m.SaveSession("Lab");
    EXPECT_EQ(ReadSession("Lab").at("uname"), "manifestA");
}

TEST_F(LoginFormModelTest, AfterACommandLineLoginOnlyTheSessionItNamedIsUpdated) {
    // The login's user and password come from the command line, so the
    // Session row is hidden: the selected session records the site only when
    // the command line named it, and keeps its saved password either way.
    const struct {
        const char* session;  // --session, or ""
        const char* uname;
    } cases[] = {{"", "rh1"}, {"Lab", "manifestB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        SetUp();
        WriteSessions({kLab}, "Lab");
        options_->SetUser("cu");
        options_->SetPassword("cp");
        options_->SetSession(c.session);
        LoginFormModel& m = Start();
        ASSERT_FALSE(S().sessionRowShown);
        m.SetManifestName("manifestB");
        m.UpdateSessionAfterLogin();
        EXPECT_EQ(ReadSession("Lab").at("password"), "pw1");
        EXPECT_EQ(ReadSession("Lab").at("uname"), c.uname);
        EXPECT_EQ(ReadSession("Lab").at("user"), "bob");
    }
}

// The post-login update writes the manifest name and clears the unremembered password. The user
// typed into the form is not stored, so bob remains.
TEST_F(LoginFormModelTest, AfterLoginUpdateRecordsTheRemoteHostAndForgetsAnUnrememberedPassword) {
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    m.OnRememberClicked(false);
    m.OnUserChanged("not saved");
    m.SetManifestName("manifestC");
    m.UpdateSessionAfterLogin();
    const Fields saved = ReadSession("Lab");
    EXPECT_EQ(saved.at("uname"), "manifestC");
    EXPECT_EQ(saved.at("password"), "");
    EXPECT_EQ(saved.at("user"), "bob");
}

// Only the exact hosts treated as local switch modes, so "localhost2" leaves local mode. Local
// mode disables password, program, WR and Remember, forces the legacy application and hides its
// row. It lists bin's subfolders, sorted without regard to case and ignoring files, as remote
// hosts. Leaving local mode restores the session's application.
TEST_F(LoginFormModelTest, LocalHostModeAndBack) {
    orvo::paths::MakeFolders(root_ + "/bin/zeta");
    orvo::paths::MakeFolders(root_ + "/bin/Alpha");
    orvo::test::WriteFile(root_ + "/bin/file.txt", "not a folder");
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    ASSERT_TRUE(S().applicationRowShown);

    m.OnHostChanged("localhost");
    EXPECT_TRUE(m.IsLocalHost());
    EXPECT_FALSE(S().password.enabled);
    EXPECT_FALSE(S().program.enabled);
    EXPECT_FALSE(S().wr.enabled);
    EXPECT_FALSE(S().rememberEnabled);
    EXPECT_TRUE(S().user.enabled);
    EXPECT_EQ(S().application, "Solvane");
    EXPECT_FALSE(S().applicationRowShown);
    EXPECT_TRUE(S().remoteHostRowShown);
    EXPECT_EQ(S().remoteHosts, (std::vector<std::string>{"Alpha", "zeta"}));

    m.OnHostChanged("localhost2");
    EXPECT_FALSE(m.IsLocalHost());
    EXPECT_TRUE(S().password.enabled);
    EXPECT_TRUE(S().program.enabled);
    EXPECT_TRUE(S().wr.enabled);
    EXPECT_EQ(S().application, "Solvane Portal");
    EXPECT_TRUE(S().applicationRowShown);
    EXPECT_FALSE(S().remoteHostRowShown);
}

// A saved local host opens straight in local mode with rh1 from "uname" selected, so Connect is on
// without a password and Save stays off.
TEST_F(LoginFormModelTest, ASavedLocalSessionOpensInLocalMode) {
    orvo::paths::MakeFolders(root_ + "/bin/rh1");
    Fields local = kLab;
    local["host"] = "127.0.0.1";
    WriteSessions({local}, "Lab");
    Start();
    EXPECT_TRUE(model_->IsLocalHost());
    EXPECT_TRUE(S().remoteHostRowShown);
    EXPECT_EQ(S().remoteHost, "rh1");
    EXPECT_FALSE(S().applicationRowShown);
    EXPECT_TRUE(S().connectEnabled);
    EXPECT_FALSE(S().saveEnabled);
}

// AnswerWith scripts the replies to confirmation questions, one per comma-separated word. "no"
// keeps the session, and each "yes" allows one deletion.
TEST_F(LoginFormModelTest, DeleteSelectsTheNextSessionOrClearsTheForm) {
    WriteSessions({kLab, kClinic, kAcme}, "Lab");
    LoginFormModel& m = Start();

    AnswerWith("no");
    EXPECT_FALSE(m.DeleteSession("Lab"));
    EXPECT_FALSE(ReadSession("Lab").empty());

    AnswerWith("yes,yes,yes");
    ASSERT_TRUE(m.DeleteSession("Lab"));
    EXPECT_TRUE(ReadSession("Lab").empty());
    // After a deletion, the next selection follows the load rule: the deleted default gives way to
    // the first sorted title, acme, and then Clinic.
    EXPECT_EQ(S().session, "acme") << "the default was deleted: the first remaining";
    EXPECT_EQ(MessagesWithCaptions().back(), "Delete Session\tAre you sure you want to permanently delete Lab?");

    ASSERT_TRUE(m.DeleteSession("acme"));
    EXPECT_EQ(S().session, "Clinic");
    ASSERT_TRUE(m.DeleteSession("Clinic"));
    // Once the last session is gone, the form is cleared to the built-in default application,
    // Delete is off and focus moves to Host.
    EXPECT_TRUE(S().sessionTitles.empty());
    EXPECT_EQ(S().session, "");
    EXPECT_EQ(S().host.value, "");
    EXPECT_EQ(S().application, "Solvane UX");
    EXPECT_FALSE(S().deleteEnabled);
    EXPECT_EQ(view_.focus.back(), LoginFormView::Field::Host);
}

// Two fixed words typed as a password act as switches: the first turns set-program on, and the
// second turns it off and hides the WR and Program rows. The second word also stays in the
// password field, and both changes are written to the log.
TEST_F(LoginFormModelTest, KeywordsOfThePasswordField) {
    const std::string log = root_ + "/run.log";
    options_->SetLogFile(log, true);
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    ASSERT_TRUE(S().wrRowShown);

    m.OnPasswordChanged("plumberFoxTide");
    EXPECT_TRUE(options_->IsSetProgram());
    m.OnPasswordChanged("GlacierWolfPine");
    EXPECT_FALSE(options_->IsSetProgram());
    EXPECT_FALSE(S().wrRowShown);
    EXPECT_FALSE(S().programRowShown);
    EXPECT_EQ(S().password.value, "GlacierWolfPine");
    const std::string logged = orvo::test::ReadFile(log);
    EXPECT_NE(logged.find(" No longer valid\n"), std::string::npos);
    EXPECT_NE(logged.find(" Advanced mode disabled...\n"), std::string::npos);
}

// Each occurrence of the prefix word followed by a space is removed and one popup explains why.
// For example, "zi5sandbox 123 run.sh zi5sandbox x" becomes "123 run.sh x". The lone word is left
// as typed and raises no second popup.
TEST_F(LoginFormModelTest, SandboxPrefixIsRemovedFromProgram) {
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    m.OnProgramChanged("zi5sandbox 123 run.sh zi5sandbox x");
    EXPECT_EQ(S().program.value, "123 run.sh x");
    ASSERT_EQ(view_.popups.size(), 1u);
    EXPECT_EQ(view_.popups[0],
              "Do not include zi5sandbox in the Program field. Please use the WR field instead, and this application "
              "will ensure that zi5sandbox is used as needed.");
    m.OnProgramChanged("zi5sandbox");
    EXPECT_EQ(S().program.value, "zi5sandbox");
    EXPECT_EQ(view_.popups.size(), 1u);
}

// Opening the new-password rows focuses the first new field and turns Connect off while both
// entries are empty. Closing them restores Connect.
TEST_F(LoginFormModelTest, ChangePasswordTogglesTheNewPasswordRows) {
    WriteSessions({kLab}, "Lab");
    LoginFormModel& m = Start();
    ASSERT_TRUE(S().connectEnabled);
    m.OnChangePasswordClicked();
    EXPECT_TRUE(S().newPasswordRowsShown);
    EXPECT_EQ(view_.focus.back(), LoginFormView::Field::NewPassword);
    EXPECT_FALSE(S().connectEnabled);
    m.OnChangePasswordClicked();
    EXPECT_FALSE(S().newPasswordRowsShown);
    EXPECT_TRUE(S().connectEnabled);
}

// The list comes from the first source that has one: session, then the settings file saved for
// title and user, then the host's config, then the built-in list. An entry marked ":false:true" is
// shown only with set-program on. The row appears only for two or more entries, and the first
// entry is selected.
TEST_F(LoginFormModelTest, ApplicationListComesFromTheFirstSourceThatHasOne) {
    const struct {
        const char* name;
        std::string sessionList, settingsList, hostList;
        bool setProgram;
        std::vector<std::string> shown;
        std::string selected;
    } cases[] = {
        {"built-in", "", "", "", false, {"Solvane", "Solvane Portal", "Solvane UX"}, "Solvane UX"},
        {"host", "", "", "H1:h1.exe;H2:h2.exe", false, {"H1", "H2"}, "H1"},
        {"settings file", "", "S1:s1.exe", "H1:h1.exe", false, {"S1"}, "S1"},
        {"session", "C1:c1.exe;C2:c2.exe:false:true", "S1:s1.exe", "H1:h1.exe", false, {"C1"}, "C1"},
        {"hidden rows with set-program", "C1:c1.exe;C2:c2.exe:false:true", "", "", true, {"C1", "C2"}, "C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Fields session = kClinic;
        session["supported_applications"] = c.sessionList;
        session["setProgram"] = c.setProgram ? "true" : "false";
        WriteSessions({session}, "Clinic");
        if (!c.settingsList.empty()) {
            ConnectionStore settings;
            settings.SetParameter("supported_applications", c.settingsList);
            // Settings are stored per session title and user, which is why Clinic and alice are
            // passed here.
            ASSERT_TRUE(ConnectionFiles::Instance().SaveSettings("Clinic", "alice", &settings));
        }
        if (!c.hostList.empty()) {
            RemoteConfig config;
            ASSERT_TRUE(config.Parse("<orvo_runner><supported_applications>" + c.hostList +
                                     "</supported_applications></orvo_runner>"));
            // The host's list arrives as server settings parsed from the remote config text.
            options_->SetServerSettings(&config);
        }
        Start();
        EXPECT_EQ(S().applications, c.shown);
        EXPECT_EQ(S().application, c.selected);
        EXPECT_EQ(S().applicationRowShown, c.shown.size() > 1);
        EXPECT_EQ(model_->GetApplicationExecutables().count(c.selected), 1u);
    }
}

// An entry without a colon defines no application, so the list is empty and the form reports it.
TEST_F(LoginFormModelTest, NoApplicationsIsReported) {
    Fields session = kClinic;
    session["supported_applications"] = "only a title";
    WriteSessions({session}, "Clinic");
    Start();
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: No apps defined"});
}

// CLIENTNAME selects the "[ws01 settings]" section of the system ini, whose function value turns
// startup mode on. Startup mode holds only while the legacy application is selected, and its
// countdown is started once, at load.
TEST_F(LoginFormModelTest, StartupModeBelongsToTheLegacyApplicationOnly) {
    setenv("CLIENTNAME", "WS01", 1);
    const std::string ini = GetSystemIniPath();
    orvo::paths::MakeFolders(ini.substr(0, ini.rfind('/')));
    orvo::test::WriteFile(ini, "[ws01 settings]\nfunction=3\n");
    Fields legacy = kClinic;
    legacy["application"] = "Solvane";
    WriteSessions({legacy, kAcme}, "Clinic");
    LoginFormModel& m = Start();
    EXPECT_TRUE(m.IsStartupMode());
    EXPECT_EQ(view_.countdowns, 1);

    m.OnSessionSelected("acme");
    EXPECT_FALSE(m.IsStartupMode());
    EXPECT_EQ(view_.countdowns, 1);

    m.OnSessionSelected("Clinic");
    m.OnApplicationSelected("Solvane UX");
    EXPECT_FALSE(m.IsStartupMode());
    // Only EXPECT checks precede this line, so it always runs and the variable does not leak into
    // later tests.
    unsetenv("CLIENTNAME");
}

TEST(LoginFormAbout, ShowsTheVersion) {
    // The about text is fixed: the product title, a newline, then the version and revision.
    EXPECT_EQ(LoginFormModel::AboutText(), "Solvane\nVersion: 3.2002 revision 2056");
}

}  // namespace
