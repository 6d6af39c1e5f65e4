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
//   answer TEXT                          the next prompt's or message box's answer
//                                        ("<cancel>" cancels)
//   wait-file PATH TEXT                  waits (30 s at most) until the file holds TEXT
// A created control is placed on a site: a recording one, or a real window
// with --window (see placement.h). Then:
//   place X Y WIDTH HEIGHT               the control's bounds (default 10 10 320 240)
//   click X Y [right|middle] [double]    a click at control pixels
//   drag X,Y X,Y ... [right]             press at the first point, move through the
//                                        rest, release at the last
//   key NAME [shift] [ctrl] [alt]        a key: a letter or digit, Return, Escape,
//                                        Tab, Back, Space, Delete, Insert, Home, End,
//                                        PageUp, PageDown, Left, Right, Up, Down, F1-F12
//   type "TEXT"                          each character as a key
//   menu PATH|COMMAND                    the answer to the next popup menu
//                                        (Colour/Red or "Colour/Dark red"; none
//                                        queued or none such: dismissed)
//   ambient NAME VALUE                   usermode uidead backcolor forecolor
//                                        displayname localeid
//   extender NAME [VALUE]                get or put Left Top Width Height Visible
//                                        Enabled Name Tag
//   live                                 the window is the person's until it is
//                                        closed (or a piped standard input ends);
//                                        then the script goes on (windowed mode)
//   screenshot FILE.png                  what the window shows (windowed mode); the
//                                        property frame while it is open
//   press OK|Cancel|Apply                a button of the open property frame
// "verb Properties" opens the control's property frame. Headless it is a
// prompt that takes "answer OK|Cancel|Apply" (given before the verb; asked
// again after Apply; unanswered: Cancel). With --window it is a real window
// and the lines after the verb run while it is open (only press,
// screenshot and echo) until a button closes it; at the script's end an
// open frame is cancelled. Either way "frame "CAPTION" tabs "TAB"..." is
// printed when it opens, and the verb's line ends with the closing button.
// The site prints "site menu X Y CAPTIONS", "site menu choice N", "site
// changed NAME", "site size W H" and "site focus" as the control asks.
// Values: "text" (escapes \n \t \\ \" \xHH), 12 (I4), i2:12, r8:1.5, and
// likewise i1: ui1: ui2: ui4: i8: ui8: r4: cy: date:; true, false, empty,
// null, missing, file:PATH (the file's bytes), bytes:HEX (a byte array from
// index 0), strings:"a","b" (a string array from index 0); ref:VALUE passes
// any of these by reference and prints it back after the call.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/com/container_loop.h"
#include "platform/com/control.h"
#include "platform/com/property_frame.h"
#include "tools/comhost/placement.h"
#include "tools/comhost/script_lines.h"

namespace comhost {

class ScriptRunner {
public:
    explicit ScriptRunner(std::ostream& out);

    // The container's loop that "advance" moves (a manual one in comhost).
    void SetLoop(orvo::com::EventLoop* loop) { loop_ = loop; }
    // Where created controls go; the runner makes a recording one when none is set.
    void SetPlacement(Placement* placement) { placement_ = placement; }
    // What runs while the script's next line has not come (the window's events).
    void SetIdle(std::function<void()> idle) { idle_ = std::move(idle); }
    ~ScriptRunner();

    // Runs every line; false when a line could not be understood (an
    // "error" line says which) — the script stops there.
    bool Run(std::istream& script);
    bool Run(ScriptLines& script);
    bool RunLine(const std::string& line, int number);
    // Runs the script's next lines while `open` holds (a property frame is
    // up); false when one failed, which ends the script too.
    bool RunWhileFrameOpen(const std::function<bool()>& open);

    void Print(const std::string& line);
    // Releases the object and forgets the placement (before the placement ends).
    void Close();

private:
    class Sink;
    bool ParseValue(const std::string& token, orvo::com::Variant* value, orvo::com::Variant* refTarget);
    bool ResolveId(const std::string& name, orvo::com::DispId* id, orvo::com::HResult* hr);
    void Release();
    // After a create: an object not safe for untrusted callers is released
    // and the command prints why (true); `create` and `create-local` alike.
    bool RefusedForScripting(const std::string& command, const std::string& id, orvo::com::HResult created);
    orvo::com::Control* AsControl() const;
    bool RunCommand(const std::string& line, int number);
    // The script's next line, waiting (idle meanwhile) while `wanted` holds;
    // false at the script's end or once `wanted` no longer holds.
    bool NextLine(std::string* line, const std::function<bool()>& wanted);
    // The placement commands; false when `command` is not one of them.
    bool RunPlacementCommand(const std::vector<std::string>& t, const std::function<bool(const std::string&)>& error,
                             bool* result);

    std::ostream& out_;
    ScriptLines* script_ = nullptr;
    std::function<void()> idle_;
    int number_ = 0;
    bool failed_ = false;
    bool frameOpen_ = false;
    std::shared_ptr<orvo::com::DispatchObject> object_;
    std::shared_ptr<Sink> sink_;
    uint32_t cookie_ = 0;
    std::set<std::string> quiet_;
    orvo::com::EventLoop* loop_ = nullptr;
    Placement* placement_ = nullptr;
    std::unique_ptr<Placement> ownPlacement_;
    orvo::com::Rect bounds_{10, 10, 330, 250};
};

// `frame "CAPTION" tabs "TAB"...`: the line printed when a frame opens.
std::string DescribeFrame(const orvo::com::PropertyFrame& frame);

}  // namespace comhost
