// Runs a container script line by line against one control at a time and
// writes one stable line per command (and one per event the control fires).
//
//   register PATH | unregister PATH      the module's self-registration
//   create CLSID-OR-PROGID | release     create by the registry; events are advised
//   put NAME VALUE | get NAME | id NAME  properties and name look-up ("#6" names an id)
//   call NAME [VALUE...]                 methods; by-reference arguments print back
//   verb NAME | verbs | members          verbs and the member table
//   new | save FILE | load FILE          persistence through a property bag file
//   modified                             the "modified" flag
//   draw WIDTH HEIGHT                    the control's drawing, as lines
//   quiet EVENT | show EVENT             stop or resume printing an event
//   echo TEXT                            prints TEXT
// Values: "text" (escapes \n \t \\ \" \xHH), ref:"text", 12 (I4), i2:12,
// r8:1.5, true, false, empty, missing, file:PATH (the file's bytes).
#pragma once

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com/control.h"

namespace comhost {

class ScriptRunner {
public:
    explicit ScriptRunner(std::ostream& out);
    ~ScriptRunner();

    // Runs every line; false when a line could not be understood (an
    // "error" line says which) — the script stops there.
    bool Run(std::istream& script);
    bool RunLine(const std::string& line, int number);

    void Print(const std::string& line);

private:
    class Sink;
    bool ParseValue(const std::string& token, orvo::com::Variant* value, std::string* refTarget);
    bool ResolveId(const std::string& name, orvo::com::DispId* id, orvo::com::HResult* hr);
    void Release();
    orvo::com::Control* AsControl() const;

    std::ostream& out_;
    std::shared_ptr<orvo::com::DispatchObject> object_;
    std::shared_ptr<Sink> sink_;
    uint32_t cookie_ = 0;
    std::set<std::string> quiet_;
};

}  // namespace comhost
