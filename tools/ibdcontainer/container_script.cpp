/*
 * Reads a line-based script and drives created objects through method calls by name, printing one
 * result line per command. ParseLine splits a line into words, matches the verb against a table of
 * argument counts and fills a Command. Run feeds each line to Execute, which calls the most
 * recently created object, since create pushes and close pops, or passes pointer, key and
 * screenshot verbs to the window. The first parse or execution failure prints an "error" line and
 * ends the script.
 */
#include "tools/ibdcontainer/container_script.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/com/local_server.h"
#include "platform/com/object_loader.h"
#include "platform/helpers/paths.h"

namespace ibdcontainer {

using namespace orvo::com;

namespace {

// Argument counts do not include the verb word itself.
struct VerbName { const char* name; Verb verb; int minArgs, maxArgs; };
constexpr VerbName kVerbs[] = {
    {"create", Verb::Create, 0, 1}, {"pid", Verb::Pid, 0, 0},     {"initnew", Verb::InitNew, 0, 0},
    {"insert", Verb::Insert, 1, 1}, {"load", Verb::Load, 1, 1},   {"save", Verb::Save, 1, 1},
    {"dirty", Verb::Dirty, 0, 0},   {"extent", Verb::Extent, 0, 1}, {"draw", Verb::Draw, 1, 2},
    {"close", Verb::Close, 0, 0},   {"activate", Verb::Activate, 0, 0}, {"click", Verb::Click, 2, 3},
    {"key", Verb::Key, 1, 1},       {"menu", Verb::Menu, 0, 0},       {"command", Verb::MenuCommand, 1, 1},
    {"inplace", Verb::InPlace, 0, 0}, {"screenshot", Verb::Screenshot, 1, 1}, {"pause", Verb::Pause, 1, 1},
    {"drag", Verb::Drag, 4, 4},
};

bool ParseNumber(const std::string& text, int* value) {
    // Only plain decimal digits, at most 9 of them, so stoi never overflows (999999999 fits an
    // int); "-5", "+5" and "" are rejected.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *value = std::stoi(text);
    return true;
}

std::string HexResult(HResult hr) {
    char text[16];
    // Eight uppercase hex digits, so a value of 255 prints as "0x000000FF".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

// Blank and '#' lines give no command and an empty error, while bad lines give no command and an
// error text, and the caller tells the two apart by the error.
std::optional<Command> ParseLine(const std::string& line, std::string* error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    error->clear();
    if (words.empty() || words[0][0] == '#') return std::nullopt;
    for (const VerbName& v : kVerbs) {
        if (words[0] != v.name) continue;
        const int args = static_cast<int>(words.size()) - 1;
        if (args < v.minArgs || args > v.maxArgs) {
            *error = "wrong number of arguments for " + words[0];
            return std::nullopt;
        }
        Command command;
        command.verb = v.verb;
        // A create without an argument uses the default name "Imbrel.Document".
        if (v.verb == Verb::Create) command.path = args ? words[1] : "Imbrel.Document";
        std::string aspectText;
        // An extent's single argument is the aspect; a draw's is its second, as in "draw out.bin
        // 4", which gives path out.bin and aspect 4.
        if (v.verb == Verb::Extent && args == 1) aspectText = words[1];
        if (v.verb == Verb::Draw && args == 2) aspectText = words[2];
        if (v.verb != Verb::Create && v.verb != Verb::Extent && args >= 1) command.path = words[1];
        if (!aspectText.empty() && !ParseNumber(aspectText, &command.aspect)) {
            *error = "bad aspect " + aspectText;
            return std::nullopt;
        }
        // Numeric verbs keep no path; for example, "click 10 20 double" gives x 10, y 20 and twice
        // set, and "pause" and "command" use x only.
        const bool numbers =
            v.verb == Verb::Click || v.verb == Verb::MenuCommand || v.verb == Verb::Pause || v.verb == Verb::Drag;
        if (numbers) {
            command.path.clear();
            const bool point = v.verb == Verb::Click || v.verb == Verb::Drag;
            if (!ParseNumber(words[1], &command.x) || (point && !ParseNumber(words[2], &command.y)) ||
                (v.verb == Verb::Drag && (!ParseNumber(words[3], &command.toX) || !ParseNumber(words[4], &command.toY)))) {
                *error = "bad number in " + line;
                return std::nullopt;
            }
            if (v.verb == Verb::Click && args == 3) {
                if (words[3] != "double") {
                    *error = "bad click " + words[3];
                    return std::nullopt;
                }
                command.twice = true;
            }
        }
        return command;
    }
    *error = "unknown command " + words[0];
    return std::nullopt;
}

Container::~Container() = default;

// Returns false so that callers can end with return Fail(...).
bool Container::Fail(const std::string& text) {
    out_ << "error " << text << "\n";
    return false;
}

// Calls the top object without printing anything, and the error is the exception's description or
// else the result code in hex.
bool Container::Quiet(const std::string& name, std::vector<Variant> args, Variant* result, std::string* error) {
    if (objects_.empty()) {
        *error = "no object";
        return false;
    }
    ExceptionInfo info;
    HResult hr = objects_.back()->CallMethod(name, std::move(args), result, &info);
    if (hr == kException) *error = info.description;
    else if (Failed(hr)) *error = HexResult(hr);
    return !Failed(hr);
}

bool Container::Call(const std::string& name, std::vector<Variant> args, Variant* result) {
    std::string error;
    // Prints the error only when the call fails.
    return Quiet(name, std::move(args), result, &error) || Fail(error);
}

bool Container::ActivateInPlace(int width, int height, uint32_t* frameWindow, uint32_t* toolbarWindow,
                                std::string* error) {
    // Both by-ref outputs start at 0 and are read back as 32-bit values.
    Variant frame = Variant::I4(0), toolbar = Variant::I4(0);
    if (!Quiet("ActivateInPlace",
               {Variant::I4(width), Variant::I4(height), Variant::ByRef(&frame), Variant::ByRef(&toolbar)}, nullptr,
               error))
        return false;
    *frameWindow = static_cast<uint32_t>(frame.i4());
    *toolbarWindow = static_cast<uint32_t>(toolbar.i4());
    return true;
}

bool Container::DoCommand(int id, std::string* error) { return Quiet("DoCommand", {Variant::I4(id)}, nullptr, error); }

bool Container::InPlaceActive() {
    Variant active;
    std::string error;
    // Any failure of the call counts as not active.
    return Quiet("IsInPlaceActive", {}, &active, &error) && active.IsTrue();
}

std::string Container::ServerMenu() {
    Variant menu;
    std::string error;
    // An empty string when the call fails.
    return Quiet("GetMenu", {}, &menu, &error) ? menu.bstr() : std::string();
}

bool Container::ExecuteWindowed(const Command& c) {
    // Window verbs need the window interface, which only exists in a windowed run.
    if (!window_) return Fail("no window: run with --window");
    std::string error;
    bool ok = true;
    switch (c.verb) {
        case Verb::Activate: ok = window_->Activate(&error); break;
        case Verb::Click: ok = window_->Click(c.x, c.y, c.twice, &error); break;
        case Verb::Drag: ok = window_->Drag(c.x, c.y, c.toX, c.toY, &error); break;
        case Verb::Key: ok = window_->Key(c.path, &error); break;
        case Verb::MenuCommand: ok = window_->MenuCommand(c.x, &error); break;
        case Verb::Screenshot: ok = window_->Screenshot(c.path, &error); break;
        // A pause cannot fail, so it always reports ok.
        case Verb::Pause: window_->Pause(c.x); break;
        // The menu bar line replaces the ok line.
        case Verb::Menu: out_ << "menu " << window_->MenuBar() << "\n"; return true;
        default: return Fail("unknown command");
    }
    if (!ok) return Fail(error);
    out_ << "ok\n";
    return true;
}

bool Container::Execute(const Command& c) {
    switch (c.verb) {
        case Verb::Create: {
            std::shared_ptr<DispatchObject> object;
            HResult hr = CreateObject(c.path, &object);
            if (Failed(hr)) return Fail(HexResult(hr));
            objects_.push_back(std::move(object));
            out_ << "ok\n";
            return true;
        }
        case Verb::Pid:
            if (objects_.empty()) return Fail("no object");
            out_ << "pid " << LocalServerPid(*objects_.back()) << "\n";
            return true;
        case Verb::InitNew:
        case Verb::Insert:
        case Verb::Load:
        case Verb::Save: {
            // Insert loads from a file with LoadFromFile, while load and save pass the path to
            // Load and Save; InitNew takes no argument.
            const char* method = c.verb == Verb::InitNew ? "InitNew"
                                 : c.verb == Verb::Insert ? "LoadFromFile"
                                 : c.verb == Verb::Load   ? "Load"
                                                          : "Save";
            std::vector<Variant> args;
            if (c.verb != Verb::InitNew) args.push_back(Variant::BStr(c.path));
            if (!Call(method, std::move(args))) return false;
            out_ << "ok\n";
            return true;
        }
        case Verb::Dirty: {
            Variant dirty;
            if (!Call("IsDirty", {}, &dirty)) return false;
            out_ << "dirty " << (dirty.IsTrue() ? "true" : "false") << "\n";
            return true;
        }
        case Verb::Extent: {
            Variant cx = Variant::I4(0), cy = Variant::I4(0);
            if (!Call("GetExtent", {Variant::I4(c.aspect), Variant::ByRef(&cx), Variant::ByRef(&cy)})) return false;
            out_ << "extent " << cx.i4() << " " << cy.i4() << "\n";
            return true;
        }
        case Verb::Draw: {
            Variant picture;
            if (!Call("Draw", {Variant::I4(c.aspect)}, &picture)) return false;
            // The returned string's bytes are written to the file whole, and its size is printed.
            if (!orvo::paths::WriteFileAtomic(c.path, picture.bstr())) return Fail("cannot write " + c.path);
            out_ << "picture " << picture.bstr().size() << "\n";
            return true;
        }
        case Verb::InPlace:
            if (objects_.empty()) return Fail("no object");
            out_ << "inplace " << (InPlaceActive() ? "true" : "false") << "\n";
            return true;
        case Verb::Activate:
        case Verb::Click:
        case Verb::Key:
        case Verb::Menu:
        case Verb::MenuCommand:
        case Verb::Screenshot:
        case Verb::Pause:
        case Verb::Drag:
            return ExecuteWindowed(c);
        case Verb::Close: {
            if (!Call("Close", {})) return false;
            // Letting the object go ends its process (the proxy waits for it).
            objects_.pop_back();
            if (window_) window_->ObjectGone();
            out_ << "ok\n";
            return true;
        }
    }
    return Fail("unknown command");
}

bool Container::Run(std::istream& script) {
    std::string line, error;
    // Stops at the first failing line; each result line is flushed as soon as its command
    // succeeds, so a reader sees it right away.
    while (std::getline(script, line)) {
        std::optional<Command> command = ParseLine(line, &error);
        if (!command) {
            if (!error.empty()) return Fail(error);
            continue;
        }
        if (!Execute(*command)) return false;
        out_.flush();
    }
    return true;
}

}  // namespace ibdcontainer
