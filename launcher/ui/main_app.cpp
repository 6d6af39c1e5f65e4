#include "launcher/ui/main_app.h"

#include <wx/image.h>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/logger.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/self_replace.h"
#include "launcher/app/startup.h"
#include "launcher/ui/main_frame.h"
#include "launcher/connection/pc_requirements_check.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/debug_output.h"
#include "platform/ui/wx_presenter.h"

MainApp::MainApp() : options_(std::make_unique<RunnerOptions>()) {}

// Nothing is joined or saved at exit. The cryptographic library is left to
// clean up after itself: workers may still be running.
MainApp::~MainApp() {
    options_.reset();
    // A worker logging at this moment writes its line whole or not at all.
    Logger::Get().CloseLogFile();
}

bool MainApp::OnInit() {
    // Blowfish lives in the legacy provider: load it before anything encrypts.
    if (!orvo::crypto::LoadDefaultProviders()) orvo::debug::Output("ERROR: could not load the crypto providers\n");
    orvo::msgbox::InstallWxPresenter();
    // The identity line of every host connection carries the FIPS policy.
    InstallFipsModeQuery();

    wxInitAllImageHandlers();
    UpdateRunnerRegistry();
    if (!ParseCommandLine()) return false;
    LogCommandLine(Arguments());
    if (!options_->GetTokenId().empty() && !ApplyLaunchToken()) return false;
    WaitForPreviousProcess(options_->GetWaitPid());
    if (options_->IsReplacing()) {
        FinishReplace();
        return false;
    }
    ApplyPromptRule(*options_);
    RunConnectionFilePass(*options_);
    options_->ApplyServerFlags();
    return CreateMainFrame();
}

std::vector<std::string> MainApp::Arguments() const {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    return args;
}

bool MainApp::ParseCommandLine() {
    if (::ParseCommandLine(Arguments(), *options_, texts_)) return true;
    ExitApplication();
    return false;
}

bool MainApp::ApplyLaunchToken() {
    if (::ApplyLaunchToken(*options_, texts_)) return true;
    ExitApplication();
    return false;
}

void MainApp::FinishReplace() { FinishSelfReplacement(*options_, texts_.application, texts_.supportedApplications); }

bool MainApp::Relaunch(const std::string& fetchedPath, const std::string& manifestHash) {
    const SelfReplaceHandOn handOn =
        HandOnFromOptions(options_.get(), texts_.application, texts_.supportedApplications);
    if (StartFetchedCopy(fetchedPath, manifestHash, handOn) != RelaunchResult::Started) return false;
    ExitApplication();
    return true;
}

bool MainApp::CreateMainFrame() {
    mainFrame_ = new MainFrame(*options_);
    SetTopWindow(mainFrame_);
    Logger::Get().SetStatusTarget(mainFrame_->GetEventTargetId());
    mainFrame_->Centre(wxBOTH);
    mainFrame_->Show(true);
    return true;
}

void ExitApplication() {
    if (wxTheApp) wxTheApp->ExitMainLoop();
}
