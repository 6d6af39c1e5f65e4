/*
 * Adapts the login road to the wx form. The constructor builds the workers and the road from the
 * panel's model and options, and routes the countdown timer's ticks on the panel to the road.
 * OnWorkerEvent hands each worker result to the matching road handler. The road calls back through
 * the LoginRoadView methods, most of which forward to the panel or its top-level frame.
 * DisableChildren and EnableChildren share the disabled_ list and the saved focus_, so they are
 * meant to come in pairs.
 */
#include "launcher/ui/login_road_view.h"

#include <wx/popupwin.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "launcher/ui/control_ids.h"
#include "launcher/ui/login_panel.h"
#include "launcher/ui/main_app.h"
#include "platform/ui/busy_cursor.h"

// road_ is given workers_, which is declared before it and so is already built.
LoginRoadWxView::LoginRoadWxView(LoginPanel* panel)
    : panel_(panel),
      workers_(panel->GetEventTargetId(), panel->Options()),
      road_(panel->Model(), panel->Options(), *this, workers_) {
    workers_.SetBusyIndicator(orvo::ui::PostBusyCursor);
    panel_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { road_.OnCountdownTick(); }, ID_COUNTDOWN_TIMER);
}

LoginRoadWxView::~LoginRoadWxView() {
    // The timer posts to the panel and its tick handler captures this, so stopping it keeps a late
    // tick from reaching the road.
    if (countdown_) countdown_->Stop();
}

void LoginRoadWxView::OnWorkerEvent(Event& event) {
    switch (event.kind) {
    case EVT_MANIFEST_FETCHER_RESPONSE:
        road_.OnFetcherResponse(event.code, event.text);
        break;
    case EVT_RESOURCE_UPDATER_RESPONSE:
        // A replaced updater's events may still be queued.
        if (workers_.IsCurrentUpdater(event.producer)) road_.OnUpdaterResponse(event.code, event.text);
        break;
    case EVT_PCRC_RESPONSE:
        road_.OnRequirementsResponse(event.code, event.text);
        break;
    case EVT_BACKGROUND_OPERATIONS:
        road_.OnBackgroundOperations(event.code);
        break;
    case EVT_CLIENT_EXECUTER_RESPONSE:
        road_.OnExecuterResponse(event.code, event.text);
        break;
    default:
        break;
    }
}

void LoginRoadWxView::DisableChildren() {
    // Where the user was typing, to put the focus back when the form is
    // usable again (a disabled control loses it).
    wxWindow* focus = wxWindow::FindFocus();
    focus_ = focus && focus->GetParent() == panel_ ? focus : nullptr;
    for (wxWindow* child : panel_->GetChildren()) {
        // The Exit button, top-level windows and popups stay usable. Controls already disabled are
        // not recorded, so EnableChildren does not turn on what the form itself had turned off.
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
    // The timer is created on first use and dropped in StopCountdownTimer, so each countdown gets
    // a fresh one. Start on a running timer restarts it with the new interval.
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
    // This returns false when the running application is not a MainApp.
    auto* app = dynamic_cast<MainApp*>(wxTheApp);
    return app && app->Relaunch(fetchedPath, manifestHash);
}

void LoginRoadWxView::ExitApplication() { ::ExitApplication(); }
