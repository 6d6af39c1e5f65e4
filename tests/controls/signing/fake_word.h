// An in-process word processor for the edit engine's tests: it answers the
// dispatch ids the control uses, journals every call with its argument
// count, and plays what a scenario asks (take the document with a write
// lock, raise on Run, die).
#pragma once

#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/signing/logic/edit_engine.h"
#include "platform/winapi/file_lock.h"

namespace nimbrex::test {

struct FakeWordState {
    std::string versionText = "11.0";
    std::string folder;        // ChangeFileOpenDirectory's folder
    bool takeDocument = true;  // hold the opened document with a write lock
    bool raiseOnRun = false;
    bool raiseOnOpen = false;
    bool dead = false;
    int heldFd = -1;
    int creates = 0;
    std::vector<std::string> journal;

    // The user closes the document: the macro writes the results file's
    // first line and the word processor lets the document go.
    void Release() {
        if (heldFd >= 0) ::close(heldFd);
        heldFd = -1;
    }
};

class FakeWord : public orvo::com::DispatchObject {
public:
    explicit FakeWord(std::shared_ptr<FakeWordState> state) : state_(std::move(state)) {}

    orvo::com::HResult Invoke(orvo::com::DispId id, unsigned kind, std::vector<orvo::com::Variant>& args,
                              orvo::com::Variant* result, orvo::com::ExceptionInfo* error) override {
        using orvo::com::Variant;
        state_->journal.push_back(std::to_string(id) + "/" + std::to_string(kind) + "/" + std::to_string(args.size()));
        auto raise = [&](const char* text) {
            error->code = 0x800A1000;
            error->source = "Word";
            error->description = text;
            return orvo::com::kException;
        };
        if (state_->dead) return raise("The server has gone away.");
        switch (id) {
            case 24:
                *result = Variant::BStr(state_->versionText);
                break;
            case 6:
            case 3:
                *result = Variant::Dispatch(shared_from_this());
                break;
            case 357:
                state_->folder = args.at(0).bstr();
                break;
            case 12:
            case 15:
            case 18:
            case 19:
                if (state_->raiseOnOpen) return raise("Open failed.");
                if (state_->takeDocument) {
                    state_->Release();
                    const std::string name = args.at(0).Dereferenced().bstr();
                    state_->heldFd = orvo::files::OpenWithWriteLock(state_->folder + "/" + name);
                }
                state_->journal.back() += " readonly=" + std::to_string(args.at(2).Dereferenced().i2());
                break;
            case 358:
            case 445:
                state_->journal.back() += " " + args.at(0).bstr();
                if (state_->raiseOnRun) return raise("Macro failed.");
                break;
            case 1105:
                state_->Release();
                break;
            default:
                break;
        }
        return orvo::com::kOk;
    }

private:
    std::shared_ptr<FakeWordState> state_;
};

// Timers the test advances by hand; waits are only counted.
class ManualTimers : public ControlTimers {
public:
    bool SetTimer(int id, int intervalMs, std::function<void()> tick) override {
        timers[id] = {intervalMs, std::move(tick)};
        return true;
    }
    bool KillTimer(int id, int* errorCode) override {
        *errorCode = 0;
        timers.erase(id);
        return true;
    }
    void Wait(int milliseconds) override { waited += milliseconds; }

    // One tick of timer `id`; false when it is not set.
    bool Tick(int id = kEditTimerId) {
        auto found = timers.find(id);
        if (found == timers.end()) return false;
        auto tick = found->second.second;
        tick();
        return true;
    }

    std::map<int, std::pair<int, std::function<void()>>> timers;
    int waited = 0;
};

}  // namespace nimbrex::test
