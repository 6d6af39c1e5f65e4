// The pad stand-in for the form image control's tests: registered from the
// build, scripted per test, its calls recorded, its events timed on a
// manual container clock that the test advances.
#pragma once

#include <string>
#include <vector>

#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/logic/signature_engine.h"
#include "platform/com/container_loop.h"
#include "plenvo_test_support.h"

namespace plenvo::test {

class PadFixture {
public:
    // Fresh environment, the stand-in registered, the script written.
    void Start(const std::string& script, bool withScript = true);
    void Stop();

    std::shared_ptr<PlenvoCtrl> MakeControl();
    // Sets the "WexmoorModel" setting the control reads at Init.
    static void SetModelSetting(const std::string& value);
    static void WriteDriverIni(const std::string& model);
    static std::string DriverIni();

    // Recorded pad calls since the last Forget, and trace messages (dates cut).
    std::vector<std::string> Calls() const;
    void Forget();
    static std::vector<std::string> TraceLines(const PlenvoCtrl& control);

    orvo::com::EventLoop loop{true};
    QuestionRecorder host;
    std::vector<orvo::com::DispId> events;

private:
    std::string record_;
    size_t forgotten_ = 0;
};

// True when `wanted` appear in `lines` in this order (each a prefix of a
// line); the first one missing in *missing.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted, std::string* missing);

std::string Joined(const std::vector<std::string>& lines);

}  // namespace plenvo::test
