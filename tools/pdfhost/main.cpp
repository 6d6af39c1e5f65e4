// pdfhost: a stand-in PDF viewer that loads a signature plug-in the way the
// real viewer does and reports every step and answer. `pdfhost --help` and
// README.md beside this file tell how to drive it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/pdfhost/file_digest.h"
#include "tools/pdfhost/plugin_session.h"
#include "tools/pdfhost/script.h"
#include "tools/pdfhost/signing.h"
#include "tools/pdfhost/viewer.h"

namespace {

constexpr char kHelp[] =
    "usage: pdfhost run SCRIPT\n"
    "       pdfhost sign PLUGIN TABLES IN OUT [--field NAME] [--page N] [--rect L B R T] [--unnamed]\n"
    "                    [--value-twice]\n"
    "       pdfhost validate PLUGIN TABLES FILE\n"
    "       pdfhost --help\n"
    "\n"
    "run       carries out a script of viewer commands (SCRIPT \"-\" reads standard input):\n"
    "          tables FILE, load PLUGIN, init, unload, counts, record, call OFFSET ARGS...,\n"
    "          poke OFFSET VALUE, appearance NAME, pdf FILE, view PAGE, viewer-version V,\n"
    "          setup-version V, handshake-version V. \"call 60|68|76 ENGINE record KEY=VALUE...\"\n"
    "          and \"call 100 ENGINE OUT record\" pass a parameter record (see README.md).\n"
    "          Exit status 0 when every command was carried out, 2 otherwise.\n"
    "sign      loads PLUGIN with the tables of TABLES, has its handler sign IN with the signature\n"
    "          pad and writes OUT: IN's bytes as they are and the signature appended as an\n"
    "          incremental update. The field NAME (default Signature1) is taken when IN has an\n"
    "          unsigned one, else added on page N (default 1) at L B R T (default 72 72 272 132).\n"
    "          A field that already holds a signature is refused.\n"
    "          Exit status 0 signed, 1 cancelled, 2 failure; OUT is written only when signed.\n"
    "validate  validates every signature of FILE with PLUGIN's handler, and reads what each\n"
    "          update after a signature changes. Exit status 0 every signature valid and only\n"
    "          later signatures after any of them, 1 at least one not valid, 2 FILE or the handler\n"
    "          unusable, 3 no signature in FILE, 4 every signature valid but FILE changed after\n"
    "          one of them by more than a later signature.\n"
    "\n"
    "The pad and capture controls must be registered first (comhost: register padcontrol.so);\n"
    "ORVO_PAD_SCRIPT scripts them. PDFHOST_MALLOC_LIMIT=N makes the viewer refuse memory\n"
    "blocks larger than N bytes. PDFHOST_TIMES=1 makes sign and validate say the time their work\n"
    "took (after the plug-in was loaded). Numbers of 16.16 fixed point are said exactly.\n";

int Usage() {
    std::cerr << kHelp;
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
    // The viewer runs already when a person signs or validates: the work's
    // own time starts here, after the plug-in and the digest's provider
    // were loaded.
    pdfhost::Sha1().Finish();
    const auto start = std::chrono::steady_clock::now();
    const int status = work();
    // qpdf's own objects go first at exit: no document may outlive them.
    viewer.SetDocument(nullptr);
    if (const char* times = std::getenv("PDFHOST_TIMES"); times && *times) {
        char said[64];
        std::snprintf(said, sizeof said, "time %.6f s",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        viewer.Say(said);
    }
    session.Unload();
    counts();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kHelp;
        return 0;
    }
    if (args.size() == 2 && args[0] == "run") {
        std::ifstream file;
        if (args[1] != "-") {
            file.open(args[1]);
            if (!file) {
                std::cerr << "pdfhost: cannot read " << args[1] << "\n";
                return 2;
            }
        }
        const int status = pdfhost::RunScript(args[1] == "-" ? std::cin : file);
        pdfhost::Viewer::Instance().SetDocument(nullptr);  // before qpdf's own objects go at exit
        return status;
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
