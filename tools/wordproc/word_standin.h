// The stand-in word processor behind "Word.Application": the application
// object, its Documents collection and the active document, answering the
// dispatch ids the signing control calls on the interface generation its
// version text names. Each call's kind, argument count and argument types
// are checked against that generation; a call that does not fit is refused
// (DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH) and
// journaled as refused.
#pragma once

#include <memory>
#include <string>

#include "platform/com/dispatch.h"

namespace wordproc {

struct Settings {
    std::string version = "11.0";  // what Version answers
    std::string scenarioFile;      // see scenario.h; empty: no scenario
    std::string journalFile;       // every call and every user step; empty: none
};

// HKEY_CURRENT_USER\Software\Orvo\WordProcessor: "Version", "Scenario",
// "Journal"; "Opened" counts the documents opened so far, so a restarted
// stand-in goes on with the next scenario line.
extern const char kSettingsKey[];
Settings ReadSettings();

// The interface generation a version text names: 8, 9, 10, 11 (for 11 and
// later), 0 for any other.
int GenerationOf(const std::string& versionText);

// The connection to the container: standard input and output.
constexpr int kServedFd = 0;

std::shared_ptr<orvo::com::DispatchObject> MakeApplication(const Settings& settings);

// True once a scenario's "die" has begun: the serving has stopped and the
// process is about to end; nothing else may end it first.
bool Dying();

}  // namespace wordproc
