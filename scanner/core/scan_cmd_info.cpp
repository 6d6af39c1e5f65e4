/*
 * Parses the command line in two layers. CommandLineInfo handles the generic switches, the
 * document path and the printer name after "pt". CScanCmdInfo first tries its own scan, stamp and
 * output switches and passes anything unmatched to the base. ParseCommandLine drives both: it
 * strips each switch's "-" and marks the final argument, which is where a plain document name
 * turns FileNew into FileOpen. IsHelpRequest looks at the raw arguments, dashes included.
 */
#include "scanner/core/scan_cmd_info.h"

#include <cstdio>

#include "platform/winapi/debug_output.h"
#include "platform/helpers/text.h"
#include "scanner/core/imbrel_app.h"

namespace imbrel {
namespace {

using orvo::text::EqualsNoCase;
using orvo::text::StartsWithNoCase;

}  // namespace

// ParseLast runs after every argument but acts only on the final one.
void CommandLineInfo::ParseParam(const std::string& param, bool isSwitch, bool isLast) {
    if (isSwitch)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

// Matches are whole-word and case-insensitive. "pt" also arms expectPrinter_ so that a second
// positional argument becomes the printer name.
void CommandLineInfo::ParseParamFlag(const std::string& param) {
    if (EqualsNoCase(param, "pt")) {
        shellCommand = ShellCommand::FilePrintTo;
        expectPrinter_ = true;
    } else if (EqualsNoCase(param, "p")) {
        shellCommand = ShellCommand::FilePrint;
    } else if (EqualsNoCase(param, "Unregister") || EqualsNoCase(param, "Unregserver")) {
        shellCommand = ShellCommand::AppUnregister;
    } else if (EqualsNoCase(param, "dde")) {
        shellCommand = ShellCommand::FileDde;
    } else if (EqualsNoCase(param, "Embedding")) {
        runEmbedded = true;
    } else if (EqualsNoCase(param, "Automation")) {
        runAutomated = true;
    }
    // Other switches are not the class library's: ignored.
}

// The first positional argument is the document, and the second is kept only after "pt". For
// example, "-pt a.ibd Office" gives fileName "a.ibd" and printerName "Office"; any further
// positional arguments are dropped.
void CommandLineInfo::ParseParamNotFlag(const std::string& param) {
    if (fileName.empty())
        fileName = param;
    else if (expectPrinter_ && printerName.empty())
        printerName = param;
}

void CommandLineInfo::ParseLast(bool isLast) {
    // Only an unchanged FileNew becomes FileOpen, so "-p a.ibd" stays FilePrint.
    if (isLast && shellCommand == ShellCommand::FileNew && !fileName.empty()) shellCommand = ShellCommand::FileOpen;
}

void CScanCmdInfo::ParseParam(const std::string& param, bool isSwitch, bool isLast) {
    WriteTraceF("CScanCmdInfo::ParseParam - Parsing command line parameters: %s", param.c_str());
    orvo::debug::Output("Parsing parameters");
    std::fputs("Parsing parameters\n", stdout);
    std::fflush(stdout);

    // Positional arguments need none of the scanner switches.
    if (!isSwitch) {
        CommandLineInfo::ParseParam(param, isSwitch, isLast);
        return;
    }
    static const char* const kResolutions[] = {"d=100", "d=125", "d=150", "d=175",
                                               "d=200", "d=225", "d=250", "d=300"};
    // Each matched switch returns at once, so only unmatched ones reach the base class.
    if (EqualsNoCase(param, "install")) {
        install = 1;
        return;
    }
    if (EqualsNoCase(param, "prt2pdf")) {
        printToPdf = 1;
        return;
    }
    for (int c = 0; c <= 2; ++c)
        if (EqualsNoCase(param, Format("c=%d", c).c_str())) {
            colourMode = c;
            return;
        }
    // Only the listed resolutions match, and the number after "d=" is parsed from the table entry.
    // For example, "D=150" sets resolution 150, while "d=160" falls through to the base class and
    // is ignored.
    for (const char* r : kResolutions)
        if (EqualsNoCase(param, r)) {
            resolution = std::stoi(std::string(r + 2));
            return;
        }
    for (int s = 0; s <= 4; ++s)
        if (EqualsNoCase(param, Format("s=%d", s).c_str())) {
            pageSize = s;
            return;
        }
    // Once the match has succeeded the third character is '0' or '1', so the index is in range.
    if (EqualsNoCase(param, "f=1") || EqualsNoCase(param, "f=0")) {
        feeder = param[2] == '1' ? 1 : 0;
        return;
    }
    // Unlike the other switches, "t=" and "T=" are matched case-sensitively, because the letter's
    // case chooses transparent or opaque stamping.
    if (param.compare(0, 2, "t=") == 0) {
        stampTransparent = 1;
        stampText = param.substr(2);
        return;
    }
    if (param.compare(0, 2, "T=") == 0) {
        stampTransparent = 0;
        stampText = param.substr(2);
        return;
    }
    if (StartsWithNoCase(param, "pp=")) {
        printerNameOption = param.substr(3);
        return;
    }
    if (StartsWithNoCase(param, "pf=")) {
        outputFile = param.substr(3);
        // The pf= switch also sets deleteAtExit on the application object.
        TheApp().deleteAtExit = 1;
        return;
    }
    if (StartsWithNoCase(param, "hostname=")) {
        // Nine characters are the length of "hostname=".
        hostName = param.substr(9);
        WriteTraceF("CScanCmdInfo::ParseParam - Setting hostname to: %s", hostName.c_str());
        return;
    }
    if (StartsWithNoCase(param, "ubl=")) {
        ublValue = param.substr(4);
        return;
    }
    // Unmatched switches may still set a shell command or server flag in the base; anything else
    // is ignored there.
    CommandLineInfo::ParseParam(param, isSwitch, isLast);
}

bool IsHelpRequest(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (EqualsNoCase(arg, "--help") || EqualsNoCase(arg, "-help") || arg == "-h" || arg == "-?") return true;
    return false;
}

const char* UsageText() {
    return "usage: imbrel [switches] [DOCUMENT.ibd]\n"
           "\n"
           "  -install             register the document type and the server, then end\n"
           "  -p FILE              print FILE on the default printer, then end\n"
           "  -pt FILE PRINTER     print FILE on PRINTER, then end\n"
           "  -pf=FILE             unattended output into FILE; the opened document is deleted\n"
           "                       when the output holds every page\n"
           "  -pp=PRINTER          the printer of the unattended output\n"
           "  -prt2pdf             the unattended output is a PDF\n"
           "  -c=0|1|2             scan in black and white, gray scale or colour\n"
           "  -d=100..300          scan resolution (100, 125, 150, 175, 200, 225, 250, 300)\n"
           "  -s=0..4              page size (0 Letter, 1 Legal, 2 index card, 3 business card, 4 licence card)\n"
           "  -f=1|0               document feeder on or off\n"
           "  -t=TEXT, -T=TEXT     stamp TEXT on stored pages (transparent, opaque)\n"
           "  -hostname=NAME, -ubl=VALUE   folder levels of the PDF's temporary folder\n"
           "  -Embedding           serve one embedded document to a container\n"
           "  --help               this text\n";
}

void ParseCommandLine(const std::vector<std::string>& args, CommandLineInfo& info) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument is not a switch; the switch text loses its first character only.
        bool isSwitch = !arg.empty() && arg[0] == '-';
        info.ParseParam(isSwitch ? arg.substr(1) : arg, isSwitch, i + 1 == args.size());
    }
}

}  // namespace imbrel
