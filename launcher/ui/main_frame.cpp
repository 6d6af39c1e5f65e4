#include "launcher/ui/main_frame.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/startup.h"
#include "launcher/ui/app_icon.h"
#include "launcher/ui/login_panel.h"
#include "platform/ui/wx_text.h"

const char MainFrame::kTitle[] = "Solvane";
const char MainFrame::kSharedTitle[] = "Solvane - Using Shared Configuration";

namespace {
// How long a status text sent as a popup stays over the form.
constexpr int kStatusPopupMs = 3000;
}  // namespace

MainFrame::MainFrame(RunnerOptions& options)
    : wxFrame(nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(460, 370),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      eventTargetId_(kNoEventTarget),
      options_(options) {
    loginPanel_ = new LoginPanel(this, options_);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(loginPanel_, 1, wxEXPAND, 0);
    SetSizer(sizer);

    auto* statusBar = new wxStatusBar(this, wxID_ANY, wxSTB_DEFAULT_STYLE, "statusBar");
    statusBar->SetFieldsCount(2);
    SetStatusBar(statusBar);
    ShowStatus(0, std::string());

    SetIcon(LoadAppIcon());
    if (options_.IsSharedConfig()) SetTitle(kSharedTitle);

    Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
    Bind(wxEVT_MAXIMIZE, &MainFrame::OnMaximize, this);
    InstallBackToLoginSignal(&options_);
    eventTargetId_ = EventTargetHandler::Register(this);
}

MainFrame::~MainFrame() {
    EventTargetHandler::Unregister(eventTargetId_);
    InstallBackToLoginSignal(nullptr);
}

void MainFrame::Raise() {
    Show(true);
    wxFrame::Raise();
}

void MainFrame::OnEvent(Event& event) {
    if (event.kind != EVT_LOG_STATUS) return;
    switch (event.code) {
        case 1:
            ShowStatus(0, event.text);
            break;
        case 2:
            ShowStatus(1, event.text);
            break;
        case 3:
            if (loginPanel_) loginPanel_->ShowPopup(event.text, kStatusPopupMs);
            break;
        default:
            break;
    }
}

void MainFrame::ShowStatus(int field, const std::string& text) {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    bar->SetStatusText(orvo::ui::ToWx(text), field);
    // The right field takes a quarter of the bar only while it has a text:
    // the left one (an error with the address it tried) is then seen whole.
    const int widths[] = {-3, bar->GetStatusText(1).empty() ? 0 : -1};
    bar->SetStatusWidths(2, widths);
}

void MainFrame::OnSize(wxSizeEvent& event) {
    if (IsMaximized()) {
        Maximize(false);
        return;
    }
    event.Skip();
}

void MainFrame::OnMaximize(wxMaximizeEvent&) {
    // The frame has a fixed size; a window manager's maximize is undone.
    CallAfter([this] {
        if (IsMaximized()) Maximize(false);
    });
}
