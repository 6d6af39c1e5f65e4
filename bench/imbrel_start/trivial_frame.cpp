// The peer of the start-up benchmark: the toolkit's least program that shows
// a window, a frame with nothing in it. With --bars the frame also holds bars
// of imbrel's main window's shape (four menus of 21 items, half with a key, a toolbar of 13
// tools in four groups, a status bar of 7 panes), made of blank entries by
// the toolkit alone: what such a window costs before any of imbrel's work.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include <cstring>

namespace {

void AddBars(wxFrame* frame) {
    auto* bar = new wxMenuBar;
    int id = wxID_HIGHEST + 1;
    for (const int items : {7, 6, 7, 1}) {
        auto* menu = new wxMenu;
        for (int i = 0; i < items; ++i)
            menu->Append(id++, i % 2 ? wxString::Format("Item &%d", i + 1) : wxString::Format("Item &%d\tCtrl+%d", i + 1, i), "prompt");
        bar->Append(menu, wxString::Format("Menu &%d", bar->GetMenuCount() + 1));
    }
    frame->SetMenuBar(bar);

    wxStatusBar* status = frame->CreateStatusBar(7);
    const int widths[7] = {-1, 170, 250, 50, 40, 40, 40};
    status->SetStatusWidths(7, widths);

    wxToolBar* tools = frame->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    tools->SetToolBitmapSize(wxSize(16, 15));
    const wxBitmap blank(wxImage(16, 15));
    for (const int group : {2, 4, 4, 3}) {
        if (tools->GetToolsCount() > 0) tools->AddSeparator();
        for (int i = 0; i < group; ++i) tools->AddTool(id++, "tool", blank, "tool");
    }
    tools->Realize();
}

class TrivialApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Trivial", wxDefaultPosition, wxSize(900, 700));
        if (argc > 1 && std::strcmp(argv[1].utf8_str(), "--bars") == 0) AddBars(frame);
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(TrivialApp);
