// The log file is shared by every thread that logs. Writers and the calls
// that replace or close the stream hold one mutex, so a stream is never
// closed while another thread is writing to it; each line is one write
// followed by a flush, so a crash loses nothing already logged.
#include "launcher/app/logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "platform/winapi/debug_output.h"

namespace {

struct LogState {
    std::mutex fileLock;
    FILE* file = nullptr;
    std::atomic<uint32_t> statusTarget{kNoEventTarget};
};

// Never destroyed: workers may still log while the program exits.
LogState& State() {
    static LogState* const state = new LogState;
    return *state;
}


}  // namespace

Logger& Logger::Get() {
    static Logger instance;
    return instance;
}

void Logger::SetStatusTarget(uint32_t id) { State().statusTarget.store(id); }

uint32_t Logger::GetStatusTarget() const { return State().statusTarget.load(); }

void Logger::OpenLogFile(const std::string& path) {
    // Private (the log names users and hosts) and not inherited by the
    // programs kelvor starts.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* opened = fd < 0 ? nullptr : fdopen(fd, "w+");
    if (fd >= 0 && !opened) close(fd);
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.fileLock);
    if (state.file) std::fclose(state.file);
    state.file = opened;
}

void Logger::CloseLogFile() {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.fileLock);
    if (state.file) std::fclose(state.file);
    state.file = nullptr;
}

bool Logger::HasLogFile() const {
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.fileLock);
    return state.file != nullptr;
}

std::string Logger::FormatLine(const std::string& text, long long unixTime) {
    const std::time_t when = static_cast<std::time_t>(unixTime);
    std::tm local{};
    char stamp[32] = {};
    if (!localtime_r(&when, &local) || std::strftime(stamp, sizeof stamp, "%m-%d-%Y %H:%M:%S", &local) == 0) {
        stamp[0] = '\0';
    }
    std::string line = stamp;
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

void Logger::Log(const std::string& text, int level, bool toLoginForm, bool toFile, bool toDebugger) {
    const uint32_t target = GetStatusTarget();
    if (target != kNoEventTarget && (level == 0 || level == 1 || toLoginForm)) {
        if (level == 0 || level == 1) EventTargetHandler::PostResult(target, EVT_LOG_STATUS, level == 0 ? 1 : 2, text);
        if (toLoginForm) EventTargetHandler::PostResult(target, EVT_LOG_STATUS, 3, text);
    }
    if (!toFile && !toDebugger) return;

    const std::string line = FormatLine(text, static_cast<long long>(std::time(nullptr)));
    if (toFile) {
        LogState& state = State();
        std::lock_guard<std::mutex> guard(state.fileLock);
        if (state.file) {
            std::fwrite(line.data(), 1, line.size(), state.file);
            std::fflush(state.file);
        }
    }
    if (toDebugger) orvo::debug::Output(line);
}
