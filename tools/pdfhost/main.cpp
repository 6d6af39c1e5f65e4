// pdfhost: a stand-in PDF viewer that loads a signature plug-in the way the
// real viewer does and reports every step and answer.
//   pdfhost run SCRIPT                        (SCRIPT "-" reads standard input; see script.h)
//   pdfhost sign PLUGIN TABLES IN OUT [--field NAME] [--page N] [--rect L B R T] [--unnamed] [--value-twice]
//   pdfhost validate PLUGIN TABLES FILE
// sign: 0 signed, 1 cancelled (no file written), 2 failure.
// PDFHOST_MALLOC_LIMIT=N makes the viewer refuse memory blocks larger than N bytes.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pdfhost/plugin_session.h"
#include "tools/pdfhost/script.h"
#include "tools/pdfhost/signing.h"
#include "tools/pdfhost/viewer.h"

namespace {

int Usage() {
    std::cerr << "usage: pdfhost run SCRIPT\n"
                 "       pdfhost sign PLUGIN TABLES IN OUT [--field NAME] [--page N] [--rect L B R T] [--unnamed]\n"
                 "                    [--value-twice]\n"
                 "       pdfhost validate PLUGIN TABLES FILE\n";
    return 2;
}

// Loads and inits the plug-in, runs `work`, unloads.
template <class Work>
int WithPlugin(const std::string& plugin, const std::string& tables, Work&& work) {
    std::string error;
    auto set = pdfhost::ReadTableSet(tables, &error);
    if (!set) {
        std::cerr << "pdfhost: " << error << "\n";
        return 2;
    }
    pdfhost::Viewer::Instance().Offer(std::move(*set));
    pdfhost::PluginSession session;
    pdfhost::Viewer& viewer = pdfhost::Viewer::Instance();
    auto counts = [&] {
        viewer.Say("counts callbacks " + std::to_string(viewer.LiveCallbacks()) + " memory " +
                   std::to_string(viewer.LiveBlocks()) + " texts " + std::to_string(viewer.LiveTexts()) +
                   " cabinets " + std::to_string(viewer.LiveCabinets()));
    };
    if (!session.Load(plugin, {})) return 2;
    counts();
    if (!session.Init()) return 2;
    const int status = work();
    session.Unload();
    counts();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "run") {
        if (args[1] == "-") return pdfhost::RunScript(std::cin);
        std::ifstream in(args[1]);
        if (!in) {
            std::cerr << "pdfhost: cannot read " << args[1] << "\n";
            return 2;
        }
        return pdfhost::RunScript(in);
    }
    if (args.size() >= 5 && args[0] == "sign") {
        pdfhost::SignOptions options;
        try {
            for (size_t i = 5; i < args.size(); ++i) {
                if (args[i] == "--field" && i + 1 < args.size()) {
                    options.field = args[++i];
                } else if (args[i] == "--page" && i + 1 < args.size()) {
                    options.page = std::stoi(args[++i]);
                } else if (args[i] == "--unnamed") {
                    options.unnamed = true;
                } else if (args[i] == "--value-twice") {
                    options.valueTwice = true;
                } else if (args[i] == "--rect" && i + 4 < args.size()) {
                    for (double& edge : options.rect) edge = std::stod(args[++i]);
                } else {
                    return Usage();
                }
            }
        } catch (const std::exception&) {
            return Usage();
        }
        return WithPlugin(args[1], args[2], [&] { return pdfhost::SignFile(args[3], args[4], options); });
    }
    if (args.size() == 4 && args[0] == "validate") {
        return WithPlugin(args[1], args[2], [&] { return pdfhost::ValidateFile(args[3]); });
    }
    return Usage();
}
