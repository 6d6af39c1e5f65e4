// pdfhost: a stand-in PDF viewer that loads a signature plug-in the way the
// real viewer does and reports every step and answer.
//   pdfhost run SCRIPT      (SCRIPT "-" reads standard input; see script.h)
#include <fstream>
#include <iostream>
#include <string>

#include "tools/pdfhost/script.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "run" && argc == 3) {
        const std::string path = argv[2];
        if (path == "-") return pdfhost::RunScript(std::cin);
        std::ifstream in(path);
        if (!in) {
            std::cerr << "pdfhost: cannot read " << path << "\n";
            return 2;
        }
        return pdfhost::RunScript(in);
    }
    std::cerr << "usage: pdfhost run SCRIPT\n";
    return 2;
}
