// The program's menus: 128 the main frame's, 5 while a container embeds
// the document, 4 while it is active in place (4 and 5 without "Se&lect
// source"). One key table serves all three.
#pragma once

#include <string>
#include <vector>

class wxMenuBar;
class wxWindow;

namespace imbrel {

constexpr int kMenuMain = 128;
constexpr int kMenuInPlace = 4;
constexpr int kMenuEmbedded = 5;

struct MenuEntry {
    int id = 0;  // 0: a separator
    const char* caption = "";
    const char* prompt = "";  // the status line's text
    bool check = false;
};

struct MenuColumn {
    const char* caption;
    std::vector<MenuEntry> entries;
};

std::vector<MenuColumn> ProgramMenu(int resource);

wxMenuBar* BuildMenuBar(int resource);

// The key table the menus share, as the accelerators of a window that has
// no menu bar to carry them (the in-place frame).
void SetMenuKeys(wxWindow* window, int resource);

// The menu as text for a container, one entry a line after "resource N":
// "menu CAPTION", "item ID 1|0 CAPTION" (enabled or not), "separator".
template <typename Enabled>
std::string DescribeProgramMenu(int resource, Enabled enabled) {
    std::string text = "resource " + std::to_string(resource) + "\n";
    for (const MenuColumn& column : ProgramMenu(resource)) {
        text += std::string("menu ") + column.caption + "\n";
        for (const MenuEntry& e : column.entries) {
            if (!e.id)
                text += "separator\n";
            else
                text += "item " + std::to_string(e.id) + (enabled(e.id) ? " 1 " : " 0 ") + e.caption + "\n";
        }
    }
    return text;
}

}  // namespace imbrel
