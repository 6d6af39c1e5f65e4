// CImbrelApp's toolkit half: the wx application that runs the start-up
// steps of scanner/core with its windows as hooks.
#pragma once

#include <wx/app.h>

namespace imbrel {

class ImbrelWxApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

private:
    bool ended_ = false;   // start-up ended the run: no message loop
    bool exited_ = false;
};

}  // namespace imbrel
