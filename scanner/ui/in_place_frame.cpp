/*
 * Builds the wx UI for in-place activation inside a container. WxInPlaceUi starts the toolkit on
 * the first Activate, then creates a CInPlaceFrame of the requested size and a separate toolbar
 * frame, and returns both windows' embeddable ids. CInPlaceFrame puts a PageCanvas inside a
 * ResizeBar's hatched border and serves as the core's DocumentViews and the canvas's PageViewHost.
 * It binds each command id to a handler and an enable check. Commands from the container and from
 * the toolbar go through RunCommand, which first asks the update-UI handlers whether the id is
 * enabled. Deactivate deletes both frames.
 */
#include "scanner/ui/in_place_frame.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/cursor.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/toolbar.h>

#include "platform/com/local_server.h"
#include "platform/ui/wx_presenter.h"
#include "platform/ui/wx_prompts.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/view_model.h"
#include "scanner/ui/about_dlg.h"
#include "scanner/ui/command_ids.h"
#include "scanner/ui/image_adj_dlg.h"
#include "scanner/ui/imbrel_document.h"
#include "scanner/ui/menus.h"
#include "scanner/ui/options_dlg.h"
#include "scanner/ui/page_canvas.h"
#include "scanner/ui/toolbar_icons.h"
#include "scanner/ui/view_output.h"
#include "scanner/ui/xembed_client.h"

namespace imbrel {

namespace {

// Sets the handle size and also how far the canvas is inset from the frame on every side.
constexpr int kResizeBorder = 6;  // the resize bar's hatched border

// Until the socket places it, a window waits where nobody sees it.
const wxPoint kOffScreen(-4000, -4000);

// The resize bar: a hatched border with eight handles around the view.
// Dragging the right, bottom or bottom-right handle asks the container for
// another size (the object's top-left corner is the container's to move).
class ResizeBar : public wxWindow {
public:
    // resize_ is called only when a drag ends with a size different from the one at the start.
    ResizeBar(wxWindow* parent, std::function<void(wxSize)> resize)
        : wxWindow(parent, wxID_ANY), resize_(std::move(resize)) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            // A press on any other handle starts no drag, so the top and left handles are drawn
            // but do nothing.
            dragX_ = OnRightEdge(e.GetPosition());
            dragY_ = OnBottomEdge(e.GetPosition());
            if (!dragX_ && !dragY_) return;
            start_ = e.GetPosition();
            startSize_ = GetClientSize();
            CaptureMouse();
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            // A release with no drag in progress is ignored, including one after capture was lost.
            if (!HasCapture()) return;
            ReleaseMouse();
            const wxPoint moved = e.GetPosition() - start_;
            wxSize size = startSize_;
            // Example: starting at 300x200, a drag of -300 to the right gives max(40, 0), so the
            // width becomes 40.
            if (dragX_) size.x = std::max(kMinimum, size.x + moved.x);
            if (dragY_) size.y = std::max(kMinimum, size.y + moved.y);
            if (size != startSize_) resize_(size);
        });
        // wx wants a capture-lost handler while the mouse is captured. Losing capture just drops
        // the drag, because the release then finds no capture.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            const bool x = OnRightEdge(e.GetPosition()), y = OnBottomEdge(e.GetPosition());
            SetCursor(wxCursor(x && y ? wxCURSOR_SIZENWSE : x ? wxCURSOR_SIZEWE : y ? wxCURSOR_SIZENS : wxCURSOR_ARROW));
        });
    }

private:
    static constexpr int kMinimum = 40;
    // A handle on that edge: its middle or the bottom-right corner.
    bool OnHandle(wxPoint at, int x, int y) const {
        return at.x >= x && at.x < x + kResizeBorder && at.y >= y && at.y < y + kResizeBorder;
    }
    bool OnRightEdge(wxPoint at) const {
        const wxSize s = GetClientSize();
        // Example: with a height of 200, the middle right handle covers y from 97 up to, but not
        // including, 103.
        return OnHandle(at, s.x - kResizeBorder, (s.y - kResizeBorder) / 2) ||
               OnHandle(at, s.x - kResizeBorder, s.y - kResizeBorder);
    }
    bool OnBottomEdge(wxPoint at) const {
        const wxSize s = GetClientSize();
        return OnHandle(at, (s.x - kResizeBorder) / 2, s.y - kResizeBorder) ||
               OnHandle(at, s.x - kResizeBorder, s.y - kResizeBorder);
    }
    void Paint() {
        wxAutoBufferedPaintDC dc(this);
        const wxSize size = GetClientSize();
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        // Diagonals are drawn every 4 pixels starting at -height, so lines that begin left of the
        // window still cross its lower-left part.
        for (int d = -size.y; d < size.x; d += 4) dc.DrawLine(d, size.y, d + size.y, 0);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        const int k = kResizeBorder;
        const int xs[3] = {0, (size.x - k) / 2, size.x - k};
        const int ys[3] = {0, (size.y - k) / 2, size.y - k};
        // Handles form a 3x3 grid without its centre: eight squares.
        for (int x : xs)
            for (int y : ys)
                if (x != xs[1] || y != ys[1]) dc.DrawRectangle(x, y, k, k);
    }

    std::function<void(wxSize)> resize_;
    bool dragX_ = false, dragY_ = false;
    wxPoint start_;
    wxSize startSize_;
};

// Document files dropped on the view open into the document (appended).
class DocumentDrop : public wxFileDropTarget {
public:
    DocumentDrop(CImbrelDoc& doc) : doc_(doc) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        bool any = false;
        // Every file is tried, even after failures, because OnOpenDocument comes before `|| any`
        // and so is never short-circuited.
        for (const wxString& file : files) any = doc_.OnOpenDocument(file.utf8_string()) || any;
        // A nonzero hint makes UpdateAllViews reload with LoadPage(true).
        if (any) doc_.UpdateAllViews(1);
        return any;
    }

private:
    CImbrelDoc& doc_;
};

class CInPlaceFrame : public wxFrame, public DocumentViews, public PageViewHost {
public:
    CInPlaceFrame(CImbrelDoc& doc, const wxSize& size)
        : wxFrame(nullptr, wxID_ANY, "Imbrel", kOffScreen, size, wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR),
          doc_(doc), model_(doc) {
        WriteTrace("CInPlaceFrame::OnCreate");
        // The size this window wants is the least one it asks for; an XEmbed
        // socket takes it as the client's request.
        SetMinClientSize(size);
        // A drag only raises the minimum client size. The container decides the actual size.
        resizeBar_ = new ResizeBar(this, [this](wxSize wanted) {
            WriteTraceF("CInPlaceFrame - resize to %dx%d", wanted.x, wanted.y);
            SetMinClientSize(wanted);
        });
        resizeBar_->SetSize(GetClientSize());
        canvas_ = new PageCanvas(resizeBar_, this);
        // The canvas sits inside the border on all four sides and is never smaller than 1x1.
        canvas_->SetSize(kResizeBorder, kResizeBorder, std::max(1, size.x - 2 * kResizeBorder),
                         std::max(1, size.y - 2 * kResizeBorder));
        canvas_->SetDropTarget(new DocumentDrop(doc_));
        resizeBar_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            // Skip lets the default size handling still run.
            e.Skip();
            const wxSize s = resizeBar_->GetClientSize();
            canvas_->SetSize(kResizeBorder, kResizeBorder, std::max(1, s.x - 2 * kResizeBorder),
                             std::max(1, s.y - 2 * kResizeBorder));
            resizeBar_->Refresh();
        });
        output_ = std::make_unique<ViewOutput>(*this, [this] { return this; }, doc_);
        BindCommands();
        SetMenuKeys(this, kMenuInPlace);
        // Registers the frame for the core's updates, then loads the page once, because no update
        // has arrived yet.
        doc_.SetViews(this);
        model_.LoadPage(true);
        UpdateScrollSizes();
    }
    ~CInPlaceFrame() override { doc_.SetViews(nullptr); }

    // Toolbar 4, owned by this frame, shown in the container's frame.
    wxFrame* CreateControlBars() {
        WriteTrace("CInPlaceFrame::OnCreateControlBars");
        // The toolbar gets its own borderless frame so that it can be embedded in the container's
        // frame apart from the view.
        toolbarFrame_ = new wxFrame(nullptr, wxID_ANY, "Imbrel", kOffScreen, wxDefaultSize,
                                    wxBORDER_NONE | wxFRAME_NO_TASKBAR);
        auto* bar = toolbarFrame_->CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
        bar->SetToolBitmapSize(wxSize(16, 15));
        AddProgramTools(bar, kMenuInPlace);
        bar->Realize();
        toolbarFrame_->SetClientSize(bar->GetSize());
        // Toolbar clicks go through RunCommand, so a disabled id is refused even if the click gets
        // through.
        toolbarFrame_->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(e.GetId()); });
        ForwardKeys(toolbarFrame_, this);  // keys typed over the toolbar are the view's
        // Only the tools' states are this frame's; the window itself stays enabled.
        toolbarFrame_->Bind(wxEVT_UPDATE_UI, [this, bar](wxUpdateUIEvent& e) {
            // Only the tools' own update events are answered with Enabled. Events for the bar
            // itself pass on.
            if (e.GetEventObject() == bar && e.GetId() != bar->GetId())
                e.Enable(Enabled(e.GetId()));
            else
                e.Skip();
        });
        return toolbarFrame_;
    }
    wxFrame* ToolbarFrame() { return toolbarFrame_; }
    wxWindow* Canvas() { return canvas_; }

    // A command of menu 4 or toolbar 4, as its own event.
    bool RunCommand(int id) {
        // Runs the command only if its update-UI handler allows it, so the container cannot run an
        // id that is greyed out.
        if (!Enabled(id)) return false;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(this);
        return ProcessWindowEvent(command);
    }
    bool Enabled(int id) {
        wxUpdateUIEvent enabled(id);
        enabled.SetEventObject(this);
        // An id with no update handler bound to this frame counts as disabled, even if it has a
        // command handler.
        if (!ProcessWindowEvent(enabled)) return false;  // nobody handles it here
        // A handler that never called Enable leaves the command enabled.
        return !enabled.GetSetEnabled() || enabled.GetEnabled();
    }

    // PageViewHost
    CImbrelViewModel* Model() override { return &model_; }
    void OnDraw(wxDC* dc) override { DrawPageView(*dc, model_, canvas_->Tracking()); }
    void UpdateScrollSizes() override { SetPageScrollSize(*canvas_, model_); }

    // DocumentViews
    void UpdateAllViews(int hint) override {
        // Hint 0, as from a size result, loads the page with false, and any other hint loads it
        // with true.
        model_.LoadPage(hint != 0);
        Repaint();
    }
    void TitleChanged(const std::string&) override {}  // the container shows its own title
    void ModifiedChanged(bool) override {}

private:
    // Binds the command and its update-UI check to the same id, so that both RunCommand and
    // Enabled find it.
    void Always(int id, std::function<void()> run, std::function<bool()> enabled) {
        Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(wxEVT_UPDATE_UI, [enabled](wxUpdateUIEvent& e) { e.Enable(enabled()); }, id);
    }
    void Repaint() {
        UpdateScrollSizes();
        canvas_->Refresh();
        // The container's frame is not ours: its toolbar's states follow the page now.
        if (toolbarFrame_) toolbarFrame_->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
    void BindCommands() {
        CImbrelDoc& d = doc_;
        CImbrelViewModel& m = model_;
        // Page commands only call the document. View commands change the model and repaint this
        // frame themselves.
        Always(kIdFirstPage, [&d] { d.OnPageFirst(); }, [&d] { return d.CanPageFirst(); });
        Always(kIdNextPage, [&d] { d.OnPageNext(); }, [&d] { return d.CanPageNext(); });
        Always(kIdPrevPage, [&d] { d.OnPrevPage(); }, [&d] { return d.CanPrevPage(); });
        Always(kIdLastPage, [&d] { d.OnPageLast(); }, [&d] { return d.CanPageLast(); });
        Always(kIdEnlarge, [this, &m] { m.OnEnlarge(); Repaint(); }, [&m] { return m.CanEnlarge(); });
        Always(kIdReduce, [this, &m] { m.OnReduce(); Repaint(); }, [&m] { return m.CanReduce(); });
        Always(kIdRotate, [this, &m] { m.OnRotate(); Repaint(); }, [&m] { return m.CanRotate(); });
        Always(kIdCrop, [this, &m] { m.OnCrop(); Repaint(); }, [&m] { return m.CanCrop(); });
        Always(kIdAdjust, [this, &d, &m] { OnAdjust(this, d, m, [this] { Repaint(); }); },
               [&m] { return m.CanAdjust(); });
        // Delete passes an empty callback, so nothing further happens here after a delete.
        Always(kIdDelete, [&d] { d.OnDelete([] {}); }, [&d] { return d.CanDelete(); });
        // Scan stays enabled only while readOnlyAfterLoad is false.
        Always(kIdScan, [this, &d] { ScanWithDialog(d, this, false); }, [&d] { return !d.readOnlyAfterLoad; });
        Always(kIdOptions, [this, &d] { OnViewOptions(this, d); }, [] { return true; });
        Always(wxID_ABOUT, [this] { ShowAbout(); }, [] { return true; });
        Always(kIdToolbar, [this] {
            if (toolbarFrame_) toolbarFrame_->Show(!toolbarFrame_->IsShown());
        }, [] { return true; });
        // The view's output commands are ViewOutput's; they are there while a page is shown.
        for (int id : {kIdViewPdf, static_cast<int>(wxID_PRINT), static_cast<int>(wxID_PREVIEW),
                       static_cast<int>(wxID_PRINT_SETUP)})
            Bind(wxEVT_UPDATE_UI, [&m, id](wxUpdateUIEvent& e) {
                // Print setup is always enabled. PDF, print and preview need a non-empty display
                // image.
                e.Enable(id == wxID_PRINT_SETUP || !m.DisplayImage().IsEmpty());
            }, id);
    }

    CImbrelDoc& doc_;
    CImbrelViewModel model_;
    ResizeBar* resizeBar_ = nullptr;
    PageCanvas* canvas_ = nullptr;
    wxFrame* toolbarFrame_ = nullptr;
    std::unique_ptr<ViewOutput> output_;
};

class WxInPlaceUi : public InPlaceUi {
public:
    ~WxInPlaceUi() override {
        // The frames are deleted before wxEntryCleanup shuts down the toolkit they belong to.
        Deactivate();
        if (started_) {
            orvo::com::SetServeWait(nullptr);
            wxEntryCleanup();
        }
    }

    bool Activate(CImbrelDoc& doc, int width, int height, uint32_t* frameWindow, uint32_t* toolbarWindow,
                  std::string* error) override {
        // A repeated Activate returns the stored window ids, and its width and height are ignored
        // then.
        if (!frame_) {
            if (!StartToolkit(error)) return false;
            frame_ = new CInPlaceFrame(doc, wxSize(width, height));
            frame_->CreateControlBars();
            frameWindow_ = EmbeddableWindow(frame_);
            toolbarWindow_ = EmbeddableWindow(frame_->ToolbarFrame());
            // Without X, either id is 0, so both frames are removed again and activation fails.
            if (!frameWindow_ || !toolbarWindow_) {
                Deactivate();
                *error = "In-place activation needs an X display.";
                return false;
            }
            frame_->Show();
            frame_->ToolbarFrame()->Show();
            frame_->Canvas()->SetFocus();
        }
        *frameWindow = frameWindow_;
        *toolbarWindow = toolbarWindow_;
        return true;
    }

    bool Active() const override { return frame_ != nullptr; }

    bool Command(int id) override {
        if (!frame_) return false;
        // Cancel-edit is handled here, since it ends the activation rather than running a frame
        // command.
        if (id == kIdCancelEditServer) {
            WriteTrace("CImbrelView::OnCancelEditSrvr");
            Deactivate();
            return true;
        }
        return frame_->RunCommand(id);
    }

    void Deactivate() override {
        if (!frame_) return;
        WriteTrace("CImbrelDoc::OnDeactivateUI");
        // Gone before the answer reaches the container, which then lets its sockets go.
        delete frame_->ToolbarFrame();
        delete frame_;
        frame_ = nullptr;
        FlushDisplay();
    }

    std::string Menu() override {
        // With no active frame the embedded menu is described, and every item reports disabled.
        const int resource = frame_ ? kMenuInPlace : kMenuEmbedded;
        return DescribeProgramMenu(resource, [this](int id) { return frame_ && frame_->Enabled(id); });
    }

private:
    bool StartToolkit(std::string* error) {
        if (started_) return true;
        // wxEntryStart takes argc by reference, and static storage keeps argc and argv alive for
        // as long as the toolkit runs.
        static int argc = 1;
        static char name[] = "imbrel";
        static char* argv[] = {name, nullptr};
        // wxEntryStart needs an application object, so a plain wxApp is installed first.
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) {
            *error = "In-place activation needs a display, and none could be opened.";
            return false;
        }
        started_ = true;
        wxInitAllImageHandlers();
        orvo::msgbox::InstallWxPresenter();
        orvo::prompt::InstallWxPresenter();
        SupplyAboutForm();
        // The serve wait is cleared again in the destructor, before the toolkit is cleaned up.
        orvo::com::SetServeWait(TurnLoopUntilReadable);
        return true;
    }

    bool started_ = false;
    CInPlaceFrame* frame_ = nullptr;
    uint32_t frameWindow_ = 0;
    uint32_t toolbarWindow_ = 0;
};

}  // namespace

std::unique_ptr<InPlaceUi> MakeWxInPlaceUi() { return std::make_unique<WxInPlaceUi>(); }

}  // namespace imbrel
