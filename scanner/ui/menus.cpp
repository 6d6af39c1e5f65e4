/*
 * Describes the program's menus as one table of columns and entries and turns that table into a wx
 * menu bar or a window's key table. ProgramMenu builds the table for a resource number.
 * BuildMenuBar and SetMenuKeys both walk that same table, so the shortcut shown after a tab in a
 * caption is also the key bound to that command.
 */
#include "scanner/ui/menus.h"

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/window.h>

#include <memory>

#include "scanner/ui/command_ids.h"

namespace imbrel {

std::vector<MenuColumn> ProgramMenu(int resource) {
    // Any resource other than kMenuMain gets the reduced File menu, without "Select source" and
    // its separator.
    const bool main = resource == kMenuMain;
    std::vector<MenuEntry> file;
    if (main) file.push_back({kIdSelectSource, "Se&lect source", "Choose scanner"});
    file.push_back({kIdScan, "Sca&n\tCtrl+N", "Scan a new page"});
    // An entry left at its defaults has id 0, which marks a separator.
    if (main) file.push_back({});
    file.insert(file.end(), {{wxID_SAVE, "&Save\tCtrl+S", ""},
                             {},
                             {wxID_PRINT, "&Print...\tCtrl+P", ""},
                             {wxID_PREVIEW, "Print Pre&view", ""},
                             {wxID_PRINT_SETUP, "P&rint Setup...", ""},
                             {},
                             {wxID_EXIT, "E&xit", ""}});
    return {
        {"&File", file},
        {"&Edit",
         {{kIdRotate, "&Rotate\tCtrl+R", "Rotate 90 degrees"},
          {kIdCrop, "&Crop\tCtrl+C", "Crop"},
          {kIdReduce, "Re&duce", "Reduce Image"},
          {kIdEnlarge, "&Enlarge", "Enlarge Image"},
          {kIdAdjust, "&Adjust...\tCtrl+A", "Sharpness, Brightness, Contrast"},
          {kIdDelete, "&Delete\tDel", "Delete"}}},
        {"&View",
         {{kIdToolbar, "&Toolbar", "", true},
          {kIdStatusBar, "&Status Bar", "", true},
          {},
          {kIdFirstPage, "&First Page\tHome", "First Page"},
          {kIdNextPage, "&Next Page\tPgDn", "Next Page"},
          {kIdPrevPage, "&Previous Page\tPgUp", "Previous Page"},
          {kIdLastPage, "&Last Page\tEnd", "Last Page"},
          {},
          {kIdOptions, "&Options ...", "Options"}}},
        {"&Help", {{wxID_ABOUT, "&About Imbrel...", ""}}},
    };
}

wxMenuBar* BuildMenuBar(int resource) {
    auto* bar = new wxMenuBar;
    for (const MenuColumn& column : ProgramMenu(resource)) {
        auto* menu = new wxMenu;
        for (const MenuEntry& e : column.entries) {
            // Id 0 gives a separator; the check flag turns an entry into a check item, as for the
            // toolbar and status bar toggles.
            if (!e.id)
                menu->AppendSeparator();
            else if (e.check)
                menu->AppendCheckItem(e.id, e.caption, e.prompt);
            else
                menu->Append(e.id, e.caption, e.prompt);
        }
        // The bar takes the menu; the caller takes the bar, as the main frame does with
        // SetMenuBar.
        bar->Append(menu, column.caption);
    }
    return bar;
}

void SetMenuKeys(wxWindow* window, int resource) {
    std::vector<wxAcceleratorEntry> keys;
    for (const MenuColumn& column : ProgramMenu(resource)) {
        for (const MenuEntry& e : column.entries) {
            // Create parses the text after the tab and gives a heap entry or null; captions with
            // no shortcut and separators (id 0) are skipped. The unique_ptr frees each entry after
            // it is copied.
            std::unique_ptr<wxAcceleratorEntry> key(e.id ? wxAcceleratorEntry::Create(e.caption) : nullptr);
            if (!key) continue;
            // The parsed entry keeps only flags and key, so the command id is set again:
            // "Sca&n\tCtrl+N" becomes Ctrl+N for kIdScan.
            key->Set(key->GetFlags(), key->GetKeyCode(), e.id);
            keys.push_back(*key);
        }
    }
    window->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
}

}  // namespace imbrel
