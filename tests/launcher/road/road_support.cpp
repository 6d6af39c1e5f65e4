/*
 * Sets up each test in a fresh environment with everything written under the test root: message
 * boxes, debug output and the runner's log go to files there, and the connection-files singleton
 * points at this test's options. WriteSessions must come before Open, because Open's model loads
 * and selects sessions from the saved file. Open also hands the road to the model view, so the
 * model's countdown request can reach the road. TearDown destroys the road before the model it
 * refers to, and it unhooks the singleton before the options are freed.
 */
#include "road_support.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/logger.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/msgbox.h"
#include "support/test_env.h"

// Compares whole entries, so "ContinueUpdate" does not match a recorded "ContinueUpdate(skip)".
bool RecordingWorkers::Called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A missing file gives an empty vector, because the first getline fails; each line loses its
// newline.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Substring match on any line; an empty part matches as soon as there is one line.
bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

void RoadFixture::SetUpTestSuite() { orvo::crypto::LoadDefaultProviders(); }

void RoadFixture::SetUp() {
    const std::string root = orvo::test::ResetTestEnvironment();
    launcher = orvo::test::MakeTempFolder("launcher");
    logPath = root + "/kelvor.log";
    boxesPath = root + "/boxes.log";
    debugPath = root + "/debug.log";
    setenv("ORVO_MSGBOX_LOG", boxesPath.c_str(), 1);
    setenv("ORVO_DEBUG_OUTPUT", debugPath.c_str(), 1);
    orvo::msgbox::ResetScriptedAnswers();
    options = std::make_unique<RunnerOptions>();
    options->SetLogFile(logPath, true);
    // The singleton keeps this raw pointer, which is why TearDown sets it back to null.
    ConnectionFiles::Instance().SetRunnerOptions(options.get());
}

void RoadFixture::TearDown() {
    // Road first: it was built over references to the model and the options.
    road.reset();
    model.reset();
    Logger::Get().CloseLogFile();
    ConnectionFiles::Instance().SetRunnerOptions(nullptr);
    unsetenv("ORVO_MSGBOX_ANSWERS");
    unsetenv("COMPUTERNAME");
}

void RoadFixture::WriteSessions(const std::vector<Fields>& sessions) {
    ConnectionStore store;
    for (const Fields& fields : sessions) {
        // Every row needs a "title" key (at() throws otherwise); the title is also stored as a
        // field of its own.
        const std::string title = fields.at("title");
        for (const auto& [key, value] : fields) store.SetConnectionValue(title, key, value);
    }
    // The first row becomes the default; an empty list writes no default.
    if (!sessions.empty()) store.SetParameter("default_connection", sessions.front().at("title"));
    // A fatal assertion here only returns from this helper, so the calling test goes on running.
    ASSERT_TRUE(ConnectionFiles::Instance().Save(&store));
}

void RoadFixture::Open(LoginRoadView& view, RoadWorkers& workers) {
    model = std::make_unique<LoginFormModel>(*options, &modelView);
    model->SetBinFolder(launcher + "/bin");
    road = std::make_unique<LoginRoad>(*model, *options, view, workers);
    road->SetLauncherFolder(launcher);
    // Set before LoadSessions, because loading may make the model ask its view for the countdown,
    // and only this pointer lets that request reach the road.
    modelView.road = road.get();
    model->LoadSessions();
}

std::vector<std::string> RoadFixture::LogLines() const { return ReadLines(logPath); }

std::vector<std::string> RoadFixture::MessageBoxes() const { return ReadLines(boxesPath); }

std::string RoadFixture::DebugOutput() const { return orvo::test::ReadFile(debugPath); }

// Reloads the file on every call; an unknown title gives an empty map.
Fields RoadFixture::SavedSession(const std::string& title) const {
    ConnectionStore store;
    ConnectionFiles::Instance().Load(&store);
    const Connection* connection = store.FindConnection(title);
    return connection ? connection->GetFields() : Fields();
}
