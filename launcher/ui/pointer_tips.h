// Tooltips that wait for the pointer: a window that opens under a resting
// pointer would otherwise show the tip of whatever control lies there
// before the user has done anything. The tips are given to their controls
// once the pointer first moves in the program.
#pragma once

#include <utility>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/string.h>

class wxWindow;

class PointerTips : private wxEventFilter {
public:
    PointerTips();
    ~PointerTips() override;
    PointerTips(const PointerTips&) = delete;
    PointerTips& operator=(const PointerTips&) = delete;

    // The tip of `window` (which must outlive this): given at once when
    // the pointer has moved, else kept until it does.
    void Set(wxWindow* window, const wxString& text);
    bool Shown() const { return shown_; }

private:
    int FilterEvent(wxEvent& event) override;
    void ShowAll();

    std::vector<std::pair<wxWindow*, wxString>> waiting_;
    bool shown_ = false;
};
