// ibdcontainer: a container stand-in that embeds Imbrel documents, each in
// a server process of its own, and drives them with the commands of
// container_script.h read from a file or standard input ("-"). With
// --window the object sits in a real window and can be activated in place.
#include <fstream>
#include <iostream>

#include "tools/ibdcontainer/container_script.h"
#include "tools/ibdcontainer/container_window.h"

int main(int argc, char** argv) {
    const bool windowed = argc == 3 && std::string(argv[1]) == "--window";
    if (argc != 2 && !windowed) {
        std::cerr << "usage: ibdcontainer [--window] SCRIPT|-\n";
        return 2;
    }
    const std::string name = argv[argc - 1];
    std::ifstream file;
    if (name != "-") {
        file.open(name);
        if (!file) {
            std::cerr << "ibdcontainer: cannot read " << name << "\n";
            return 2;
        }
    }
    std::istream& script = name == "-" ? std::cin : file;
    if (windowed) return ibdcontainer::RunWindowed(script, std::cout);
    ibdcontainer::Container container(std::cout);
    return container.Run(script) ? 0 : 1;
}
