// The command line: one call per argument, switches without their leading
// "-" ("/" begins a path here, not a switch).
#pragma once

#include <string>
#include <vector>

namespace imbrel {

enum class ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDde, AppUnregister, FileNothing };

// The class library's part: the shell command, the document path and the
// server-start flags.
class CommandLineInfo {
public:
    virtual ~CommandLineInfo() = default;
    virtual void ParseParam(const std::string& param, bool isSwitch, bool isLast);

    ShellCommand shellCommand = ShellCommand::FileNew;
    std::string fileName;
    std::string printerName;  // of "pt"
    bool runEmbedded = false;
    bool runAutomated = false;

protected:
    void ParseParamFlag(const std::string& param);
    void ParseParamNotFlag(const std::string& param);
    void ParseLast(bool isLast);

private:
    bool expectPrinter_ = false;
};

class CScanCmdInfo : public CommandLineInfo {
public:
    void ParseParam(const std::string& param, bool isSwitch, bool isLast) override;

    std::string stampText;
    int stampTransparent = 1;
    int feeder = -1;
    int resolution = -1;
    int pageSize = -1;
    int colourMode = -1;
    int install = 0;
    int printToPdf = 0;
    std::string printerNameOption;  // "pp="
    std::string outputFile;
    std::string hostName;
    std::string ublValue;
};

// "--help", "-help", "-h" or "-?" among the arguments: the program prints
// UsageText() and ends, before anything else (no display needed).
bool IsHelpRequest(const std::vector<std::string>& args);
const char* UsageText();

// Feeds every argument (after the program name) to info.ParseParam: an
// argument that starts with "-" is a switch, passed without the "-".
void ParseCommandLine(const std::vector<std::string>& args, CommandLineInfo& info);

}  // namespace imbrel
