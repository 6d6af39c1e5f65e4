// comhost: a container for controls, driven by a script (a file, or "-"
// for standard input). Prints one stable line per command and per event;
// message boxes print as "msgbox CAPTION<TAB>TEXT" unless ORVO_MSGBOX_LOG
// takes them; the script's "answer" lines, then ORVO_MSGBOX_ANSWERS, answer
// them (with --window a person answers the rest at the window). Prompts
// take the answers the script gives ("answer TEXT");
// the clock moves only by "advance MS". With --window the controls are
// placed in a real window (see window_mode.h). A control's "Properties"
// verb opens the property frame: a prompt here, a window with --window.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <optional>

#include "platform/com/container_loop.h"
#include "platform/com/object_loader.h"
#include "platform/com/property_frame.h"
#include "platform/winapi/prompts.h"
#include "tools/comhost/script_lines.h"
#include "tools/comhost/script_runner.h"
#include "tools/comhost/window_mode.h"

namespace {

const char kUsage[] =
    "usage: comhost [--window] SCRIPT|-\n"
    "Runs a container script, one command a line (a file, or \"-\" for standard\n"
    "input), against the controls of the control layer; prints one line per\n"
    "command and one per event.\n"
    "  --window   the control in a real window (needs a display)\n"
    "Exit status: 0 every line ran, 1 a line could not be understood, 2 a bad\n"
    "command line or, with --window, no display.\n"
    "ORVO_COMHOST_TRUST=1 scripts every object, also those not safe for scripting.\n"
    "The commands and value forms: tools/comhost/README.md.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    const bool windowed = argc == 3 && std::string(argv[1]) == "--window";
    if (argc != 2 && !windowed) {
        std::cerr << kUsage;
        return 2;
    }
    // The container's clock only moves when the script says "advance", so
    // controls' timers and waits take no real time. It outlives the runner:
    // controls still kill their timers when they are released at the end.
    orvo::com::EventLoop loop(true);
    comhost::ScriptRunner runner(std::cout);
    orvo::com::HostServices services;
    services.messageBox = [&runner](const std::string& caption, const std::string& text, orvo::msgbox::Buttons buttons,
                                    orvo::msgbox::Icon icon) {
        runner.Print("msgbox " + caption + "\t" + text);
        // The script's own answers come first, then ORVO_MSGBOX_ANSWERS; a
        // person at the window answers the rest there.
        std::optional<orvo::msgbox::Answer> answer;
        if (std::optional<std::string> queued = orvo::prompt::TakeQueuedAnswer()) {
            answer = orvo::msgbox::AnswerFromWord(*queued, buttons);
        } else {
            answer = orvo::msgbox::TakeListedAnswer(buttons);
        }
        if (!answer) answer = comhost::AskAtTheWindow(caption, text, buttons, icon);
        if (!answer) return orvo::msgbox::DefaultAnswer(buttons);
        runner.Print(std::string("msgbox answered ") + orvo::msgbox::AnswerName(*answer));
        return *answer;
    };
    orvo::com::InstallContainerLoop(&loop);
    runner.SetLoop(&loop);
    services.loop = &loop;
    services.prompts = orvo::prompt::Present;
    services.propertyFrame = orvo::com::OpenPropertyFrame;
    // Without a window a property frame is a prompt: "answer OK|Cancel|Apply".
    orvo::com::InstallFramePresenter([&runner](orvo::com::PropertyFrame& frame) {
        runner.Print(comhost::DescribeFrame(frame));
        orvo::com::PresentFrameAsPrompt(frame);
    });
    orvo::com::SetHostServices(services);

    const std::string source = argv[argc - 1];
    std::ifstream file;
    if (source != "-") {
        file.open(source);
        if (!file) {
            std::cerr << "comhost: cannot read " << source << "\n";
            return 2;
        }
    }
    std::istream& script = source == "-" ? std::cin : file;
    if (!windowed) return runner.Run(script) ? 0 : 1;
    // The window's events run while standard input has no next line yet.
    constexpr int kInputWaitMs = 10;
    comhost::DescriptorLines input(STDIN_FILENO, kInputWaitMs);
    comhost::StreamLines lines(file);
    return comhost::RunWindowed(runner, source == "-" ? static_cast<comhost::ScriptLines&>(input) : lines);
}
