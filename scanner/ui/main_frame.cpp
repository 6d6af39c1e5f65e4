/*
 * Builds the main window: a menu bar, a seven-pane status bar and a toolbar, with each command
 * bound to the document manager's current document or that document's first view. The document and
 * view are looked up again at every event, so commands always act on whichever document is
 * current, and they do nothing or stay disabled when there is none. The constructor also restores
 * the last saved window rectangle. It keeps track of the normal (not maximised or minimised)
 * rectangle as the window moves and saves it on close. ShowAtStart then applies the saved
 * maximised state when the window is first shown.
 */
#include "scanner/ui/main_frame.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "scanner/core/imbrel_app.h"
#include "scanner/scan/sane_session.h"
#include "scanner/ui/about_dlg.h"
#include "scanner/ui/command_ids.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/imbrel_view.h"
#include "scanner/ui/menus.h"
#include "scanner/ui/options_dlg.h"
#include "scanner/ui/image_adj_dlg.h"
#include "scanner/ui/toolbar_icons.h"
#include <wx/toolbar.h>
#include "scanner/core/window_placement.h"

namespace imbrel {

namespace {

// Null both when there is no current document and when the current one is not an ImbrelDocument,
// since dynamic_cast of a null or foreign pointer yields null.
ImbrelDocument* CurrentDocument(wxDocManager* manager) {
    return dynamic_cast<ImbrelDocument*>(manager->GetCurrentDocument());
}

// The first view stands for the document's view; null when there is no document or that view is
// not an ImbrelView.
ImbrelView* CurrentView(wxDocManager* manager) {
    auto* doc = manager->GetCurrentDocument();
    return doc ? dynamic_cast<ImbrelView*>(doc->GetFirstView()) : nullptr;
}

}  // namespace

CMainFrame::CMainFrame(wxDocManager* manager)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, "Imbrel", wxDefaultPosition, wxSize(900, 700)) {
    SetMenuBar(BuildMenuBar(kMenuMain));
    wxIcon icon;
    icon.CopyFromBitmap(ProgramIcon());
    SetIcon(icon);
    // Message pane, image, size and zoom panes, then the lock indicators.
    wxStatusBar* status = CreateStatusBar(7);
    // The -1 width lets the message pane take all the room the six fixed-width panes leave; panes
    // 1 to 3 are filled by the idle handler below.
    const int widths[7] = {-1, 170, 250, 50, 40, 40, 40};
    status->SetStatusWidths(7, widths);
    // Both bars are created shown, so their check items start checked to match.
    GetMenuBar()->Check(kIdStatusBar, true);
    wxToolBar* tools = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    tools->SetToolBitmapSize(wxSize(16, 15));
    AddProgramTools(tools, kMenuMain);
    tools->Realize();
    GetMenuBar()->Check(kIdToolbar, true);
    // Toggling a bar changes the client area, so a size event is sent to make the frame lay out
    // the view again.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        GetToolBar()->Show(!GetToolBar()->IsShown());
        SendSizeEvent();
    }, kIdToolbar);
    // Only the enabled state of the PDF command is bound here: it needs a view whose model has a
    // non-empty display image.
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* view = CurrentView(manager);
        e.Enable(view && view->Model() && !view->Model()->DisplayImage().IsEmpty());
    }, kIdViewPdf);

    // Binds a command and its enabled state to a pair of CImbrelDoc member functions, called on
    // the current document's core; with no document the command does nothing and the item is
    // disabled.
    auto onDoc = [this, manager](int id, void (CImbrelDoc::*command)(), bool (CImbrelDoc::*enabled)() const) {
        Bind(wxEVT_MENU, [manager, command](wxCommandEvent&) {
            if (auto* doc = CurrentDocument(manager)) (doc->Core().*command)();
        }, id);
        Bind(wxEVT_UPDATE_UI, [manager, enabled](wxUpdateUIEvent& e) {
            auto* doc = CurrentDocument(manager);
            e.Enable(doc && (doc->Core().*enabled)());
        }, id);
    };
    onDoc(kIdFirstPage, &CImbrelDoc::OnPageFirst, &CImbrelDoc::CanPageFirst);
    onDoc(kIdNextPage, &CImbrelDoc::OnPageNext, &CImbrelDoc::CanPageNext);
    onDoc(kIdPrevPage, &CImbrelDoc::OnPrevPage, &CImbrelDoc::CanPrevPage);
    onDoc(kIdLastPage, &CImbrelDoc::OnPageLast, &CImbrelDoc::CanPageLast);

    // The same for the view model, plus a Refresh after the command, because zoom and rotation
    // change what the canvas draws.
    auto onView = [this, manager](int id, void (CImbrelViewModel::*command)(), bool (CImbrelViewModel::*enabled)()) {
        Bind(wxEVT_MENU, [manager, command](wxCommandEvent&) {
            auto* view = CurrentView(manager);
            if (!view || !view->Model()) return;
            (view->Model()->*command)();
            view->Refresh();
        }, id);
        Bind(wxEVT_UPDATE_UI, [manager, enabled](wxUpdateUIEvent& e) {
            auto* view = CurrentView(manager);
            e.Enable(view && view->Model() && (view->Model()->*enabled)());
        }, id);
    };
    onView(kIdEnlarge, &CImbrelViewModel::OnEnlarge, &CImbrelViewModel::CanEnlarge);
    onView(kIdReduce, &CImbrelViewModel::OnReduce, &CImbrelViewModel::CanReduce);
    onView(kIdRotate, &CImbrelViewModel::OnRotate, &CImbrelViewModel::CanRotate);
    // Crop follows the onView pattern, written out by hand.
    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        auto* view = CurrentView(manager);
        if (!view || !view->Model()) return;
        view->Model()->OnCrop();
        view->Refresh();
    }, kIdCrop);
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* view = CurrentView(manager);
        e.Enable(view && view->Model() && view->Model()->CanCrop());
    }, kIdCrop);
    Bind(wxEVT_MENU, [this, manager](wxCommandEvent&) {
        auto* doc = CurrentDocument(manager);
        auto* view = CurrentView(manager);
        if (!doc || !view || !view->Model()) return;
        // The dialog gets a callback that repaints the view, so it can redraw after it changes the
        // model.
        OnAdjust(this, doc->Core(), *view->Model(), [view] { view->Refresh(); });
    }, kIdAdjust);
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* view = CurrentView(manager);
        e.Enable(view && view->Model() && view->Model()->CanAdjust());
    }, kIdAdjust);

    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        auto* doc = CurrentDocument(manager);
        // The core decides when to run the callback; the callback restarts with the initial scan
        // on the same document pointer.
        if (doc) doc->Core().OnDelete([doc] { doc->OnInitalScan(); });
    }, kIdDelete);
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* doc = CurrentDocument(manager);
        e.Enable(doc && doc->Core().CanDelete());
    }, kIdDelete);
    // Save gets only an enabled state here, from the core's CanSave.
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* doc = CurrentDocument(manager);
        e.Enable(doc && doc->Core().CanSave());
    }, wxID_SAVE);

    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        if (auto* doc = CurrentDocument(manager)) doc->OnScanPage();
    }, kIdScan);
    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        WriteTrace("CImbrelDoc::OnInitalScan");
        if (auto* doc = CurrentDocument(manager)) doc->OnInitalScan();
    }, kIdInitialScan);
    Bind(wxEVT_MENU, [manager](wxCommandEvent&) {
        if (auto* doc = CurrentDocument(manager)) doc->OnFileSelect();
    }, kIdSelectSource);
    // "Select source" only while a scanner can be used. Asking SANE loads it
    // and takes a moment: it is asked when the menu that holds the command
    // opens (before the menu's items are updated), not at start.
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        e.Skip();
        // Skip lets the menu open normally. Only a menu that holds "Select source" triggers the
        // query, and its result is cached in scannerAvailable_, which is false until the first
        // such menu opens.
        if (e.GetMenu() && e.GetMenu()->FindItem(kIdSelectSource)) scannerAvailable_ = SaneSession().IsAvailable();
    });
    Bind(wxEVT_UPDATE_UI, [this, manager](wxUpdateUIEvent& e) {
        e.Enable(CurrentDocument(manager) && scannerAvailable_);
    }, kIdSelectSource);
    Bind(wxEVT_UPDATE_UI, [manager](wxUpdateUIEvent& e) {
        auto* doc = CurrentDocument(manager);
        // Scanning is disabled while the loaded document is marked read-only.
        e.Enable(doc && !doc->Core().readOnlyAfterLoad);
    }, kIdScan);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        GetStatusBar()->Show(!GetStatusBar()->IsShown());
        SendSizeEvent();
    }, kIdStatusBar);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        ShowAbout();
    }, wxID_ABOUT);
    // Runs on every idle event and rewrites status panes 1 to 3 from the current view's model;
    // Skip keeps the toolkit's own idle processing going. The image pane is blanked when there is
    // no display image.
    Bind(wxEVT_IDLE, [this, manager](wxIdleEvent& e) {
        e.Skip();
        auto* view = CurrentView(manager);
        if (!view || !view->Model() || !GetStatusBar()) return;
        CImbrelViewModel& model = *view->Model();
        SetStatusText(model.DisplayImage().IsEmpty() ? "" : model.ImagePaneText(), 1);
        SetStatusText(model.SizePaneText(), 2);
        SetStatusText(model.ZoomPaneText(), 3);
    });
    Bind(wxEVT_MENU, [this, manager](wxCommandEvent&) {
        if (auto* doc = CurrentDocument(manager)) OnViewOptions(this, doc->Core());
    }, kIdOptions);
    DragAcceptFiles(true);
    // Dropped files go to OnDropFiles, which appends them to the current document.
    Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);

    // The placement of the last run: its normal rectangle now, its state
    // when the window is first shown (ShowAtStart).
    placement_ = LoadWindowPlacement();
    if (placement_) {
        const WindowPlacement& p = *placement_;
        // The saved rectangle is stored as edges, so width and height are differences: left 100
        // and right 900 give width 800.
        SetSize(p.normalLeft, p.normalTop, p.normalRight - p.normalLeft, p.normalBottom - p.normalTop);
    }
    // Seeded here so a window closed before any move or resize still saves a rectangle.
    normalRect_ = GetRect();
    auto track = [this](wxEvent& e) {
        e.Skip();
        // Geometry is only recorded while the window is shown in its normal state, so a maximised
        // or minimised size never replaces the rectangle that is restored next time.
        if (!IsMaximized() && !IsIconized() && IsShown()) normalRect_ = GetRect();
    };
    Bind(wxEVT_SIZE, track);
    Bind(wxEVT_MOVE, track);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        WindowPlacement p;
        // The rectangle is turned back into edges: x 100 and width 800 save left 100 and right
        // 900.
        p.showCmd = IsMaximized() ? kShowMaximized : IsIconized() ? kShowMinimized : kShowNormal;
        p.normalLeft = normalRect_.x;
        p.normalTop = normalRect_.y;
        p.normalRight = normalRect_.x + normalRect_.width;
        p.normalBottom = normalRect_.y + normalRect_.height;
        SaveWindowPlacement(p);
        // Skip lets the default close handling go on after saving.
        e.Skip();
    });
}

void CMainFrame::ShowAtStart() {
    // Maximize is called before Show, so the window first appears already maximised.
    if (StartupShowCommand(placement_) == kShowMaximized) Maximize();
    Show();
}

void CMainFrame::Raise() {
    if (IsShown()) wxDocParentFrame::Raise();
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
    auto* doc = CurrentDocument(GetDocumentManager());
    if (!doc) return;
    // Files are appended in the order the drop lists them; a drop with no current document is
    // ignored.
    for (int i = 0; i < event.GetNumberOfFiles(); ++i) doc->AppendFile(event.GetFiles()[i]);
}

}  // namespace imbrel
