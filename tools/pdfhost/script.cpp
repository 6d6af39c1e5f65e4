/*
 * Reads a script line by line, splits each line with Words, and hands the first word and the rest
 * to one Interpreter. Its options, session and caller persist from line to line, so version
 * settings take effect at the next load, and pdf and view change the viewer singleton's document
 * and page. The first line that throws, for example with a bad word, a missing argument, an
 * unknown command or an unreadable file, is said with its number and ends the run with 2.
 */
#include "tools/pdfhost/script.h"

#include <cctype>
#include <stdexcept>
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

    // When ParseVersion yields nothing, the failure becomes an exception so that the line is
    // reported.
    uint32_t Version(const std::string& word) {
        const auto version = ParseVersion(word);
        if (!version) throw std::invalid_argument("bad version " + word);
        return *version;
    }

    void Run(const std::string& command, const std::vector<std::string>& args) {
        Viewer& viewer = Viewer::Instance();
        // need checks only a lower bound: extra words are ignored by every command except call,
        // which passes all of them on.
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
            // The answers of Load, Init and Unload are not checked. A refusal is said by the
            // session, and the script goes on.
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
            // Base 0 accepts decimal, hex with 0x, or octal with a leading 0: "0x3C" and "60" name
            // the same slot, but "010" is 8.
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
            // The active page goes back to 0, so a new document shows no page until a view
            // command.
            viewer.SetActivePage(0);
            viewer.Say("pdf pages " + std::to_string(viewer.Doc()->PageCount()));
        } else if (command == "view") {
            need(1);
            const int page = std::stoi(args[0]);
            // The page is checked against the open document, so a view before any pdf command
            // throws.
            if (!viewer.Doc() || page < 1 || page > viewer.Doc()->PageCount()) {
                throw std::invalid_argument("no page " + args[0]);
            }
            viewer.SetActivePage(page);
            // What is said is PageRotation, so a /Rotate of 45 shows as rotation 0.
            viewer.Say("view page " + args[0] + " rotation " + std::to_string(viewer.Doc()->PageRotation(page)));
        } else {
            throw std::invalid_argument("unknown command " + command);
        }
    }
};

// The words of a line, split at blanks and ended by "#"; a double-quoted
// part keeps its blanks and "#" (field="Signature 1"), and in it \" and \\ stand for " and \.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            if (ch == '"') {
                quoted = false;
            } else if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else {
                word += ch;
            }
        } else if (ch == '#') {
            break;  // a comment to the line's end
        } else if (ch == '"') {
            // A quote in the middle of a word continues that word, so field="Signature 1" becomes
            // one word without the quotes. Because inWord is set, "" alone yields an empty word.
            quoted = inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(ch))) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    // A quote left open at the line's end throws, and RunScript reports it as an error for this
    // line.
    if (quoted) throw std::invalid_argument("a quote is not closed");
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace

int RunScript(std::istream& in) {
    Interpreter interpreter;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // The count starts before the try and includes blank and comment lines, so errors name the
        // file's 1-based line.
        ++number;
        try {
            std::vector<std::string> args = Words(line);
            // Lines that are blank or hold only a comment are skipped.
            if (args.empty()) continue;
            const std::string command = args.front();
            args.erase(args.begin());
            interpreter.Run(command, args);
        } catch (const std::exception& e) {
            Viewer::Instance().Say("error: line " + std::to_string(number) + ": " + e.what());
            return 2;
        }
    }
    return 0;
}

}  // namespace pdfhost
