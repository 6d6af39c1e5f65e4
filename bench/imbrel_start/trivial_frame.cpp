// The peer of the start-up benchmark: the toolkit's least program that shows
// a window, a frame with nothing in it.
#include <wx/app.h>
#include <wx/frame.h>

namespace {

class TrivialApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Trivial", wxDefaultPosition, wxSize(900, 700));
        frame->Show();
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(TrivialApp);
