#include "tools/pdfhost/script.h"

#include <sstream>
#include <string>
#include <vector>

#include "tools/pdfhost/plugin_session.h"
#include "tools/pdfhost/slot_calls.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

struct Interpreter {
    LoadOptions options;
    PluginSession session;
    SlotCaller caller;

    uint32_t Version(const std::string& word) {
        const auto version = ParseVersion(word);
        if (!version) throw std::invalid_argument("bad version " + word);
        return *version;
    }

    void Run(const std::string& command, const std::vector<std::string>& args) {
        Viewer& viewer = Viewer::Instance();
        auto need = [&](size_t count) {
            if (args.size() < count) throw std::invalid_argument(command + " needs " + std::to_string(count) + " argument(s)");
        };
        if (command == "tables") {
            need(1);
            std::string error;
            auto set = ReadTableSet(args[0], &error);
            if (!set) throw std::invalid_argument(error);
            viewer.Offer(std::move(*set));
        } else if (command == "viewer-version") {
            need(1);
            options.viewerVersion = Version(args[0]);
        } else if (command == "setup-version") {
            need(1);
            options.setupDataVersion = Version(args[0]);
        } else if (command == "handshake-version") {
            need(1);
            options.handshakeVersion = Version(args[0]);
        } else if (command == "load") {
            need(1);
            session.Load(args[0], options);
        } else if (command == "init") {
            session.Init();
        } else if (command == "unload") {
            session.Unload();
        } else if (command == "counts") {
            viewer.Say("counts callbacks " + std::to_string(viewer.LiveCallbacks()) + " memory " +
                       std::to_string(viewer.LiveBlocks()) + " texts " + std::to_string(viewer.LiveTexts()) +
                       " cabinets " + std::to_string(viewer.LiveCabinets()));
        } else if (command == "record") {
            caller.DescribeRecord();
        } else if (command == "call") {
            need(1);
            caller.Call(static_cast<uint32_t>(std::stoul(args[0], nullptr, 0)),
                        std::vector<std::string>(args.begin() + 1, args.end()));
        } else if (command == "poke") {
            need(2);
            caller.Poke(static_cast<uint32_t>(std::stoul(args[0], nullptr, 0)), args[1]);
        } else if (command == "appearance") {
            need(1);
            viewer.Appearances().push_back(args[0]);
        } else if (command == "pdf") {
            need(1);
            std::string error;
            auto document = Document::Open(args[0], &error);
            if (!document) throw std::invalid_argument("cannot open " + args[0] + ": " + error);
            viewer.SetDocument(std::move(document));
            viewer.SetActivePage(0);
            viewer.Say("pdf pages " + std::to_string(viewer.Doc()->PageCount()));
        } else if (command == "view") {
            need(1);
            const int page = std::stoi(args[0]);
            if (!viewer.Doc() || page < 1 || page > viewer.Doc()->PageCount()) {
                throw std::invalid_argument("no page " + args[0]);
            }
            viewer.SetActivePage(page);
            viewer.Say("view page " + args[0] + " rotation " + std::to_string(viewer.Doc()->PageRotation(page)));
        } else {
            throw std::invalid_argument("unknown command " + command);
        }
    }
};

}  // namespace

int RunScript(std::istream& in) {
    Interpreter interpreter;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string command;
        if (!(words >> command)) continue;
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        try {
            interpreter.Run(command, args);
        } catch (const std::exception& e) {
            Viewer::Instance().Say("error: line " + std::to_string(number) + ": " + e.what());
            return 2;
        }
    }
    return 0;
}

}  // namespace pdfhost
