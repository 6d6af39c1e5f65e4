// comhost: a container for controls, driven by a script (a file, or "-"
// for standard input). Prints one stable line per command and per event;
// message boxes print as "msgbox CAPTION<TAB>TEXT" unless ORVO_MSGBOX_LOG
// takes them.
#include <fstream>
#include <iostream>

#include "platform/com/object_loader.h"
#include "tools/comhost/script_runner.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: comhost SCRIPT|-\n";
        return 2;
    }
    comhost::ScriptRunner runner(std::cout);
    orvo::com::HostServices services;
    services.messageBox = [&runner](const std::string& caption, const std::string& text, orvo::msgbox::Buttons buttons,
                                    orvo::msgbox::Icon) {
        runner.Print("msgbox " + caption + "\t" + text);
        return orvo::msgbox::DefaultAnswer(buttons);
    };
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
