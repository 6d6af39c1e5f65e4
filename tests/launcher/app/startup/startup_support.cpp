/*
 * Implements the start-up suite's fixture and helpers: each test gets a freshly reset environment,
 * message boxes are sent to a log file, and the connection files are detached from any options.
 * The helpers write and read the user's connection profiles through ConnectionFiles, so tests can
 * prepare and inspect saved sessions.
 */
#include "startup_support.h"

#include <cstdlib>
#include <sstream>

#include "launcher/app/connection_files.h"
#include "launcher/app/connection_store.h"
#include "launcher/app/logger.h"
#include "platform/helpers/crypto.h"
#include "support/test_env.h"

void StartupTest::SetUp() {
    // Blowfish for tokens and saved passwords lives in the legacy provider.
    static const bool providers = orvo::crypto::LoadDefaultProviders();
    ASSERT_TRUE(providers);
    root_ = orvo::test::ResetTestEnvironment();
    messageLog_ = root_ + "/msgbox.log";
    // Message boxes go to this file instead of the screen, one line per box with the caption and
    // the text split by a tab.
    setenv("ORVO_MSGBOX_LOG", messageLog_.c_str(), 1);
    // Clearing the options pointer here keeps a pointer from an earlier test's destroyed options
    // from being used.
    ConnectionFiles::Instance().SetRunnerOptions(nullptr);
}

void StartupTest::TearDown() {
    // The connection files must not keep a pointer to a test's options.
    ConnectionFiles::Instance().SetRunnerOptions(nullptr);
    Logger::Get().CloseLogFile();
}

std::vector<std::string> StartupTest::MessagesWithCaptions() const {
    std::vector<std::string> lines;
    if (!orvo::test::FileExists(messageLog_)) return lines;
    std::istringstream in(orvo::test::ReadFile(messageLog_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> StartupTest::Messages() const {
    std::vector<std::string> texts;
    // Only the part after the first tab is kept. A line without a tab gives npos, and npos + 1
    // wraps to 0, so the whole line is kept.
    for (const std::string& line : MessagesWithCaptions()) texts.push_back(line.substr(line.find('\t') + 1));
    return texts;
}

void StartupTest::AnswerWith(const std::string& answers) { setenv("ORVO_MSGBOX_ANSWERS", answers.c_str(), 1); }

void WriteSessions(const std::vector<Fields>& sessions, const std::string& defaultTitle) {
    ConnectionStore store;
    for (const Fields& fields : sessions) {
        // at() throws when a profile has no "title", so every profile must name one.
        const std::string title = fields.at("title");
        for (const auto& [key, value] : fields) store.SetConnectionValue(title, key, value);
    }
    // An empty title leaves the default connection unset.
    if (!defaultTitle.empty()) store.SetParameter("default_connection", defaultTitle);
    ASSERT_TRUE(ConnectionFiles::Instance().Save(&store));
}

Fields ReadSession(const std::string& title) {
    ConnectionStore store;
    ConnectionFiles::Instance().Load(&store);
    const Connection* connection = store.FindConnection(title);
    // An unknown title gives an empty map rather than a failure.
    return connection ? connection->GetFields() : Fields();
}

std::string ReadDefaultConnection() { return ConnectionFiles::Instance().GetDefaultConnection(); }
