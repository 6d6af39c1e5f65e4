// kelvor's application object: prepares the run on the GUI thread (OnInit,
// one call per step) and owns the run's options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "launcher/app/command_line.h"

class MainFrame;
class RunnerOptions;

class MainApp : public wxApp {
public:
    MainApp();
    ~MainApp() override;

    bool OnInit() override;

    bool ParseCommandLine();
    bool ApplyLaunchToken();
    bool CreateMainFrame();
    // The fetched copy's side of a self-update; the program then ends.
    void FinishReplace();
    // Starts the fetched copy of kelvor (when its digest matches the
    // manifest's) and leaves the event loop. False when nothing was started.
    bool Relaunch(const std::string& fetchedPath, const std::string& manifestHash);

private:
    std::vector<std::string> Arguments() const;

    HandOverTexts texts_;
    MainFrame* mainFrame_ = nullptr;
    std::unique_ptr<RunnerOptions> options_;
};

wxDECLARE_APP(MainApp);

// Asks the application to leave its event loop (the Exit button, the end of
// the client).
void ExitApplication();
