// What the login road's tests share: a recording view, recording workers, a
// form model on a connection file of the test's own, and file helpers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/app/connection.h"
#include "launcher/app/login_form_model.h"
#include "launcher/app/runner_options.h"
#include "launcher/road/login_road.h"
#include "launcher/road/road_workers.h"

using Fields = std::map<std::string, std::string>;

// The window side as the road sees it.
class RecordingRoadView : public LoginRoadView {
public:
    void DisableChildren() override {
        ++disables;
        childrenDisabled = true;
    }
    void EnableChildren() override { childrenDisabled = false; }
    void ShowState() override {}
    void FitFrame() override { ++fits; }
    void ShowPopup(const std::string& text, int lifetimeMs) override {
        popups.push_back(text);
        lifetimes.push_back(lifetimeMs);
        popupText = text;
        popupOpen = true;
    }
    void SetPopupText(const std::string& text) override {
        if (popupOpen) popupText = text;
    }
    void StartCountdownTimer(int intervalMs) override { timerMs = intervalMs; }
    void StopCountdownTimer() override { timerMs = 0; }
    void HideWindow() override { hidden = true; }
    void ShowWindow() override {
        hidden = false;
        ++shown;
    }
    bool Relaunch(const std::string& path, const std::string& hash) override {
        relaunches.push_back(path + " " + hash);
        return relaunchStarts;
    }
    void ExitApplication() override { ++exits; }

    std::string LastPopup() const { return popups.empty() ? std::string() : popups.back(); }

    bool childrenDisabled = false;
    int disables = 0;
    int fits = 0;
    std::vector<std::string> popups;
    std::vector<int> lifetimes;
    std::string popupText;
    bool popupOpen = false;
    int timerMs = 0;
    bool hidden = false;
    int shown = 0;
    bool relaunchStarts = true;
    std::vector<std::string> relaunches;
    int exits = 0;
};

// The workers as the road drives them; answers are set by the test.
class RecordingWorkers : public RoadWorkers {
public:
    void Fetch(const Connection& login, bool newPassword, const std::string& label) override {
        calls.push_back("Fetch");
        this->login = login;
        this->newPassword = newPassword;
        this->label = label;
    }
    void DeleteFetcher() override { calls.push_back("DeleteFetcher"); }
    void StartUpdate(Manifest* manifest, const std::string& hostSession, const Connection& update) override {
        calls.push_back("StartUpdate");
        this->manifest = manifest;
        this->hostSession = hostSession;
        this->update = update;
    }
    void ContinueUpdate(bool skipSelfUpdate) override {
        calls.push_back(skipSelfUpdate ? "ContinueUpdate(skip)" : "ContinueUpdate");
    }
    bool CheckRequirements() override {
        calls.push_back("CheckRequirements");
        return requirementsPass;
    }
    bool IsCacheVersionCurrent(const std::string& name, const std::string& version) override {
        calls.push_back("IsCacheVersionCurrent " + name + " " + version);
        return cacheCurrent;
    }
    bool MoveExpiredCache(const std::string& name, const std::string& version) override {
        calls.push_back("MoveExpiredCache " + name + " " + version);
        return moveSucceeds;
    }
    void StartBackgroundOperations() override { calls.push_back("StartBackgroundOperations"); }
    void DeleteDataDirectoryManager() override { calls.push_back("DeleteDataDirectoryManager"); }
    bool ExecuteClient(const Connection& connection, bool localHost, bool startupMode) override {
        calls.push_back(std::string("ExecuteClient") + (localHost ? " local" : "") + (startupMode ? " startup" : ""));
        client = connection;
        return executeSucceeds;
    }
    bool IsCurrentUpdater(const void*) const override { return true; }

    bool Called(const std::string& call) const;

    std::vector<std::string> calls;
    Connection login;
    bool newPassword = false;
    std::string label;
    Manifest* manifest = nullptr;
    std::string hostSession;
    Connection update;
    Connection client;
    bool requirementsPass = true;
    bool cacheCurrent = true;
    bool moveSucceeds = true;
    bool executeSucceeds = true;
};

// The form's own view: the model asks it for the start-up countdown.
class ModelView : public LoginFormView {
public:
    void StartCountdown() override {
        if (road) road->StartCountdown();
    }
    LoginRoad* road = nullptr;
};

// A fresh environment, a connection file and a form model with a road over
// the given view and workers.
class RoadFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Writes the connection file: one profile per row, the first the default.
    void WriteSessions(const std::vector<Fields>& sessions);
    // Opens the form (it selects the default session) and its road.
    void Open(LoginRoadView& view, RoadWorkers& workers);

    const LoginFormState& S() const { return model->State(); }
    std::vector<std::string> LogLines() const;
    std::vector<std::string> MessageBoxes() const;
    std::string DebugOutput() const;
    Fields SavedSession(const std::string& title) const;

    std::string launcher;  // the program's folder: its bin holds the caches
    std::string logPath;
    std::string boxesPath;
    std::string debugPath;
    std::unique_ptr<RunnerOptions> options;
    ModelView modelView;
    std::unique_ptr<LoginFormModel> model;
    std::unique_ptr<LoginRoad> road;
};

// Lines of a file.
std::vector<std::string> ReadLines(const std::string& path);
bool Contains(const std::vector<std::string>& lines, const std::string& part);
