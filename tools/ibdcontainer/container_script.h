// The container stand-in's commands: one line each, one answer line each.
// Their list is the usage text `ibdcontainer --help` prints (main.cpp).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace ibdcontainer {

enum class Verb {
    Create, Pid, InitNew, Insert, Load, Save, Dirty, Extent, Draw, Close,
    Activate, Click, Key, Menu, MenuCommand, InPlace, Screenshot, Pause, Drag
};

struct Command {
    Verb verb = Verb::Create;
    std::string path;  // create: the class; insert, load, save, draw, screenshot: the file; key: its name
    int aspect = 1;
    int x = 0, y = 0;  // click, drag: the point; command: the id (x); pause: milliseconds (x)
    int toX = 0, toY = 0;  // drag: where the button is let go
    bool twice = false;  // click: a double click
    bool operator==(const Command&) const = default;
};

// The container's window (ibdcontainer --window): the object in place.
class ContainerWindow {
public:
    virtual ~ContainerWindow() = default;
    virtual bool Activate(std::string* error) = 0;
    virtual bool Click(int x, int y, bool twice, std::string* error) = 0;
    virtual bool Drag(int x, int y, int toX, int toY, std::string* error) = 0;
    virtual bool Key(const std::string& name, std::string* error) = 0;
    // "N CAPTION|CAPTION|..." of the menu bar the container shows.
    virtual std::string MenuBar() = 0;
    virtual bool MenuCommand(int id, std::string* error) = 0;
    virtual bool Screenshot(const std::string& path, std::string* error) = 0;
    virtual void Pause(int ms) = 0;
    // The object was closed: whatever of it was in place goes.
    virtual void ObjectGone() = 0;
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

    void SetWindow(ContainerWindow* window) { window_ = window; }

    // The calls the window makes on the current object; false with *error.
    bool ActivateInPlace(int width, int height, uint32_t* frameWindow, uint32_t* toolbarWindow, std::string* error);
    bool DoCommand(int id, std::string* error);
    bool InPlaceActive();
    std::string ServerMenu();

private:
    bool Call(const std::string& name, std::vector<orvo::com::Variant> args, orvo::com::Variant* result = nullptr);
    // The call without an answer line; false with *error.
    bool Quiet(const std::string& name, std::vector<orvo::com::Variant> args, orvo::com::Variant* result,
               std::string* error);
    bool Fail(const std::string& text);
    bool ExecuteWindowed(const Command& command);

    std::ostream& out_;
    std::vector<std::shared_ptr<orvo::com::DispatchObject>> objects_;
    ContainerWindow* window_ = nullptr;
};

}  // namespace ibdcontainer
