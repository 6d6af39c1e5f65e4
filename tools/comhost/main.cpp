// comhost: a container for controls, driven by a script (a file, or "-"
// for standard input). Prints one stable line per command and per event;
// message boxes print as "msgbox CAPTION<TAB>TEXT" unless ORVO_MSGBOX_LOG
// takes them. Prompts take the answers the script gives ("answer TEXT");
// the clock moves only by "advance MS".
#include <fstream>
#include <iostream>

#include "platform/com/container_loop.h"
#include "platform/com/object_loader.h"
#include "platform/prompts.h"
#include "tools/comhost/script_runner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: comhost SCRIPT|-\n";
        return 2;
    }
    // The container's clock only moves when the script says "advance", so
    // controls' timers and waits take no real time. It outlives the runner:
    // controls still kill their timers when they are released at the end.
    orvo::com::EventLoop loop(true);
    comhost::ScriptRunner runner(std::cout);
    orvo::com::HostServices services;
    services.messageBox = [&runner](const std::string& caption, const std::string& text, orvo::msgbox::Buttons buttons,
                                    orvo::msgbox::Icon) {
        runner.Print("msgbox " + caption + "\t" + text);
        return orvo::msgbox::DefaultAnswer(buttons);
    };
    orvo::com::InstallContainerLoop(&loop);
    runner.SetLoop(&loop);
    services.loop = &loop;
    services.prompts = orvo::prompt::Present;
    orvo::com::SetHostServices(services);

    const std::string source = argv[1];
    if (source == "-") return runner.Run(std::cin) ? 0 : 1;
    std::ifstream script(source);
    if (!script) {
        std::cerr << "comhost: cannot read " << source << "\n";
        return 2;
    }
    return runner.Run(script) ? 0 : 1;
}
