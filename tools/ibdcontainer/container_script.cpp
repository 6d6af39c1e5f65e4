#include "tools/ibdcontainer/container_script.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/com/local_server.h"
#include "platform/com/object_loader.h"
#include "platform/paths.h"

namespace ibdcontainer {

using namespace orvo::com;

namespace {

struct VerbName { const char* name; Verb verb; int minArgs, maxArgs; };
constexpr VerbName kVerbs[] = {
    {"create", Verb::Create, 0, 1}, {"pid", Verb::Pid, 0, 0},     {"initnew", Verb::InitNew, 0, 0},
    {"insert", Verb::Insert, 1, 1}, {"load", Verb::Load, 1, 1},   {"save", Verb::Save, 1, 1},
    {"dirty", Verb::Dirty, 0, 0},   {"extent", Verb::Extent, 0, 1}, {"draw", Verb::Draw, 1, 2},
    {"close", Verb::Close, 0, 0},
};

bool ParseAspect(const std::string& text, int* aspect) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *aspect = std::stoi(text);
    return true;
}

std::string HexResult(HResult hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace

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
        if (v.verb == Verb::Create) command.path = args ? words[1] : "Imbrel.Document";
        std::string aspectText;
        if (v.verb == Verb::Extent && args == 1) aspectText = words[1];
        if (v.verb == Verb::Draw && args == 2) aspectText = words[2];
        if (v.verb != Verb::Create && v.verb != Verb::Extent && args >= 1) command.path = words[1];
        if (!aspectText.empty() && !ParseAspect(aspectText, &command.aspect)) {
            *error = "bad aspect " + aspectText;
            return std::nullopt;
        }
        return command;
    }
    *error = "unknown command " + words[0];
    return std::nullopt;
}

Container::~Container() = default;

bool Container::Fail(const std::string& text) {
    out_ << "error " << text << "\n";
    return false;
}

bool Container::Call(const std::string& name, std::vector<Variant> args, Variant* result) {
    if (objects_.empty()) return Fail("no object");
    ExceptionInfo info;
    HResult hr = objects_.back()->CallMethod(name, std::move(args), result, &info);
    if (hr == kException) return Fail(info.description);
    if (Failed(hr)) return Fail(HexResult(hr));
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
            if (!orvo::paths::WriteFileAtomic(c.path, picture.bstr())) return Fail("cannot write " + c.path);
            out_ << "picture " << picture.bstr().size() << "\n";
            return true;
        }
        case Verb::Close: {
            if (!Call("Close", {})) return false;
            // Letting the object go ends its process (the proxy waits for it).
            objects_.pop_back();
            out_ << "ok\n";
            return true;
        }
    }
    return Fail("unknown command");
}

bool Container::Run(std::istream& script) {
    std::string line, error;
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
