// The container stand-in's commands: one line each, one answer line each.
//
//   create [PROGID-OR-CLSID]   a new embedded object (default "Imbrel.Document"),
//                              served by a process of its own; later lines act on it
//   pid                        the serving process's id
//   initnew | insert FILE      an empty document | a document file's pages
//   load STORAGE | save STORAGE   the object's storage (a compound file, stream "Contents")
//   dirty                      whether the document changed since load or save
//   extent [ASPECT]            the size in 0.01 mm (aspect 1, the content, by default)
//   draw FILE [ASPECT]         the object's picture, written to FILE
//   close                      closes the document and lets the object go
// Answers: "ok", "pid N", "dirty true|false", "extent CX CY",
// "picture BYTES", "error TEXT". Blank lines and "#" lines are skipped.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace ibdcontainer {

enum class Verb { Create, Pid, InitNew, Insert, Load, Save, Dirty, Extent, Draw, Close };

struct Command {
    Verb verb = Verb::Create;
    std::string path;  // create: the class; insert, load, save, draw: the file
    int aspect = 1;
    bool operator==(const Command&) const = default;
};

// Nothing for blank and comment lines; `error` says what is wrong with a bad one.
std::optional<Command> ParseLine(const std::string& line, std::string* error);

class Container {
public:
    explicit Container(std::ostream& out) : out_(out) {}
    ~Container();

    // Runs every line; false after the first line that failed.
    bool Run(std::istream& script);
    bool Execute(const Command& command);

private:
    bool Call(const std::string& name, std::vector<orvo::com::Variant> args, orvo::com::Variant* result = nullptr);
    bool Fail(const std::string& text);

    std::ostream& out_;
    std::vector<std::shared_ptr<orvo::com::DispatchObject>> objects_;
};

}  // namespace ibdcontainer
