// The login road's decisions, with a recording view and recording workers:
// what each worker result does to the form, the connection file and the
// next worker call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/legacy_ini_import.h"
#include "launcher/app/server_settings.h"
#include "launcher/connection/manifest.h"
#include "platform/helpers/paths.h"
#include "road_support.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

const Fields kSite = {{"title", "Site"},         {"host", "127.0.0.2"},       {"user", "ann"},
                      {"password", "pw"},        {"savePassword", "true"},    {"application", "Solvane UX"},
                      {"uname", "oldsite"}};
// A second saved session with a work request, a program and another application. Tests open it
// beside kSite to check that a login on Site leaves this session's saved fields untouched, and
// that the form comes back to Site afterwards.
const Fields kOther = {{"title", "Other"},  {"host", "otherhost"}, {"user", "bob"},   {"password", "secret"},
                       {"savePassword", "true"}, {"wr", "5"},      {"program", "p.sh"}, {"setProgram", "true"},
                       {"application", "Solvane Portal"}, {"uname", "othersite"}};

// A well-formed manifest with cache version 5 and two file entries. Tests expect GetCount() == 2,
// GetCacheVersion() == "5" and the cache check recorded as "IsCacheVersionCurrent site 5". The
// hash given for the second entry reappears in the expected self-update relaunch command.
const char kManifest[] =
    "<orvo_manifest><cache_version>5</cache_version><files>"
    "<file name=\"a.txt\" hash=\"0cc175b9c0f1b6a831c399e269772661\"/>"
    "<file name=\"kelvor.exe\" hash=\"feedface\"/>"
    "</files></orvo_manifest>";

// `fields` is taken by value, so the shared constants stay unchanged. Each change overwrites an
// existing key or adds a new one. Example: With(kSite, {{"host", "localhost"}}) is kSite with only
// host replaced, and the other six keys are as before.
Fields With(Fields fields, const Fields& changes) {
    for (const auto& [key, value] : changes) fields[key] = value;
    return fields;
}

// Tests drive the road directly through its On... handlers with the codes the workers would
// report. They then read what the recording view and workers captured, along with the form state
// S(), the saved sessions and the log.
class LoginRoadTest : public RoadFixture {
protected:
    // The sessions are written before Open because opening the road reads the connection files. A
    // session written afterwards would not be seen by this road.
    void OpenWith(const std::vector<Fields>& sessions) {
        WriteSessions(sessions);
        Open(view, workers);
    }

    // Connect pressed on the default session; the host answers with a
    // manifest (name "site", host session "sess").
    void LogInToManifest(const std::string& manifest = kManifest) {
        // Fetcher codes in the order a host sends them: 3 carries the host session, 2 the manifest
        // name (the folder bin/<name>) and 1 the manifest text, which starts the update. The
        // fetcher's closing 999 is not sent, so the attempt's connection counts as still open.
        road->OnConnectButton();
        road->OnFetcherResponse(3, "sess");
        road->OnFetcherResponse(2, "site");
        road->OnFetcherResponse(1, manifest);
    }

    // A fresh road, view and workers for each row of a table.
    void Restart() {
        // SetUp runs again and the view and workers are replaced with defaults, so recorded calls
        // and flags such as requirementsPass or cacheCurrent from one row cannot leak into the
        // next. Each loop body ends with TearDown to pair with this SetUp.
        SetUp();
        view = RecordingRoadView();
        workers = RecordingWorkers();
    }

    // Captures what the road asks of the screen: popups and their lifetimes, enable/disable
    // counts, the countdown timer, hiding, exits and relaunches.
    RecordingRoadView view;
    RecordingWorkers workers;
};

// ---------------------------------------------------------------- Connect

TEST_F(LoginRoadTest, ConnectTakesTheRoadTheHostAndFieldsCall) {
    // `expected` is the first recorded worker call. The local rows read "IsCacheVersionCurrent"
    // followed by two spaces: the call is recorded with its manifest name and version, and both
    // are empty because no manifest was fetched.
    struct Case {
        const char* host;
        const char* savePassword;
        const char* expected;  // first worker call, "" for none
        bool inProgress;
    } cases[] = {
        {"127.0.0.2", "true", "Fetch", true},
        {"127.0.0.1", "true", "IsCacheVersionCurrent  ", true},  // local: straight to the client
        {"localhost", "true", "IsCacheVersionCurrent  ", true},
        {"127.0.0.2", "false", "", false},  // no password: the controls come back, nothing else
    };
    // Each row restarts, so workers.calls starts empty. The front() read below is guarded because
    // the row without a saved password makes no worker call at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " savePassword=" + c.savePassword);
        Restart();
        OpenWith({With(kSite, {{"host", c.host}, {"savePassword", c.savePassword}})});

        road->OnConnectButton();

        EXPECT_EQ(workers.calls.empty() ? "" : workers.calls.front(), c.expected);
        EXPECT_EQ(road->IsInProgress(), c.inProgress);
        EXPECT_EQ(view.childrenDisabled, c.inProgress);
        // Only the remote row hands a login to the fetcher. It carries the form's host, user and
        // password, no "wr" because kSite has no work request, and the session title as the label.
        if (std::string(c.expected) == "Fetch") {
            EXPECT_EQ(workers.login.GetValue("host"), "127.0.0.2");
            EXPECT_EQ(workers.login.GetValue("user"), "ann");
            EXPECT_EQ(workers.login.GetValue("password"), "pw");
            EXPECT_FALSE(workers.login.HasValue("wr"));
            EXPECT_FALSE(workers.newPassword);
            EXPECT_EQ(workers.label, "Site");
            EXPECT_TRUE(model->IsBusy());
            EXPECT_FALSE(S().connectEnabled);
            EXPECT_TRUE(Contains(LogLines(), "Connecting to remote host..."));
        }
        TearDown();
    }
}

// "HOST:PORT" typed into the host field works as --host HOST:PORT does for
// that Connect; a port that cannot be one is refused at once, saying why.
// The field keeps what was typed either way.
TEST_F(LoginRoadTest, AHostFieldWithAPortLogsInThereOrIsRefusedAtOnce) {
    // startPort stands for the command line's port and `port` is what the options hold after
    // Connect. The rows show that a typed port wins over the command line's (4100 becomes 4123),
    // that without a typed port the command line's is kept (4100 stays), and that refused rows
    // leave the port at 0.
    struct Case {
        const char* typed;
        int startPort;          // the command line's port (0: none)
        const char* loginHost;  // "" for no login
        int port;               // the run's port afterwards
        const char* popup;
    } cases[] = {
        {"127.0.0.2:4123", 0, "127.0.0.2", 4123, ""},
        {"127.0.0.2", 0, "127.0.0.2", 0, ""},
        {"127.0.0.2:4123", 4100, "127.0.0.2", 4123, ""},
        {"127.0.0.2", 4100, "127.0.0.2", 4100, ""},
        {"127.0.0.2:", 0, "", 0, "The port after \"127.0.0.2:\" must be a number from 1 to 65535."},
        {"127.0.0.2:http", 0, "", 0, "The port after \"127.0.0.2:\" must be a number from 1 to 65535."},
        {"127.0.0.2:70000", 0, "", 0, "The port after \"127.0.0.2:\" must be a number from 1 to 65535."},
        {":4123", 0, "", 0, "Enter the host's name before the port, as HOST:PORT."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " from port " + std::to_string(c.startPort));
        Restart();
        // Set before OpenWith so the road starts with the command line's port already in the
        // options.
        options->SetPort(c.startPort);
        OpenWith({kSite});
        // Typing only updates the field. The "HOST:PORT" split and its checks happen at Connect,
        // which is why the refusals come from OnConnectButton.
        model->OnHostChanged(c.typed);

        road->OnConnectButton();

        EXPECT_EQ(S().host.value, c.typed) << "the field shows what was typed";
        // An empty loginHost marks a refused row. The popup text names the reason, and the form is
        // left ready for another try.
        if (*c.loginHost) {
            EXPECT_EQ(workers.calls, std::vector<std::string>{"Fetch"});
            EXPECT_EQ(workers.login.GetValue("host"), c.loginHost);
            EXPECT_TRUE(view.popups.empty());
        } else {
            EXPECT_TRUE(workers.calls.empty());
            EXPECT_EQ(view.popups, std::vector<std::string>{c.popup});
            EXPECT_FALSE(road->IsInProgress());
            EXPECT_FALSE(view.childrenDisabled);
            EXPECT_TRUE(S().connectEnabled) << "the user can correct it and connect again";
        }
        EXPECT_EQ(options->GetPort(), c.port);
        TearDown();
    }
}

// A port typed for one Connect is not kept for the next, and the session's
// own "HOST:PORT" is neither rewritten nor offered for saving.
TEST_F(LoginRoadTest, EachConnectTakesThePortTypedThenAndSaveSeesTheFieldAsTyped) {
    // The saved host already carries a port, and Save starts disabled because the form matches the
    // saved session.
    OpenWith({With(kSite, {{"host", "127.0.0.95:4000"}})});
    ASSERT_FALSE(S().saveEnabled);

    road->OnConnectButton();
    EXPECT_EQ(options->GetPort(), 4000);
    EXPECT_EQ(workers.login.GetValue("host"), "127.0.0.95");
    // A refusal (-2) and then the fetcher's end (999) close the attempt, so Connect can be pressed
    // again. The field still shows the saved "HOST:PORT" and Save stays off.
    road->OnFetcherResponse(-2, "refused");
    road->OnFetcherResponse(999, "");
    EXPECT_EQ(S().host.value, "127.0.0.95:4000");
    EXPECT_FALSE(S().saveEnabled) << "nothing the person changed";

    // A different port makes the field differ from the saved session, so Save is enabled. Saving
    // stores the field's text with its port, not the host alone.
    model->OnHostChanged("127.0.0.95:4001");
    EXPECT_TRUE(S().saveEnabled);
    road->OnConnectButton();
    EXPECT_EQ(options->GetPort(), 4001);
    road->OnFetcherResponse(-2, "refused");
    road->OnFetcherResponse(999, "");
    EXPECT_EQ(S().host.value, "127.0.0.95:4001");
    EXPECT_TRUE(S().saveEnabled);
    model->SaveSession("Site");
    EXPECT_EQ(SavedSession("Site")["host"], "127.0.0.95:4001");
    EXPECT_FALSE(S().saveEnabled);

    // The first change stands for typing in between. Only the last text counts at Connect: with no
    // port typed, the options go back to 0 instead of keeping 4001.
    model->OnHostChanged("no-such-host.invalid");
    model->OnHostChanged("127.0.0.95");
    road->OnConnectButton();
    EXPECT_EQ(workers.login.GetValue("host"), "127.0.0.95");
    EXPECT_EQ(options->GetPort(), 0) << "no port typed: the default";

    // The update and the client are told the host without the port.
    Restart();
    OpenWith({With(kSite, {{"host", "127.0.0.95:4001"}})});
    // A full login to the manifest: StartUpdate gets the host without its port. After updater code
    // 2 the client gets it without the port too, while the options keep 4001.
    LogInToManifest();
    EXPECT_EQ(workers.update.GetValue("host"), "127.0.0.95");
    road->OnUpdaterResponse(2, "");
    EXPECT_EQ(workers.client.GetValue("host"), "127.0.0.95");
    EXPECT_EQ(options->GetPort(), 4001);
}

TEST_F(LoginRoadTest, NewPasswordAndWorkRequestTravelWithTheLogin) {
    OpenWith({kSite});
    // Opening the new-password rows and typing a matching pair twice sets workers.newPassword for
    // the login.
    model->OnChangePasswordClicked();
    model->OnNewPasswordChanged("n1");
    model->OnNewPasswordAgainChanged("n1");
    model->OnWorkRequestChanged("77");

    road->OnConnectButton();

    EXPECT_TRUE(workers.newPassword);
    // The old and new passwords travel in one field, joined by the 0x1C byte.
    EXPECT_EQ(workers.login.GetValue("password"), std::string("pw\x1cn1"));
    EXPECT_EQ(workers.login.GetValue("wr"), "77");
}

// The second Connect comes while the first attempt still has the controls disabled. The view sees
// only one disable, and the road writes an error to the debug output instead.
TEST_F(LoginRoadTest, ASecondDisableBeforeTheControlsCameBackIsRefused) {
    OpenWith({kSite});
    road->OnConnectButton();
    road->OnConnectButton();
    EXPECT_EQ(view.disables, 1);
    EXPECT_NE(DebugOutput().find("ERROR: must restore children enablement before disabling them again."),
              std::string::npos);
}

// ---------------------------------------------------------------- login replies

TEST_F(LoginRoadTest, LoginErrorsEndTheRoadWithTheirTextAndUsableControls) {
    // Negative fetcher codes end the road. For -1 with empty text the popup falls back to "Failed
    // to connect.". For -3 and -4 the log line differs from the popup, and -3 also shows the
    // new-password rows. Every popup is given a 3000 ms lifetime.
    struct Case {
        int code;
        const char* text;
        const char* popup;
        const char* logged;
        bool newPasswordRows;
    } cases[] = {
        {-1, "Invalid user name or password.", "Invalid user name or password.", "Invalid user name or password.",
         false},
        {-1, "", "Failed to connect.", "Failed to connect.", false},
        {-2, "Failed to connect to remote host.", "Failed to connect to remote host.",
         "Failed to connect to remote host.", false},
        {-3, "Your password has expired.", "Your password has expired.", "Password expired.", true},
        {-4, "Failed to locate manifest on server.", "Failed to locate manifest on server.", "Manifest not found.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Restart();
        OpenWith({kSite});
        road->OnConnectButton();

        road->OnFetcherResponse(c.code, c.text);

        EXPECT_EQ(view.popups, std::vector<std::string>{c.popup});
        EXPECT_EQ(view.lifetimes, std::vector<int>{3000});
        EXPECT_TRUE(Contains(LogLines(), c.logged));
        EXPECT_FALSE(view.childrenDisabled);
        EXPECT_FALSE(road->IsInProgress());
        EXPECT_EQ(S().newPasswordRowsShown, c.newPasswordRows);
        // Connect waits for the attempt's last connection.
        EXPECT_FALSE(S().connectEnabled);

        // The fetcher's end (999) deletes the fetcher and clears the busy state. Connect is
        // enabled again except in the -3 row, where new passwords must be typed first.
        road->OnFetcherResponse(999, "");
        EXPECT_TRUE(workers.Called("DeleteFetcher"));
        EXPECT_FALSE(model->IsBusy());
        EXPECT_EQ(S().connectEnabled, !c.newPasswordRows);  // new passwords still to be typed
        // The end of the connection does not add a second popup to the one the error gave.
        EXPECT_EQ(view.popups.size(), 1u);
        TearDown();
    }
}

// The manifest name came (2) but neither the manifest (1) nor an error. The closing 999 alone is
// then reported as "Failed to connect." and the controls come back.
TEST_F(LoginRoadTest, AnAttemptThatEndsWithoutAnswerIsReported) {
    OpenWith({kSite});
    road->OnConnectButton();
    road->OnFetcherResponse(2, "site");  // the manifest connection then fails
    road->OnFetcherResponse(999, "");

    EXPECT_EQ(view.LastPopup(), "Failed to connect.");
    EXPECT_FALSE(view.childrenDisabled);
    EXPECT_TRUE(S().connectEnabled);
}

// Code 4 is a message from the host: it is shown as a popup, but the road stays in progress with
// the controls disabled.
TEST_F(LoginRoadTest, HostMessageIsShownAndTheRoadGoesOn) {
    OpenWith({kSite});
    road->OnConnectButton();
    road->OnFetcherResponse(4, "Maintenance tonight.");
    EXPECT_EQ(view.LastPopup(), "Maintenance tonight.");
    EXPECT_TRUE(view.childrenDisabled);
    EXPECT_TRUE(road->IsInProgress());
}

// Both ways a popup closes are covered: by its timer (click false) and by a click. The manifest
// arrives and the fetcher ends while the message is still shown, so StartUpdate must be held until
// OnPopupClosed.
TEST_F(LoginRoadTest, TheUpdateWaitsUntilTheHostsMessageHasClosed) {
    // Its first box (no runner configuration on the host) would hide the
    // message at once. Closed by its timer or by a click, the road goes on.
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click);
        Restart();
        OpenWith({kSite});
        road->OnConnectButton();
        road->OnFetcherResponse(3, "sess");
        road->OnFetcherResponse(4, "Welcome to the lab.");
        road->OnFetcherResponse(2, "site");
        road->OnFetcherResponse(1, kManifest);
        // Even after the fetcher has ended, Connect stays disabled while the update is held.
        road->OnFetcherResponse(999, "");
        EXPECT_FALSE(workers.Called("StartUpdate"));
        EXPECT_FALSE(S().connectEnabled);

        road->OnPopupClosed(click);
        ASSERT_TRUE(workers.Called("StartUpdate"));
        EXPECT_EQ(workers.hostSession, "sess");
        EXPECT_EQ(workers.update.GetFields(), (Fields{{"host", "127.0.0.2"}, {"user", "ann"}, {"password", "pw"}}));
        TearDown();
    }
}

// The -1 after the manifest ends the road, so closing the message popup must drop the held update
// instead of starting it.
TEST_F(LoginRoadTest, AHeldUpdateOfAnEndedRoadNeverStarts) {
    OpenWith({kSite});
    road->OnConnectButton();
    road->OnFetcherResponse(4, "Welcome to the lab.");
    road->OnFetcherResponse(2, "site");
    road->OnFetcherResponse(1, kManifest);
    road->OnFetcherResponse(-1, "Connection reset.");
    road->OnPopupClosed(false);
    EXPECT_FALSE(workers.Called("StartUpdate"));

    // The next attempt starts from its own manifest, not the held one.
    road->OnConnectButton();
    // The new attempt has received no manifest of its own, so closing a popup still starts no
    // update.
    road->OnPopupClosed(false);
    EXPECT_FALSE(workers.Called("StartUpdate"));
}

// Row one keeps a saved password. Row two has savePassword "false" and a password typed into the
// form. Code 2 writes the new uname into the Site session. In the second row the stored password
// becomes empty, and the typed one is not saved.
TEST_F(LoginRoadTest, ManifestNameIsRememberedInTheSessionAndNothingElseChanges) {
    struct Case {
        const char* savePassword;
        const char* typed;  // typed into Password when none was saved
        const char* savedPassword;
    } cases[] = {{"true", "", "pw"}, {"false", "typed", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savePassword);
        Restart();
        OpenWith({With(kSite, {{"savePassword", c.savePassword}}), kOther});
        if (*c.typed) {
            model->OnPasswordChanged(c.typed);
        }
        const Fields siteBefore = SavedSession("Site");
        const Fields otherBefore = SavedSession("Other");
        road->OnConnectButton();

        road->OnFetcherResponse(2, "newsite");

        // The manifest folder is built as launcher + "/bin/" + the name from code 2.
        EXPECT_EQ(road->GetManifestFolder(), launcher + "/bin/newsite");
        EXPECT_EQ(SavedSession("Site"), With(siteBefore, {{"uname", "newsite"}, {"password", c.savedPassword}}));
        EXPECT_EQ(SavedSession("Other"), otherBefore);
        // The session just used stays, or becomes, the default connection. The Other session is
        // compared field by field and must be unchanged.
        EXPECT_EQ(ConnectionFiles::Instance().GetDefaultConnection(), "Site");
        TearDown();
    }
}

TEST_F(LoginRoadTest, AManifestNameThatLeavesTheCacheFolderIsRefused) {
    // Names with a '/' or '\' separator, or made of "..", would reach outside bin. The road treats
    // them as if no manifest were found: no folder, uname kept, no update.
    for (const char* name : {"../up", "a/b", "..", "a\\b"}) {
        SCOPED_TRACE(name);
        Restart();
        OpenWith({kSite});
        road->OnConnectButton();

        road->OnFetcherResponse(2, name);
        road->OnFetcherResponse(1, kManifest);

        EXPECT_EQ(view.LastPopup(), "Failed to locate manifest on server.");
        EXPECT_TRUE(road->GetManifestFolder().empty());
        EXPECT_EQ(SavedSession("Site").at("uname"), "oldsite");
        EXPECT_FALSE(workers.Called("StartUpdate"));
        EXPECT_FALSE(view.childrenDisabled);
        TearDown();
    }
}

TEST_F(LoginRoadTest, ManifestIsParsedSavedAndTheUpdateStarts) {
    OpenWith({kSite});
    LogInToManifest();

    ASSERT_TRUE(workers.Called("StartUpdate"));
    // `manifest` is the parsed manifest handed to StartUpdate. Its two entries and version come
    // from kManifest.
    ASSERT_NE(workers.manifest, nullptr);
    EXPECT_EQ(workers.manifest->GetCount(), 2u);
    EXPECT_EQ(workers.manifest->GetCacheVersion(), "5");
    EXPECT_EQ(workers.hostSession, "sess");
    EXPECT_EQ(workers.update.GetFields(), (Fields{{"host", "127.0.0.2"}, {"user", "ann"}, {"password", "pw"}}));
    // The manifest text is stored unchanged at bin/<name>/orvo.manifest.
    EXPECT_EQ(orvo::test::ReadFile(launcher + "/bin/site/orvo.manifest"), kManifest);
    EXPECT_TRUE(Contains(LogLines(), "Received manifest..."));

    // The fetcher's end does not free Connect while the update runs.
    road->OnFetcherResponse(999, "");
    EXPECT_FALSE(S().connectEnabled);
    EXPECT_TRUE(view.childrenDisabled);
}

// A truncated manifest gives an error message box. Nothing is written and no update starts, and
// the road ends at once.
TEST_F(LoginRoadTest, AManifestThatDoesNotParseEndsTheRoad) {
    OpenWith({kSite});
    LogInToManifest("<orvo_manifest><files>");

    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"ERROR\tFailed to parse manifest."});
    EXPECT_FALSE(workers.Called("StartUpdate"));
    EXPECT_FALSE(orvo::test::FileExists(launcher + "/bin/site/orvo.manifest"));
    EXPECT_FALSE(view.childrenDisabled);
    EXPECT_FALSE(road->IsInProgress());
    // Connect comes back only once the fetcher's connection has ended.
    road->OnFetcherResponse(999, "");
    EXPECT_TRUE(S().connectEnabled);
}

// Code 5 carries the host's runner settings. Valid XML is applied and puts server settings into
// the options, which shows the work-request row. Malformed XML is only logged as a warning, and
// empty text is neither applied nor warned about.
TEST_F(LoginRoadTest, HostSettingsAreAppliedWhenTheyParse) {
    struct Case {
        const char* text;
        bool applied;
        bool wrRowShown;
        const char* logged;
    } cases[] = {
        {"<orvo_runner><setProgram>true</setProgram><savePassword>true</savePassword></orvo_runner>", true, true,
         ""},
        {"<orvo_runner><setProgram>true", false, false, "WARNING: could not parse host config from server."},
        {"", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Restart();
        OpenWith({kSite});
        const std::string settingsFile = GetSettingsFilePath("Site", "ann");
        // A settings file is written before Connect to show that code 5 removes it in every row,
        // including the empty and unparsable ones.
        orvo::test::WriteFile(settingsFile, "{}");
        road->OnConnectButton();

        road->OnFetcherResponse(5, c.text);

        EXPECT_EQ(road->IsConfigurationApplied(), c.applied);
        EXPECT_EQ(options->GetServerSettings() != nullptr, c.applied);
        EXPECT_EQ(S().wrRowShown, c.wrRowShown);
        EXPECT_FALSE(orvo::test::FileExists(settingsFile));
        if (*c.logged) {
            EXPECT_TRUE(Contains(LogLines(), c.logged));
        }
        TearDown();
    }
}

// Code 6 carries the user's settings. The login is blocked when the session's application is
// missing from supported_applications. The stored file holds the list whenever the XML parses; an
// unparsable list gives a warning box and no file.
TEST_F(LoginRoadTest, UserSettingsDecideWhetherTheApplicationMayRun) {
    const std::string portalOnly =
        "<orvo_runner><supported_applications>Solvane Portal:zi5.exe</supported_applications></orvo_runner>";
    const std::string withUx =
        "<orvo_runner><supported_applications>Solvane UX:solvaneux.exe;Solvane Portal:zi5.exe"
        "</supported_applications></orvo_runner>";
    struct Case {
        const char* user;
        std::string xml;
        bool blocked;
        const char* stored;  // the settings file's parameter; nullptr: no file
        const char* popup;
        const char* box;
    } cases[] = {
        {"ann", withUx, false, "Solvane UX:solvaneux.exe;Solvane Portal:zi5.exe", "", ""},
        {"ann", portalOnly, true, "Solvane Portal:zi5.exe",
         "You are not authorized to connect to this server with Solvane UX. Please select a different "
         "application.",
         ""},
        {"ann@clinic.org", portalOnly, true, "Solvane Portal:zi5.exe", "", ""},
        {"ann", "<orvo_runner><supported", false, nullptr, "",
         "Message\tWARNING: could not parse user config from server."},
        {"ann", "", false, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.xml);
        Restart();
        OpenWith({With(kSite, {{"user", c.user}})});
        road->OnConnectButton();

        // The text is built as title '~' user '@' xml. For the user containing '@' it holds two
        // '@' signs, and the settings must still be stored under the full user name for
        // LoadSettings to find them.
        road->OnFetcherResponse(6, "Site~" + std::string(c.user) + "@" + c.xml);

        EXPECT_TRUE(road->IsUserSettingsReceived());
        EXPECT_EQ(road->IsBlocked(), c.blocked);
        // A blocked login gives the controls back. Otherwise the road continues with them
        // disabled.
        EXPECT_EQ(view.childrenDisabled, !c.blocked);
        ConnectionStore settings;
        const bool loaded = ConnectionFiles::Instance().LoadSettings("Site", c.user, &settings);
        EXPECT_EQ(loaded, c.stored != nullptr);
        if (c.stored) {
            EXPECT_EQ(settings.GetParameter("supported_applications"), c.stored);
        }
        if (*c.popup) {
            EXPECT_EQ(view.LastPopup(), c.popup);
        }
        if (*c.box) {
            EXPECT_EQ(MessageBoxes(), std::vector<std::string>{c.box});
        }
        TearDown();
    }
}

// After a block, host settings that arrive later (code 5) are not applied. Closing the popup fills
// the application list with the host's names only, and a finished update starts no client.
TEST_F(LoginRoadTest, ABlockedLoginOffersTheHostsApplicationsAndStartsNoClient) {
    OpenWith({kSite});
    road->OnConnectButton();
    road->OnFetcherResponse(
        6, "Site~ann@<orvo_runner><supported_applications>Solvane Portal:zi5.exe</supported_applications>"
           "</orvo_runner>");
    road->OnFetcherResponse(5, "<orvo_runner><savePassword>true</savePassword></orvo_runner>");
    EXPECT_FALSE(road->IsConfigurationApplied());

    road->OnPopupClosed(false);
    EXPECT_EQ(S().applications, std::vector<std::string>{"Solvane Portal"});

    road->OnFetcherResponse(2, "site");
    road->OnFetcherResponse(1, kManifest);
    road->OnUpdaterResponse(2, "");
    EXPECT_FALSE(workers.Called("ExecuteClient"));
}

// ---------------------------------------------------------------- update

TEST_F(LoginRoadTest, UpdaterResultsEitherGoOnOrEndTheRoad) {
    // Updater codes: 2 starts the client. -2 and -5 end the road with their text. -4, a per-file
    // notice, goes on without a popup. An unknown code (42) ends the road with a generic popup and
    // a debug warning.
    struct Case {
        int code;
        const char* text;
        const char* call;   // expected worker call, "" for none
        const char* popup;  // "" for none
        bool inProgress;
    } cases[] = {
        {2, "", "ExecuteClient", "", true},
        {-2, "Access denied.", "", "Access denied.", false},
        {-4, "x.dll", "", "", true},
        {-5, "Update incomplete: 1 problem(s).\nx.dll: not on the host",
         "", "Update incomplete: 1 problem(s).\nx.dll: not on the host", false},
        {42, "", "", "The client software could not be updated.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Restart();
        OpenWith({kSite});
        LogInToManifest();

        road->OnUpdaterResponse(c.code, c.text);

        if (*c.call) {
            EXPECT_TRUE(workers.Called(c.call));
        }
        // A row that names no expected call must not have started the client.
        EXPECT_FALSE(workers.Called("ExecuteClient") && !*c.call);
        EXPECT_EQ(view.LastPopup(), c.popup);
        EXPECT_EQ(road->IsInProgress(), c.inProgress);
        EXPECT_EQ(view.childrenDisabled, c.inProgress);
        if (c.code == 42) {
            EXPECT_NE(DebugOutput().find("WARNING: unhandled resource updater response 42"), std::string::npos);
        }
        TearDown();
    }
}

// Updater code 3 passes the path of the host's runner configuration, which is applied before the
// requirements check. When host settings arrived first (code 5), the file is not used: setProgram
// then stays off even though the file sets it.
TEST_F(LoginRoadTest, RunnerConfigurationIsAppliedThenTheRequirementsAreChecked) {
    struct Case {
        const char* file;  // nullptr: the host had none
        bool hostSettingsFirst;
        bool requirementsPass;
        bool settingsFromFile;
        bool continued;
        const char* box;
    } cases[] = {
        {"<orvo_runner><setProgram>true</setProgram><savePassword>true</savePassword></orvo_runner>", false, true,
         true, true, ""},
        {"<orvo_runner><setProgram>true</setProgram></orvo_runner>", false, false, true, false, ""},
        {nullptr, false, true, false, true, ""},
        {"<orvo_runner><setProgram>", false, true, false, true, "Message\tERROR: could not read remote config"},
        {"<orvo_runner><setProgram>true</setProgram></orvo_runner>", true, true, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        Restart();
        workers.requirementsPass = c.requirementsPass;
        OpenWith({kSite});
        road->OnConnectButton();
        if (c.hostSettingsFirst) road->OnFetcherResponse(5, "<orvo_runner><savePassword>true</savePassword></orvo_runner>");
        road->OnFetcherResponse(2, "site");
        road->OnFetcherResponse(1, kManifest);
        // The path stays empty for the row where the host had no configuration file.
        std::string path;
        if (c.file) {
            path = launcher + "/bin/site/bvrunner.conf";
            orvo::test::WriteFile(path, c.file);
        }

        road->OnUpdaterResponse(3, path);

        // The check runs in every row. Only its outcome decides whether ContinueUpdate follows:
        // requirementsPass false withholds it.
        EXPECT_TRUE(workers.Called("CheckRequirements"));
        EXPECT_EQ(workers.Called("ContinueUpdate"), c.continued);
        EXPECT_EQ(options->GetServerSettings() && options->GetServerSettings()->setProgram, c.settingsFromFile);
        EXPECT_TRUE(Contains(LogLines(), "Checking PC Requirements..."));
        if (*c.box) {
            EXPECT_EQ(MessageBoxes(), std::vector<std::string>{c.box});
        }
        // A refusal is told by the check's own event; until then the road waits.
        EXPECT_TRUE(road->IsInProgress());
        TearDown();
    }
}

// Updater code 1 reports a new launcher build at the given path. The yes/no answer is taken from
// ORVO_MSGBOX_ANSWERS. Answering yes relaunches and does not continue unless the relaunch fails.
// Answering no, or the no-self-update option, continues with ContinueUpdate(skip), and that option
// skips the question altogether.
TEST_F(LoginRoadTest, SelfUpdateAskedThenRelaunchedOrSkipped) {
    struct Case {
        bool noSelfUpdate;
        const char* answer;
        bool relaunchStarts;
        bool asked;
        bool relaunched;
        bool continued;
        const char* popup;
    } cases[] = {
        {false, "yes", true, true, true, false, ""},
        {false, "yes", false, true, true, true, "The software update could not be started."},
        {false, "no", true, true, false, true, ""},
        {true, "yes", true, false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + (c.relaunchStarts ? " starts" : " fails"));
        Restart();
        // Decides whether the view reports the relaunch as started. A failed start gives a popup
        // and continues the update.
        view.relaunchStarts = c.relaunchStarts;
        // Every row sets the answer, so the value of the previous row never carries over.
        setenv("ORVO_MSGBOX_ANSWERS", c.answer, 1);
        options->SetNoSelfUpdate(c.noSelfUpdate);
        OpenWith({kSite});
        LogInToManifest();

        road->OnUpdaterResponse(1, "/cache/site/kelvor.exe");

        EXPECT_TRUE(Contains(LogLines(), "Self update detected..."));
        EXPECT_EQ(!MessageBoxes().empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(MessageBoxes().front(),
                      "Software Update\tThere is a software update available. It is highly recommended that you "
                      "update at this time. Would you like to update now?");
        }
        EXPECT_EQ(view.relaunches.size(), c.relaunched ? 1u : 0u);
        if (c.relaunched) {
            // The relaunch command is the updater's path followed by the hash kManifest lists for
            // the file of that name.
            EXPECT_EQ(view.relaunches.front(), "/cache/site/kelvor.exe feedface");
        }
        EXPECT_EQ(workers.Called("ContinueUpdate(skip)"), c.continued);
        EXPECT_EQ(view.LastPopup(), c.popup);
        EXPECT_FALSE(workers.Called("ExecuteClient"));
        TearDown();
    }
}

// Requirement codes 1 to 3 are refusals: their text is shown and the controls come back. Code 4 is
// unhandled, so it is only written to the debug output and the road goes on.
TEST_F(LoginRoadTest, RequirementRefusalsEndTheRoadWithTheirText) {
    struct Case {
        int code;
        const char* text;
        bool ends;
    } cases[] = {
        {1, "This server has been disabled.", true},
        {3, "This server requires that your device has EFS encryption enabled to connect.", true},
        {2, "Not allowed.", true},
        {4, "ignored", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Restart();
        OpenWith({kSite});
        LogInToManifest();

        road->OnRequirementsResponse(c.code, c.text);

        EXPECT_EQ(view.LastPopup(), c.ends ? c.text : "");
        EXPECT_EQ(view.childrenDisabled, !c.ends);
        if (!c.ends) {
            EXPECT_NE(DebugOutput().find("unhandled pcrc response: 4"), std::string::npos);
        }
        TearDown();
    }
}

// ---------------------------------------------------------------- client start

TEST_F(LoginRoadTest, ClientStartPreparesTheCacheFirst) {
    // The expired cache is moved when the version is not current, or when a work request is set
    // even though it is current. A failed move skips the client, and a failed start skips the
    // background work. Either failure ends the road with "Please reconnect".
    struct Case {
        bool cacheCurrent;
        const char* wr;
        bool moveSucceeds;
        bool executeSucceeds;
        bool moved;
        bool executed;
        bool started;  // background work started, road still on
    } cases[] = {
        {true, "", true, true, false, true, true},
        {false, "", true, true, true, true, true},
        {true, "123", true, true, true, true, true},
        {false, "", false, true, true, false, false},
        {true, "", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cacheCurrent << c.wr << c.moveSucceeds << c.executeSucceeds);
        Restart();
        workers.cacheCurrent = c.cacheCurrent;
        workers.moveSucceeds = c.moveSucceeds;
        workers.executeSucceeds = c.executeSucceeds;
        OpenWith({kSite});
        model->OnWorkRequestChanged(c.wr);
        LogInToManifest();

        road->OnUpdaterResponse(2, "");

        // The check always gets the manifest name and version from kManifest: "site" and 5.
        EXPECT_TRUE(workers.Called("IsCacheVersionCurrent site 5"));
        EXPECT_EQ(workers.Called("MoveExpiredCache site 5"), c.moved);
        EXPECT_EQ(workers.Called("ExecuteClient"), c.executed);
        EXPECT_EQ(workers.Called("StartBackgroundOperations"), c.started);
        // The password field is cleared exactly when the client started and background work began.
        EXPECT_EQ(S().password.value.empty(), c.started);
        EXPECT_EQ(road->IsInProgress(), c.started);
        EXPECT_EQ(view.childrenDisabled, c.started);
        EXPECT_EQ(Contains(LogLines(), "Please reconnect"), !c.started);
        TearDown();
    }
}

TEST_F(LoginRoadTest, TheClientGetsTheFormsFieldsOverTheSavedSession) {
    struct Case {
        const char* host;
        const char* resolved;
    } cases[] = {{"127.0.0.2", "127.0.0.2"}, {"localhost", "127.0.0.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        Restart();
        OpenWith({With(kSite, {{"host", c.host}, {"remotehost", "kept"}})});
        // Read before any change to the form, so it reflects the host the session was opened with.
        const bool local = model->IsLocalHost();
        model->OnWorkRequestChanged("123");
        if (!local) {
            model->OnChangePasswordClicked();
            model->OnNewPasswordChanged("n1");
            model->OnNewPasswordAgainChanged("n1");
            LogInToManifest();
            road->OnUpdaterResponse(2, "");
        } else {
            road->OnConnectButton();
        }

        ASSERT_TRUE(workers.Called(local ? "ExecuteClient local" : "ExecuteClient"));
        // The saved session's other fields travel too.
        const Fields expected = With(SavedSession("Site"),
                                     {{"title", "Site (123)"},
                                      {"host", c.resolved},
                                      {"password", local ? "pw" : "n1"},
                                      {"application", local ? "Solvane" : "Solvane UX"},
                                      {"application_exe", local ? "kelvorx.exe" : "solvaneux.exe"},
                                      {"uname", local ? "oldsite" : "site"},
                                      {"wr", "123"}});
        EXPECT_EQ(expected.at("remotehost"), "kept");
        EXPECT_EQ(workers.client.GetFields(), expected);
        TearDown();
    }
}

TEST_F(LoginRoadTest, ClientOutcomesHideExitOrBringTheFormBack) {
    // Executer codes: 1 means the client started and the form is hidden. 2 exits the launcher. 3
    // means the client closed and the form returns. -1 returns with the failure text. An unknown
    // code (9) leaves the form hidden and writes to the debug output.
    struct Case {
        int code;
        const char* text;
        bool hidden;
        int exits;
        bool backToForm;
        const char* popup;
    } cases[] = {
        {1, "Started Solvane UX...", true, 0, false, ""},
        {2, "", true, 1, false, ""},
        {3, "", false, 0, true, ""},
        {-1, "Failed to start Solvane UX (/x/solvaneux.exe)", false, 0, true,
         "Failed to start Solvane UX (/x/solvaneux.exe)"},
        {9, "", true, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Restart();
        OpenWith({kSite, kOther});
        LogInToManifest();
        // The fetcher is ended first so Connect can come back when the form returns.
        road->OnFetcherResponse(999, "");
        road->OnUpdaterResponse(2, "");
        // Code 1 is sent in every row, so each row starts with the form hidden.
        road->OnExecuterResponse(1, "Started Solvane UX...");
        ASSERT_TRUE(view.hidden);

        if (c.code != 1) road->OnExecuterResponse(c.code, c.text);

        EXPECT_EQ(view.hidden, c.hidden);
        EXPECT_EQ(view.exits, c.exits);
        EXPECT_EQ(!view.childrenDisabled, c.backToForm);
        EXPECT_EQ(road->IsInProgress(), !c.backToForm);
        EXPECT_EQ(view.LastPopup(), c.popup);
        if (c.backToForm) {
            // The form returns to the session just used, with its saved password back in the field
            // even though it was cleared when the client started.
            EXPECT_EQ(S().session, "Site");
            EXPECT_EQ(S().password.value, "pw");
            EXPECT_TRUE(S().connectEnabled);
        }
        if (c.code == 1) {
            EXPECT_TRUE(Contains(LogLines(), "Started Solvane UX..."));
        }
        if (c.code == 9) {
            EXPECT_NE(DebugOutput().find("unhandled client executer response: 9"), std::string::npos);
        }
        TearDown();
    }
}

// Only code 2 deletes the data directory manager. Code 1 leaves it running.
TEST_F(LoginRoadTest, BackgroundWorkCompletionFreesTheManager) {
    OpenWith({kSite});
    road->OnBackgroundOperations(1);
    EXPECT_FALSE(workers.Called("DeleteDataDirectoryManager"));
    road->OnBackgroundOperations(2);
    EXPECT_TRUE(workers.Called("DeleteDataDirectoryManager"));
}

// ---------------------------------------------------------------- start-up mode

class StartupModeTest : public LoginRoadTest {
protected:
    // The legacy application with this workstation's start-up mode 2.
    void OpenInStartupMode(const std::string& uname) {
        // COMPUTERNAME selects the "<name> Settings" section of the system INI file, and
        // FUNCTION=2 there puts the form into start-up mode.
        setenv("COMPUTERNAME", "WS1", 1);
        const std::string ini = GetSystemIniPath();
        // The INI file's folder is created first so that writing the file cannot fail in a fresh
        // test folder.
        fs::create_directories(fs::path(ini).parent_path());
        orvo::test::WriteFile(ini, "[WS1 Settings]\nFUNCTION=2\n");
        // The legacy application name, together with a remembered uname, is what starts the
        // countdown when the road opens.
        OpenWith({With(kSite, {{"application", "Solvane"}, {"uname", uname}})});
        ASSERT_TRUE(model->IsStartupMode());
    }
};

// The countdown ticks every 1000 ms. The first tick shows nothing, and the second shows the notice
// with a 10000 ms lifetime. Tick t shows 12 - t seconds, so tick 3 shows 9 and tick 11 shows 1.
// The twelfth tick starts the client in start-up mode without a fetch, stops the timer and resets
// the counter.
TEST_F(StartupModeTest, CountdownShowsTenThenConnectsAtTheTwelfthTick) {
    OpenInStartupMode("oldsite");
    EXPECT_EQ(view.timerMs, 1000);

    road->OnCountdownTick();
    EXPECT_TRUE(view.popups.empty());
    road->OnCountdownTick();
    EXPECT_EQ(view.LastPopup(), "Client will connect in 10 seconds. Click to cancel.");
    EXPECT_EQ(view.lifetimes.back(), 10000);
    for (int tick = 3; tick <= 11; ++tick) {
        road->OnCountdownTick();
        EXPECT_EQ(view.popupText, "Client will connect in " + std::to_string(12 - tick) + " seconds. Click to cancel.");
    }
    EXPECT_TRUE(workers.calls.empty());

    road->OnCountdownTick();
    EXPECT_TRUE(workers.Called("ExecuteClient startup"));
    EXPECT_FALSE(workers.Called("Fetch"));
    EXPECT_EQ(view.timerMs, 0);
    EXPECT_EQ(road->GetCountdownCounter(), 0);
}

TEST_F(StartupModeTest, AClickOnTheNoticeCancelsTheCountdown) {
    OpenInStartupMode("oldsite");
    for (int tick = 1; tick <= 5; ++tick) road->OnCountdownTick();
    // A click closes the notice. Unlike a close by the timer, this stops the timer and resets the
    // counter before any worker call.
    road->OnPopupClosed(true);
    EXPECT_EQ(view.timerMs, 0);
    EXPECT_EQ(road->GetCountdownCounter(), 0);
    EXPECT_TRUE(workers.calls.empty());
}

TEST_F(StartupModeTest, WithoutARememberedSiteTheUserMustLogInFirst) {
    // Without a remembered manifest name the countdown never starts, and the user is told to log
    // in once.
    OpenInStartupMode("");
    EXPECT_EQ(view.timerMs, 0);
    EXPECT_EQ(view.LastPopup(), "You must login once with username/password to complete session setup");
}

TEST_F(StartupModeTest, ConnectButtonLogsInAndTheFormRestartsTheCountdownOnReturn) {
    OpenInStartupMode("oldsite");
    // Connect stops the countdown and takes the usual fetch road.
    road->OnConnectButton();
    EXPECT_EQ(workers.calls.front(), "Fetch");
    EXPECT_EQ(view.timerMs, 0);

    road->OnFetcherResponse(2, "oldsite");
    road->OnFetcherResponse(1, kManifest);
    road->OnUpdaterResponse(2, "");
    EXPECT_TRUE(workers.Called("ExecuteClient startup"));
    // When the client closes (code 3), the form comes back and restarts the 1000 ms countdown.
    road->OnExecuterResponse(3, "");
    EXPECT_EQ(view.timerMs, 1000);
}

}  // namespace
