// The scanning program's application object without its windows: run
// options, the trace log and the start-up steps that need no display.
// The wx application (scanner/ui) owns the windows and calls in here.
#pragma once

#include <atomic>
#include <cstdarg>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/helpers/text.h"

namespace imbrel {

// "C:\Program Files (x86)\Orvo\imbrel\imbrel.config" and "C:\Orvo\imbrel.log".
extern const char kConfigFileWindowsPath[];
extern const char kTraceLogWindowsPath[];

// True when any line of the configuration text is exactly "logging=true"
// (a carriage return before the line feed is dropped).
bool ConfigTextSwitchesLoggingOn(const std::string& text);

class CImbrelApp {
public:
    CImbrelApp() = default;

    // Trace log: appended and flushed per line, nothing while logging is off.
    // Safe from any thread.
    void WriteTrace(const std::string& text);
    bool Logging() const { return logging_; }

    // Reads the configuration file (mapped drive path) and, when it switches
    // logging on, sets the log path and opens the trace stream.
    void ReadConfiguration();
    // Test hook and for ReadConfiguration: logging on with the given log file.
    void EnableLogging(const std::string& logPath);
    void CloseTrace();

    int GetColor();
    int GetSize();
    int GetDPI();
    int GetADF();

    // Run options (set by the command line, read by every other piece).
    int deleteAtExit = 0;
    int printToPdf = 0;
    std::string documentPath;
    std::string printerName;
    std::string outputFile;
    int stampTransparent = 1;
    std::string stampText;
    std::string hostName;
    std::string ublValue;
    int feeder = -1;
    int resolution = -1;
    int pageSize = -1;
    int colourMode = -1;
    // The unattended output of a run with "pf=": 1 once it holds every
    // page; otherwise why not. Only then is the document deleted at exit.
    int outputMade = 0;
    std::string outputFailure;

    // Back to the state at construction (tests run many starts in one process).
    void Reset();

private:
    std::mutex traceMutex_;
    std::ofstream trace_;
    std::string logPath_;
    std::atomic<bool> logging_{false};
};

// The one application object of the process.
CImbrelApp& TheApp();

// Shorthands for TheApp().WriteTrace.
void WriteTrace(const std::string& text);
void WriteTraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));
using orvo::text::Format;

}  // namespace imbrel
