/*
 * Tests the Logger singleton's line format and its three outputs: the status event target, the log
 * file, and the debugger output. The tests redirect the debugger output to a file through
 * ORVO_DEBUG_OUTPUT. Because Logger is process-wide, the fixture closes any log file and clears
 * the status target both before and after each test. Status posts are inspected on an
 * EventRecorder only after DeliverPending runs. File lines are checked with SplitLine, which
 * validates the timestamp shape and extracts the text.
 */
#include "launcher/app/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "event_recorder.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "support/test_env.h"

using foundation_test::DeliverPending;
using foundation_test::EventRecorder;

namespace {

// "MM-DD-YYYY hh:mm:ss text\n": true with the text when the line has that form.
bool SplitLine(const std::string& line, std::string* text) {
    // A '0' in the shape stands for any digit; every other character must match exactly. For
    // example, "03-04-2021 09:05:03 T\n" yields "T". At least one character of text is required
    // before the final newline.
    const std::string shape = "00-00-0000 00:00:00 ";
    if (line.size() < shape.size() + 1 || line.back() != '\n') return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
    }
    *text = line.substr(shape.size(), line.size() - shape.size() - 1);
    return text->find('\n') == std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Each line gets its newline back, even a last line that had none. A cut-off final line
    // therefore still passes SplitLine, and only a length check exposes it.
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    // Logger state outlives a test, so a file or target left by an earlier test is cleared before
    // this one starts.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        Logger::Get().CloseLogFile();
        Logger::Get().SetStatusTarget(kNoEventTarget);
        debugFile_ = orvo::test::TestRoot() + "/debug.txt";
    }
    void TearDown() override {
        // The recorder is unregistered before the target is cleared, so no post can reach a member
        // about to be destroyed.
        if (statusId_ != kNoEventTarget) EventTargetHandler::Unregister(statusId_);
        Logger::Get().SetStatusTarget(kNoEventTarget);
        Logger::Get().CloseLogFile();
    }
    void UseStatusTarget() {
        statusId_ = EventTargetHandler::Register(&mainWindow_);
        Logger::Get().SetStatusTarget(statusId_);
    }
    void CaptureDebugger() { setenv("ORVO_DEBUG_OUTPUT", debugFile_.c_str(), 1); }

    EventRecorder mainWindow_;
    uint32_t statusId_ = kNoEventTarget;
    std::string debugFile_;
};

TEST(LoggerLine, FormatUsesLocalTime) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    struct Case {
        const char* zone;
        long long when;
        std::string line;
    };
    // Dates are month first. 1614848703 is 09:05:03 UTC on 4 March 2021, and EST5 shows it five
    // hours earlier. 0 is the epoch, and 4102444800 is 1 January 2100, beyond a signed 32-bit
    // time.
    for (const Case& c : std::vector<Case>{{"UTC", 1614848703, "03-04-2021 09:05:03 T\n"},
                                           {"EST5", 1614848703, "03-04-2021 04:05:03 T\n"},
                                           {"UTC", 0, "01-01-1970 00:00:00 T\n"},
                                           {"UTC", 4102444800LL, "01-01-2100 00:00:00 T\n"}}) {
        // tzset makes the new TZ take effect for local-time conversion. The original value, or its
        // absence, is restored after the loop.
        setenv("TZ", c.zone, 1);
        tzset();
        EXPECT_EQ(Logger::FormatLine("T", c.when), c.line) << c.zone << " " << c.when;
    }
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(LoggerTest, LevelsAndPopupsPostToTheStatusTarget) {
    UseStatusTarget();
    struct Case {
        int level;
        bool toLoginForm;
        std::vector<int> codes;
    };
    // Level 0 posts code 1 and level 1 posts code 2. The popup flag adds code 3 after the level's
    // code. Level -1 or 2 without the popup posts nothing.
    for (const Case& c : std::vector<Case>{{0, false, {1}}, {1, false, {2}}, {-1, true, {3}}, {0, true, {1, 3}},
                                           {1, true, {2, 3}}, {-1, false, {}}, {2, false, {}}}) {
        mainWindow_.received.clear();
        // As these tests use it, the fourth argument asks for the log file and the fifth for the
        // debugger; both are off here, so only status posts can appear.
        Logger::Get().Log("Connecting to remote host...", c.level, c.toLoginForm, false, false);
        DeliverPending();
        std::vector<int> codes;
        for (const auto& r : mainWindow_.received) {
            EXPECT_EQ(r.kind, EVT_LOG_STATUS);
            EXPECT_EQ(r.eventId, -1);
            EXPECT_EQ(r.text, "Connecting to remote host...");
            codes.push_back(r.code);
        }
        EXPECT_EQ(codes, c.codes) << "level " << c.level << " popup " << c.toLoginForm;
    }
    EXPECT_FALSE(orvo::test::FileExists(debugFile_));
}

TEST_F(LoggerTest, WithoutStatusTargetOnlyFileAndDebuggerAreWritten) {
    const std::string log = orvo::test::TestRoot() + "/run.log";
    Logger::Get().OpenLogFile(log);
    CaptureDebugger();
    EventRecorder bystander;
    // A second registered target must receive nothing, showing that posts go only to the status
    // target and not to any registered one.
    const uint32_t other = EventTargetHandler::Register(&bystander);

    Logger::Get().Log("Command Line: --log x", -1, false, true, true);
    Logger::Get().Log("status only", 0, true, false, false);
    DeliverPending();

    EXPECT_TRUE(bystander.received.empty());
    const auto fileLines = Lines(orvo::test::ReadFile(log));
    ASSERT_EQ(fileLines.size(), 1u);
    std::string text;
    ASSERT_TRUE(SplitLine(fileLines[0], &text)) << fileLines[0];
    EXPECT_EQ(text, "Command Line: --log x");
    // The debugger receives the same formatted line, timestamp included, that went to the file.
    EXPECT_EQ(orvo::test::ReadFile(debugFile_), fileLines[0]);
    EventTargetHandler::Unregister(other);
}

TEST_F(LoggerTest, NoLogFileAndNoDebuggerDoesNothing) {
    UseStatusTarget();
    CaptureDebugger();
    EXPECT_FALSE(Logger::Get().HasLogFile());
    // The file is requested but none is open, the debugger is not requested, and level -1 posts no
    // status, so nothing at all may be produced.
    Logger::Get().Log("quiet", -1, false, true, false);
    DeliverPending();
    EXPECT_TRUE(mainWindow_.received.empty());
    EXPECT_FALSE(orvo::test::FileExists(debugFile_));
}

TEST_F(LoggerTest, SecondLogFileTakesOverAndFirstStaysEmpty) {
    const std::string first = orvo::test::TestRoot() + "/first.log";
    const std::string second = orvo::test::TestRoot() + "/second.log";
    // Pre-filled, so a surviving "old run" line would show that opening appends instead of
    // truncating.
    orvo::test::WriteFile(second, "old run\n");
    Logger::Get().OpenLogFile(first);
    // Opening a second file replaces the first; the first file stays on disk but receives no
    // lines.
    Logger::Get().OpenLogFile(second);
    Logger::Get().Log("one", 0, false, true, false);
    Logger::Get().Log("two", 0, false, true, false);

    EXPECT_TRUE(orvo::test::FileExists(first));
    EXPECT_EQ(orvo::test::ReadFile(first), "");
    const auto lines = Lines(orvo::test::ReadFile(second));
    ASSERT_EQ(lines.size(), 2u) << "the file is truncated at open";
    std::string text;
    EXPECT_TRUE(SplitLine(lines[1], &text));
    EXPECT_EQ(text, "two");

    // A failed open still drops the previous file, so "three" must not be appended to second.log.
    Logger::Get().OpenLogFile(orvo::test::TestRoot() + "/no/such/folder/x.log");
    EXPECT_FALSE(Logger::Get().HasLogFile());
    Logger::Get().Log("three", 0, false, true, false);
    EXPECT_EQ(Lines(orvo::test::ReadFile(second)).size(), 2u);
}

TEST_F(LoggerTest, TheLogFileIsPrivateWhateverTheUmask) {
    // With umask 0, a 0600 result can only come from the mode the logger opens with.
    const mode_t old = umask(0);
    const std::string path = orvo::test::TestRoot() + "/run.log";
    Logger::Get().OpenLogFile(path);
    umask(old);
    Logger::Get().CloseLogFile();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Workers keep logging while the file is switched and finally closed: every
// line that lands in a file is whole, and nothing writes to a closed stream.
TEST_F(LoggerTest, LinesStayWholeWhileFilesChangeUnderWorkers) {
    constexpr int kThreads = 8;
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Every worker's text is exactly 9 + 200 characters of its own letter. Two lines torn
            // or mixed together would change the length checked below.
            const std::string text = "worker " + std::to_string(t) + " " + std::string(200, 'a' + t);
            while (!stop.load()) {
                Logger::Get().Log(text, -1, false, true, false);
                ++written;
            }
        });
    }
    std::vector<std::string> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(orvo::test::TestRoot() + "/switch" + std::to_string(i) + ".log");
        const int before = written.load();
        Logger::Get().OpenLogFile(files.back());
        while (written.load() < before + 200) std::this_thread::yield();
    }
    Logger::Get().CloseLogFile();
    const int atClose = written.load();
    while (written.load() < atClose + 200) std::this_thread::yield();
    stop.store(true);
    for (auto& th : threads) th.join();

    size_t total = 0;
    for (const auto& file : files) {
        for (const auto& line : Lines(orvo::test::ReadFile(file))) {
            std::string text;
            ASSERT_TRUE(SplitLine(line, &text)) << line;
            ASSERT_EQ(text.size(), std::string("worker 0 ").size() + 200) << line;
            ++total;
        }
    }
    EXPECT_GT(total, 0u);
}

}  // namespace
