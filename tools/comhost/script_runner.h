// Runs a container script line by line against one control at a time and
// writes one stable line per command (and one per event the control fires).
//
//   register PATH | unregister PATH      the module's self-registration
//   create CLSID-OR-PROGID | release     create by the registry; events are advised
//   put NAME VALUE | get NAME | id NAME  properties and name look-up ("#6" names an id);
//   get NAME ARG... | put NAME ARG... VALUE   properties that take arguments
//   call NAME [VALUE...]                 methods; by-reference arguments print back
//   verb NAME | verbs | members          verbs and the member table
//   new | save FILE | load FILE          persistence through a property bag file
//   modified                             the "modified" flag
//   draw WIDTH HEIGHT                    the control's drawing, as lines
//   quiet EVENT | show EVENT             stop or resume printing an event
//   echo TEXT                            prints TEXT
//   create-local PROGRAM [ARG...]        an object served by a program of its own
//   advance MS | timers                  moves the container's clock (timers run)
//   answer TEXT                          the next prompt's answer ("<cancel>" cancels)
//   wait-file PATH TEXT                  waits (30 s at most) until the file holds TEXT
// Values: "text" (escapes \n \t \\ \" \xHH), 12 (I4), i2:12, r8:1.5, and
// likewise i1: ui1: ui2: ui4: i8: ui8: r4: cy: date:; true, false, empty,
// null, missing, file:PATH (the file's bytes), bytes:HEX (a byte array from
// index 0), strings:"a","b" (a string array from index 0); ref:VALUE passes
// any of these by reference and prints it back after the call.
#pragma once

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com/container_loop.h"
#include "platform/com/control.h"

namespace comhost {

class ScriptRunner {
public:
    explicit ScriptRunner(std::ostream& out);

    // The container's loop that "advance" moves (a manual one in comhost).
    void SetLoop(orvo::com::EventLoop* loop) { loop_ = loop; }
    ~ScriptRunner();

    // Runs every line; false when a line could not be understood (an
    // "error" line says which) — the script stops there.
    bool Run(std::istream& script);
    bool RunLine(const std::string& line, int number);

    void Print(const std::string& line);

private:
    class Sink;
    bool ParseValue(const std::string& token, orvo::com::Variant* value, orvo::com::Variant* refTarget);
    bool ResolveId(const std::string& name, orvo::com::DispId* id, orvo::com::HResult* hr);
    void Release();
    orvo::com::Control* AsControl() const;

    std::ostream& out_;
    std::shared_ptr<orvo::com::DispatchObject> object_;
    std::shared_ptr<Sink> sink_;
    uint32_t cookie_ = 0;
    std::set<std::string> quiet_;
    orvo::com::EventLoop* loop_ = nullptr;
};

}  // namespace comhost
