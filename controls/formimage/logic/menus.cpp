/*
 * Builds the canvas and signature popup menus as trees of entries whose check marks are taken from
 * the settings at build time, so each build shows the current state. A chosen entry's command and
 * index go back through ApplyMarkerChoice to change the marker settings, or are left to the
 * control. ToSiteMenu flattens a tree into the site's item form, numbering each leaf that can be
 * chosen and keeping a pointer to the entry behind each number, so the tree must stay alive while
 * the site menu is in use. FindMenuEntry reaches an entry by its path of captions.
 */
#include "controls/formimage/logic/menus.h"

namespace plenvo {

namespace {

MenuEntry Item(std::string caption, MenuCommand command, int index = 0, bool checked = false) {
    MenuEntry entry;
    entry.caption = std::move(caption);
    entry.command = command;
    entry.index = index;
    entry.checked = checked;
    return entry;
}

// An entry whose check mark the menu refreshes when it opens.
MenuEntry Check(std::string caption, MenuCommand command, int index, bool checked) {
    MenuEntry entry = Item(std::move(caption), command, index, checked);
    entry.checkable = true;
    return entry;
}

// A separator carries the index of the slot it fills, so the entries after it keep indexes equal
// to their positions.
MenuEntry Separator(int index = 0) { return Item("-", MenuCommand::None, index); }

MenuEntry Parent(std::string caption, std::vector<MenuEntry> submenu) {
    MenuEntry entry = Item(std::move(caption), MenuCommand::None);
    entry.submenu = std::move(submenu);
    return entry;
}

// Maps an index to its caption in the Label submenu: 4 to 29 give A to Z (4 is A, 29 is Z), 31 to
// 39 give 1 to 9, and 40 gives 0. Indexes 3 and 30, and any other, give the separator "-".
std::string LabelCaption(int index) {
    if (index == 0) return "{none}";
    if (index == 1) return "Auto [A-Z]";
    if (index == 2) return "Auto [1-9]";
    if (index >= 4 && index <= 29) return std::string(1, static_cast<char>('A' + index - 4));
    if (index >= 31 && index <= 39) return std::string(1, static_cast<char>('1' + index - 31));
    if (index == 40) return "0";
    return "-";
}

// The first three entries stand for the codes "", "AZ" and "19"; the rest are checked when the
// label equals their caption.
bool LabelChecked(int index, const std::string& label) {
    if (index == 0) return label.empty();
    if (index == 1) return label == "AZ";
    if (index == 2) return label == "19";
    return LabelCaption(index) == label;
}

}  // namespace

std::vector<MenuEntry> BuildCanvasMenu(const MarkerSettings& s) {
    std::vector<MenuEntry> shape;
    const char* shapes[] = {"Circle", "Square", "Line", "{none}"};
    for (int i = 1; i <= 4; ++i) {
        // Index 4, {none}, stands for shape 0.
        bool checked = i == 4 ? s.CurrentShape == 0 : s.CurrentShape == i;
        shape.push_back(Check(shapes[i - 1], MenuCommand::Shape, i, checked));
    }
    std::vector<MenuEntry> size;
    // Indexes equal the sizes, so a size not listed here, such as 13, checks no entry.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 20, 25}) {
        size.push_back(Check(std::to_string(i), MenuCommand::Size, i, s.CurrentSize == i));
    }
    std::vector<MenuEntry> fill = {Check("Solid", MenuCommand::Fill, 1, s.CurrentFill),
                                   Check("Outline", MenuCommand::Fill, 2, !s.CurrentFill)};
    std::vector<MenuEntry> label;
    // Builds 41 entries, with separators at 3 and 30.
    for (int i = 0; i <= 40; ++i) {
        if (i == 3 || i == 30) {
            label.push_back(Separator(i));
            continue;
        }
        label.push_back(Check(LabelCaption(i), MenuCommand::Label, i, LabelChecked(i, s.CurrentLabel)));
    }
    return {Parent("Shape", shape), Parent("Size", size), Parent("Fill", fill),
            Item("Color", MenuCommand::Color), Parent("Label", label), Separator(),
            Item("Clear All", MenuCommand::ClearAll), Separator(), Item("Version", MenuCommand::Version)};
}

std::vector<MenuEntry> BuildSignatureMenu(int penWidth, bool logging) {
    std::vector<MenuEntry> pen;
    const char* widths[] = {"Small", "Medium", "Large"};
    for (int i = 1; i <= 3; ++i) pen.push_back(Check(widths[i - 1], MenuCommand::PenWidth, i, penWidth == i));
    return {Parent("Pen Width", pen),
            Separator(),
            Parent("Wexmoor", {Item("Select Device", MenuCommand::SelectDevice),
                               Item("Run Setup", MenuCommand::RunSetup)}),
            Separator(),
            Item("Clear Signature", MenuCommand::ClearSignature),
            Separator(),
            Parent("Debug Logging", {Check("Enable Logging", MenuCommand::EnableLogging, 0, logging),
                                     Item("View Log", MenuCommand::ViewLog)}),
            Separator(),
            Item("Version", MenuCommand::Version)};
}

bool ApplyMarkerChoice(MenuCommand command, int index, MarkerSettings* s) {
    switch (command) {
        case MenuCommand::Shape:
            // Index 4 is {none} and is stored as shape 0; indexes 1 to 3 are stored as they are.
            s->CurrentShape = index == 4 ? 0 : index;
            return true;
        case MenuCommand::Size:
            s->CurrentSize = index;
            return true;
        case MenuCommand::Fill:
            // Only index 1 means Solid; every other index means outline.
            s->CurrentFill = index == 1;
            return true;
        case MenuCommand::Label:
            if (index == 0) s->CurrentLabel.clear();
            else if (index == 1) s->CurrentLabel = "AZ";
            else if (index == 2) s->CurrentLabel = "19";
            else if (LabelCaption(index) != "-") s->CurrentLabel = LabelCaption(index);
            return true;
        default:
            return false;
    }
}

// Splits at the first slash and follows the first entry with that caption: for "Shape/Square" it
// matches Shape, then looks for "Square" in its submenu. A later entry with the same caption is
// never reached.
const MenuEntry* FindMenuEntry(const std::vector<MenuEntry>& menu, const std::string& path) {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (const MenuEntry& entry : menu) {
        if (entry.caption != head) continue;
        if (slash == std::string::npos) return &entry;
        return FindMenuEntry(entry.submenu, path.substr(slash + 1));
    }
    return nullptr;
}

namespace {

std::vector<orvo::com::MenuItem> SiteItems(const std::vector<MenuEntry>& list, SiteMenu* menu) {
    std::vector<orvo::com::MenuItem> items;
    for (const MenuEntry& entry : list) {
        orvo::com::MenuItem item;
        item.caption = entry.caption;
        item.checked = entry.checked;
        item.checkable = entry.checkable;
        if (!entry.submenu.empty()) {
            // Parents and separators get no number; only leaves that can be chosen do.
            item.submenu = SiteItems(entry.submenu, menu);
        } else if (!entry.IsSeparator()) {
            menu->byCommand.push_back(&entry);
            // Numbers run from 1 in depth-first order, each equal to the entry's place in
            // byCommand, which Chosen reverses.
            item.command = static_cast<int>(menu->byCommand.size());
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

SiteMenu ToSiteMenu(const std::vector<MenuEntry>& menu) {
    SiteMenu site;
    // byCommand holds pointers into the entries of `menu` itself, hence the lifetime rule on
    // ToSiteMenu.
    site.items = SiteItems(menu, &site);
    return site;
}

}  // namespace plenvo
