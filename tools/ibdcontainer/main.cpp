// ibdcontainer: a container stand-in that embeds Imbrel documents, each in
// a server process of its own, and drives them with the commands of
// container_script.h read from a file or standard input ("-").
#include <fstream>
#include <iostream>

#include "tools/ibdcontainer/container_script.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: ibdcontainer SCRIPT|-\n";
        return 2;
    }
    ibdcontainer::Container container(std::cout);
    if (std::string(argv[1]) == "-") return container.Run(std::cin) ? 0 : 1;
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "ibdcontainer: cannot read " << argv[1] << "\n";
        return 2;
    }
    return container.Run(script) ? 0 : 1;
}
