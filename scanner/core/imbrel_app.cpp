/*
 * Implements the application object's trace log, the configuration check and the reset of run
 * options, plus the process-wide TheApp and its free trace helpers. ReadConfiguration looks for a
 * "logging=true" line and calls EnableLogging, which sets the path and opens the stream;
 * WriteTrace then appends under traceMutex_, reading logging_ before locking so a disabled log
 * takes no lock.
 */
#include "scanner/core/imbrel_app.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/helpers/paths.h"

namespace imbrel {

const char kConfigFileWindowsPath[] = "C:\\Program Files (x86)\\Orvo\\imbrel\\imbrel.config";
const char kTraceLogWindowsPath[] = "C:\\Orvo\\imbrel.log";

bool ConfigTextSwitchesLoggingOn(const std::string& text) {
    size_t start = 0;
    // Using <= lets a text ending in a line feed test a final empty line; "a\r\nlogging=true"
    // matches on its second line, but a last line "logging=true\r" with no line feed keeps its
    // carriage return and fails.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        if (line == "logging=true") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

void CImbrelApp::ReadConfiguration() {
    logging_ = false;
    std::string text;
    if (!orvo::paths::ReadFile(orvo::paths::MapWindowsPath(kConfigFileWindowsPath), &text)) return;
    if (ConfigTextSwitchesLoggingOn(text)) EnableLogging(orvo::paths::MapWindowsPath(kTraceLogWindowsPath));
}

void CImbrelApp::EnableLogging(const std::string& logPath) {
    std::lock_guard lock(traceMutex_);
    logging_ = true;
    logPath_ = logPath;
    if (trace_.is_open()) trace_.close();
    std::error_code ec;
    // Errors from creating the parent folders go into ec and are ignored; if the open then fails,
    // trace_ stays closed and WriteTrace tries again on every line.
    std::filesystem::create_directories(std::filesystem::path(logPath_).parent_path(), ec);
    trace_.open(logPath_, std::ios::out | std::ios::app | std::ios::binary);
}

void CImbrelApp::CloseTrace() {
    std::lock_guard lock(traceMutex_);
    if (trace_.is_open()) trace_.close();
}

void CImbrelApp::WriteTrace(const std::string& text) {
    if (!logging_) return;
    std::lock_guard lock(traceMutex_);
    // A closed stream, for example after CloseTrace, is reopened in append mode from logPath_;
    // with no path, as after Reset, the line is dropped.
    if (!trace_.is_open()) {
        if (logPath_.empty()) return;
        trace_.open(logPath_, std::ios::out | std::ios::app | std::ios::binary);
        if (!trace_.is_open()) return;
    }
    trace_ << text << '\n';
    // Flushing each line keeps everything written so far in the file even if the process ends
    // abruptly.
    trace_.flush();
}

int CImbrelApp::GetColor() {
    WriteTrace("CImbrelApp::GetColor");
    return colourMode;
}

int CImbrelApp::GetSize() {
    WriteTrace("CImbrelApp::GetSize");
    return pageSize;
}

int CImbrelApp::GetDPI() {
    WriteTrace("CImbrelApp::GetDPI");
    return resolution;
}

int CImbrelApp::GetADF() {
    WriteTrace("CImbrelApp::GetADF");
    return feeder;
}

void CImbrelApp::Reset() {
    // CloseTrace takes traceMutex_ itself and std::mutex is not recursive, so it must run before
    // the lock here.
    CloseTrace();
    std::lock_guard lock(traceMutex_);
    logging_ = false;
    logPath_.clear();
    deleteAtExit = printToPdf = 0;
    documentPath.clear();
    printerName.clear();
    outputFile.clear();
    stampTransparent = 1;
    stampText.clear();
    hostName.clear();
    ublValue.clear();
    feeder = resolution = pageSize = colourMode = -1;
    outputMade = 0;
    outputFailure.clear();
}

CImbrelApp& TheApp() {
    static CImbrelApp app;
    return app;
}

void WriteTrace(const std::string& text) { TheApp().WriteTrace(text); }

void WriteTraceF(const char* format, ...) {
    // Testing logging first skips the formatting entirely while the log is off.
    if (!TheApp().Logging()) return;
    va_list args;
    va_start(args, format);
    std::string text = orvo::text::VFormat(format, args);
    va_end(args);
    TheApp().WriteTrace(text);
}

}  // namespace imbrel
