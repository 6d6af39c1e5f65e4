// Where comhost places the controls it creates: on a recording site (no
// display), or in a real top-level window (windowed mode). Both print the
// site's notable requests the same way ("site menu ...", "site changed
// NAME"), so one script reads the same in either.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/control.h"
#include "platform/com/site.h"

namespace comhost {

class Placement {
public:
    using Printer = std::function<void(const std::string& line)>;
    virtual ~Placement();

    // Places `control` at `bounds` and answers its site.
    virtual orvo::com::SiteBase& Place(std::shared_ptr<orvo::com::Control> control, const orvo::com::Rect& bounds) = 0;
    virtual void Unplace() = 0;
    virtual orvo::com::SiteBase* Site() = 0;

    // Input as the user gives it: through the toolkit in a window.
    virtual bool Click(orvo::com::Point at, int button, bool twice) = 0;
    // A press at the first point, moves through the others, a release at
    // the last.
    virtual bool Drag(const std::vector<orvo::com::Point>& points, int button) = 0;
    virtual bool Key(int keyCode, uint32_t character, int shift) = 0;
    // The pointer moves to a point of the control, no button held; or
    // leaves the control for the container beside it (false: no room there).
    virtual bool Move(orvo::com::Point at) = 0;
    virtual bool Leave() = 0;
    // Lets the toolkit paint and deliver what is pending.
    virtual void Settle() {}
    // Writes what the window shows as a PNG; false with a reason headless.
    virtual bool Screenshot(const std::string& path, std::string* why) = 0;
    // Hands the window to the person in front of it until it is closed (or
    // standard input, when it is a pipe, ends): real input, menus shown,
    // the container's clock in real time. False with a reason headless.
    virtual bool Live(std::string* why) {
        *why = "no window (run comhost --window)";
        return false;
    }
    // Presses a button of the open property frame as the user does.
    virtual bool Press(const std::string& /*button*/, std::string* why) {
        *why = "no property frame open";
        return false;
    }

    // The answer to the next popup menu: a caption path or a command.
    void QueueMenuChoice(std::string choice) { menuChoices_.push_back(std::move(choice)); }

protected:
    explicit Placement(Printer print) : print_(std::move(print)) {}
    // Prints the menu, takes the next queued answer (none: dismissed).
    int ChooseFromMenu(const std::vector<orvo::com::MenuItem>& menu, orvo::com::Point at);
    void Wire(orvo::com::SiteBase& site);

    Printer print_;
    std::deque<std::string> menuChoices_;
};

std::unique_ptr<Placement> MakeRecordingPlacement(Placement::Printer print);

}  // namespace comhost
