// The windows of in-place activation, as the document server sees them.
// The server itself needs no toolkit; the program installs the toolkit's
// side (scanner/ui/in_place_frame), which starts the toolkit only when a
// container first asks for a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace imbrel {

class CImbrelDoc;

// The command of the view that cancels in-place editing (no menu item, no
// key): the container sends it to end the activation.
constexpr int kIdCancelEditServer = 0xE851;

class InPlaceUi {
public:
    virtual ~InPlaceUi() = default;

    // Opens the in-place frame (the view inside its resize bar, a drop
    // target) at width x height and toolbar 4 for the container's frame;
    // answers their X windows. False with *error when no window can be made
    // (no display).
    virtual bool Activate(CImbrelDoc& doc, int width, int height, uint32_t* frameWindow, uint32_t* toolbarWindow,
                          std::string* error) = 0;
    virtual bool Active() const = 0;
    // A command of the menu in use; kIdCancelEditServer ends the activation
    // through the document's UI deactivation. False for a command that is
    // not there or not enabled.
    virtual bool Command(int id) = 0;
    // The document's UI deactivation: the windows go, the menu is 5 again.
    virtual void Deactivate() = 0;
    // The menu in use (4 while active in place, else 5), one entry a line
    // after "resource 4|5": "menu CAPTION", "item ID 1|0 CAPTION" (enabled
    // or not), "separator".
    virtual std::string Menu() = 0;
};

// The program's toolkit side; null until installed (then activation fails).
void InstallInPlaceUi(std::unique_ptr<InPlaceUi> ui);
InPlaceUi* InstalledInPlaceUi();

}  // namespace imbrel
