#include "launcher/ui/login_road_view.h"

#include <wx/popupwin.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "launcher/app/events.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/ui/control_ids.h"
#include "launcher/ui/login_panel.h"
#include "launcher/ui/main_app.h"

namespace {

std::string Text(const wxCommandEvent& event) { return event.GetString().utf8_string(); }

}  // namespace

LoginRoadWxView::LoginRoadWxView(LoginPanel* panel)
    : panel_(panel),
      workers_(panel->GetEventTargetId(), panel->Options()),
      road_(panel->Model(), panel->Options(), *this, workers_) {
    BindWorkerEvents();
}

LoginRoadWxView::~LoginRoadWxView() {
    if (countdown_) countdown_->Stop();
}

void LoginRoadWxView::BindWorkerEvents() {
    panel_->Bind(EVT_MANIFEST_FETCHER_RESPONSE,
                 [this](wxCommandEvent& e) { road_.OnFetcherResponse(e.GetInt(), ManifestFetcher::TakeReportText(e)); });
    panel_->Bind(EVT_RESOURCE_UPDATER_RESPONSE, [this](wxCommandEvent& e) {
        // A replaced updater's events may still be queued.
        if (workers_.IsCurrentUpdater(e.GetEventObject())) road_.OnUpdaterResponse(e.GetInt(), Text(e));
    });
    panel_->Bind(EVT_PCRC_RESPONSE, [this](wxCommandEvent& e) { road_.OnRequirementsResponse(e.GetInt(), Text(e)); });
    panel_->Bind(EVT_BACKGROUND_OPERATIONS, [this](wxCommandEvent& e) { road_.OnBackgroundOperations(e.GetInt()); });
    panel_->Bind(EVT_CLIENT_EXECUTER_RESPONSE,
                 [this](wxCommandEvent& e) { road_.OnExecuterResponse(e.GetInt(), Text(e)); });
    panel_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { road_.OnCountdownTick(); }, ID_COUNTDOWN_TIMER);
}

void LoginRoadWxView::DisableChildren() {
    // Where the user was typing, to put the focus back when the form is
    // usable again (a disabled control loses it).
    wxWindow* focus = wxWindow::FindFocus();
    focus_ = focus && focus->GetParent() == panel_ ? focus : nullptr;
    for (wxWindow* child : panel_->GetChildren()) {
        if (child->GetId() == ID_EXIT || child->IsTopLevel() || dynamic_cast<wxPopupWindow*>(child)) continue;
        if (!child->IsEnabled()) continue;
        child->Disable();
        disabled_.push_back(child);
    }
}

void LoginRoadWxView::EnableChildren() {
    for (wxWindow* child : disabled_) child->Enable();
    disabled_.clear();
    if (focus_ && focus_->IsEnabled() && focus_->IsShownOnScreen()) focus_->SetFocus();
    focus_ = nullptr;
}

void LoginRoadWxView::KeepChildrenDisabled() {
    for (wxWindow* child : disabled_) {
        if (child->IsEnabled()) child->Disable();
    }
}

void LoginRoadWxView::ShowState() { panel_->ShowState(); }

void LoginRoadWxView::FitFrame() { panel_->FitFrame(); }

void LoginRoadWxView::ShowPopup(const std::string& text, int lifetimeMs) { panel_->ShowPopup(text, lifetimeMs); }

void LoginRoadWxView::SetPopupText(const std::string& text) { panel_->SetPopupText(text); }

void LoginRoadWxView::StartCountdownTimer(int intervalMs) {
    if (!countdown_) countdown_ = std::make_unique<wxTimer>(panel_, ID_COUNTDOWN_TIMER);
    countdown_->Start(intervalMs);
}

void LoginRoadWxView::StopCountdownTimer() {
    if (countdown_) countdown_->Stop();
    countdown_.reset();
}

void LoginRoadWxView::HideWindow() {
    if (wxWindow* frame = wxGetTopLevelParent(panel_)) frame->Hide();
}

void LoginRoadWxView::ShowWindow() {
    if (wxWindow* frame = wxGetTopLevelParent(panel_)) {
        frame->Show(true);
        frame->Raise();
    }
}

bool LoginRoadWxView::Relaunch(const std::string& fetchedPath, const std::string& manifestHash) {
    auto* app = dynamic_cast<MainApp*>(wxTheApp);
    return app && app->Relaunch(fetchedPath, manifestHash);
}

void LoginRoadWxView::ExitApplication() { ::ExitApplication(); }
