// ibdcontainer: a container stand-in that embeds Imbrel documents, each in
// a server process of its own, and drives them with the commands of
// container_script.h read from a file or standard input ("-"). With
// --window the object sits in a real window and can be activated in place.
#include <fstream>
#include <iostream>

#include "tools/ibdcontainer/container_script.h"
#include "tools/ibdcontainer/container_window.h"

namespace {

// Printed to standard output with status 0 for --help, and to standard error with status 2 for any
// bad command line.
const char kUsage[] =
    "usage: ibdcontainer [--window] SCRIPT|-\n"
    "Embeds documents, each served by a process of its own, and drives them with\n"
    "the commands of SCRIPT (a file, or \"-\" for standard input), one a line,\n"
    "one answer line each. Exit status: 0 every line ran, 1 a line failed (its\n"
    "\"error\" line says why), 2 a bad command line or, with --window, no display.\n"
    "\n"
    "  create [PROGID-OR-CLSID]   a new embedded object (default \"Imbrel.Document\"),\n"
    "                             served by a process of its own; later lines act on it\n"
    "  pid                        the serving process's id\n"
    "  initnew | insert FILE      an empty document | a document file's pages\n"
    "  load STORAGE | save STORAGE   the object's storage (a compound file, stream \"Contents\")\n"
    "  dirty                      whether the document changed since load or save\n"
    "  extent [ASPECT]            the size in 0.01 mm (aspect 1, the content, by default)\n"
    "  draw FILE [ASPECT]         the object's picture, written to FILE\n"
    "  close                      closes the document and lets the object go\n"
    "With a window (--window; the object sits in the container's window):\n"
    "  activate                   activates the object in place, as a double\n"
    "                             click on it does\n"
    "  click X Y [double]         real pointer input at X, Y of the window\n"
    "                             (below its menu bar, as screenshots show it);\n"
    "                             a double click on the object activates it in\n"
    "                             place, a click beside it ends that\n"
    "  drag X Y TOX TOY           presses the left button at X, Y, moves to\n"
    "                             TOX, TOY and lets go (the resize bar's handles)\n"
    "  key NAME                   a real key press (PgDn, PgUp, Home, End, Left,\n"
    "                             Right, Up, Down, Escape, Return, Delete, a\n"
    "                             letter or digit), after \"ctrl+\", \"shift+\" or\n"
    "                             \"alt+\" for keys held with it\n"
    "  menu                       the container's menu bar: \"menu 4|5 CAPTIONS\"\n"
    "  command ID                 chooses the server's menu entry ID\n"
    "  inplace                    whether the object is active in place\n"
    "  screenshot FILE.png        what the screen shows of the window\n"
    "  pause MS                   lets the windows run for MS milliseconds\n"
    "Answers: \"ok\", \"pid N\", \"dirty true|false\", \"extent CX CY\",\n"
    "\"picture BYTES\", \"menu N CAPTION|...\", \"inplace true|false\",\n"
    "\"error TEXT\". Blank lines and \"#\" lines are skipped.\n";

}  // namespace

// Accepts exactly "--help" or "-h", "SCRIPT", or "--window SCRIPT".
int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // --window must come first: "ibdcontainer x --window" has argc 3 but argv[1] is "x", so it
    // gets the usage text and status 2.
    const bool windowed = argc == 3 && std::string(argv[1]) == "--window";
    if (argc != 2 && !windowed) {
        std::cerr << kUsage;
        return 2;
    }
    // The script name is always the last argument, in both accepted forms.
    const std::string name = argv[argc - 1];
    std::ifstream file;
    // "-" opens nothing: the script is read from standard input.
    if (name != "-") {
        file.open(name);
        // An unreadable script fails with 2, like a bad command line, before any command runs.
        if (!file) {
            std::cerr << "ibdcontainer: cannot read " << name << "\n";
            return 2;
        }
    }
    // `file` stays in scope for the rest of main, so the reference stays valid while the script
    // runs.
    std::istream& script = name == "-" ? std::cin : file;
    // RunWindowed's status includes 2 when there is no display.
    if (windowed) return ibdcontainer::RunWindowed(script, std::cout);
    // Without --window, the container's window pointer stays null.
    ibdcontainer::Container container(std::cout);
    return container.Run(script) ? 0 : 1;
}
