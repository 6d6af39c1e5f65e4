// The two popup menus as data: entries with captions, indexes and check
// marks (refreshed from the settings each time a menu opens), and what a
// chosen entry does to the marker settings.
#pragma once

#include <string>
#include <vector>

#include "controls/formimage/logic/markers.h"
#include "platform/com/site.h"

namespace plenvo {

enum class MenuCommand {
    None,
    Shape,
    Size,
    Fill,
    Color,
    Label,
    ClearAll,
    Version,
    PenWidth,
    SelectDevice,
    RunSetup,
    ClearSignature,
    EnableLogging,
    ViewLog,
};

struct MenuEntry {
    std::string caption;  // "-" for a separator
    MenuCommand command = MenuCommand::None;
    int index = 0;  // the entry's array index within its submenu
    bool checked = false;
    bool checkable = false;  // the menu keeps a check mark for it
    std::vector<MenuEntry> submenu;

    bool IsSeparator() const { return caption == "-"; }
};

// mnuPopup with the check marks of the settings.
std::vector<MenuEntry> BuildCanvasMenu(const MarkerSettings& settings);
// mnuPopup2: Pen Width checked by `penWidth`, Enable Logging by `logging`.
std::vector<MenuEntry> BuildSignatureMenu(int penWidth, bool logging);

// Applies a Shape, Size, Fill or Label choice; false for commands the
// control carries out itself.
bool ApplyMarkerChoice(MenuCommand command, int index, MarkerSettings* settings);

// Finds an entry by its path of captions ("Shape/Square"), for scripts.
const MenuEntry* FindMenuEntry(const std::vector<MenuEntry>& menu, const std::string& path);

// A menu as the site pops it up: every entry that can be chosen numbered
// from 1 in `items`, and the entry each number stands for.
struct SiteMenu {
    std::vector<orvo::com::MenuItem> items;
    std::vector<const MenuEntry*> byCommand;

    // The entry a chosen command stands for; null for 0 (nothing chosen).
    const MenuEntry* Chosen(int command) const {
        return command >= 1 && command <= static_cast<int>(byCommand.size()) ? byCommand[command - 1] : nullptr;
    }
};
// `menu` must outlive the answer.
SiteMenu ToSiteMenu(const std::vector<MenuEntry>& menu);

}  // namespace plenvo
