/*
 * Supports the pad control's tests with a fixture, plus helpers that read what the pad module
 * recorded or traced. Start needs to run first. It resets the environment, installs the fixture's
 * `loop` as the container loop and host services, registers the module from the build's library
 * folder and turns tracing on. It then points ORVO_PAD_RECORD at a file under the fresh root and
 * either writes the test's script file or clears the script variable. MakeControl builds a control
 * whose events append their ids to `events`. Calls and Forget share `forgotten_`, so Calls returns
 * only lines recorded after the last Forget. Stop undoes the loop, services and variables.
 */
#include "pad_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "platform/com/object_loader.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace plenvo::test {

namespace {

// Keeps only the dispatch id of each event and ignores the name and arguments; it writes into a
// vector it does not own, so that vector must outlive the sink.
class EventList : public orvo::com::EventSink {
public:
    explicit EventList(std::vector<orvo::com::DispId>* ids) : ids_(ids) {}
    void OnEvent(orvo::com::DispId id, const std::string&, std::vector<orvo::com::Variant>&) override {
        ids_->push_back(id);
    }

private:
    std::vector<orvo::com::DispId>* ids_;
};

}  // namespace

void PadFixture::Start(const std::string& script, bool withScript) {
    const std::string root = orvo::test::ResetTestEnvironment();
    orvo::com::InstallContainerLoop(&loop);
    orvo::com::HostServices services;
    services.loop = &loop;
    orvo::com::SetHostServices(services);
    // ASSERT_EQ in a void function returns from Start on failure, so the record and script
    // variables below are then never set.
    ASSERT_EQ(orvo::com::RegisterServerModule(std::string(ORVO_LIB_DIR) + "/padcontrol.so"), orvo::com::kOk);
    // Tracing on: the lines stay in the control's text.
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "LogFile", "on");
    record_ = root + "/pad-record.txt";
    setenv("ORVO_PAD_RECORD", record_.c_str(), 1);
    if (withScript) {
        const std::string path = root + "/pad-script.txt";
        orvo::test::WriteFile(path, script);
        setenv("ORVO_PAD_SCRIPT", path.c_str(), 1);
    } else {
        // The environment lasts for the whole process, so clearing it keeps a script from an
        // earlier Start from being picked up.
        unsetenv("ORVO_PAD_SCRIPT");
    }
}

void PadFixture::Stop() {
    // Undoes Start in reverse order; the registry setting and the module registration stay as they
    // are.
    orvo::com::SetHostServices(orvo::com::HostServices{});
    orvo::com::InstallContainerLoop(nullptr);
    unsetenv("ORVO_PAD_SCRIPT");
    unsetenv("ORVO_PAD_RECORD");
}

std::shared_ptr<PlenvoCtrl> PadFixture::MakeControl() {
    auto control = std::make_shared<PlenvoCtrl>();
    uint32_t cookie = 0;
    control->Events().Advise(std::make_shared<EventList>(&events), &cookie);
    return control;
}

void PadFixture::SetModelSetting(const std::string& value) {
    orvo::reg::SetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "WexmoorModel", value);
}

std::string PadFixture::DriverIni() { return orvo::paths::MapWindowsPath("c:\\WINDOWS\\Quillet.ini"); }

void PadFixture::WriteDriverIni(const std::string& model) {
    // The folder is everything before the last '/' of the mapped path, made before the file is
    // written into it.
    orvo::files::MakeFolders(DriverIni().substr(0, DriverIni().rfind('/')), 0755);
    // Writes a Tablet section with CRLF line ends holding the one model key.
    orvo::test::WriteFile(DriverIni(), "[Tablet]\r\nTabletModel=" + model + "\r\n");
}

std::vector<std::string> PadFixture::Calls() const {
    std::vector<std::string> lines;
    // When nothing has been recorded yet, there is no file and the list is empty.
    if (!orvo::test::FileExists(record_)) return lines;
    std::istringstream in(orvo::test::ReadFile(record_));
    size_t index = 0;
    for (std::string line; std::getline(in, line); ++index) {
        if (index >= forgotten_) lines.push_back(line);
    }
    return lines;
}

void PadFixture::Forget() {
    // Reset first, so if the file is missing every line recorded later counts as new.
    forgotten_ = 0;
    if (!orvo::test::FileExists(record_)) return;
    std::istringstream in(orvo::test::ReadFile(record_));
    for (std::string line; std::getline(in, line);) ++forgotten_;
}

std::vector<std::string> PadFixture::TraceLines(const PlenvoCtrl& control) {
    std::vector<std::string> lines;
    std::istringstream in(control.Trace().Text());
    for (std::string line; std::getline(in, line);) {
        // Drops the CR of a CRLF line end so that comparisons see the bare text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Cuts at the first " - ", so "12:00:01 - Init done" gives "Init done"; a line without it
        // is kept whole.
        const auto cut = line.find(" - ");
        lines.push_back(cut == std::string::npos ? line : line.substr(cut + 3));
    }
    return lines;
}

bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted, std::string* missing) {
    size_t at = 0;
    for (const std::string& want : wanted) {
        while (at < lines.size() && lines[at].rfind(want, 0) != 0) ++at;
        if (at == lines.size()) {
            *missing = want;
            return false;
        }
        // Moves past the matched line so one line cannot satisfy two wanted entries; lines
        // {"a1","b","a2"} against wanted {"a","a"} match indexes 0 and 2.
        ++at;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets a trailing newline, so an empty list gives an empty string.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace plenvo::test
