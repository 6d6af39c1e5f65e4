/*
 * Chooses where the control's timers run, and provides the toolkit-backed kind. WxTimers keeps one
 * wxTimer per id plus a separate map of callbacks. Each tick looks up its callback by id, so
 * replacing or erasing a callback takes effect without binding again.
 */
#include "controls/signing/ui/container_timers.h"

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <map>
#include <memory>

#include "controls/signing/logic/loop_timers.h"

namespace nimbrex {

namespace {

class WxTimers : public ControlTimers {
public:
    bool SetTimer(int id, int intervalMs, std::function<void()> tick) override {
        // The first SetTimer for an id creates and binds its timer. Later calls reuse that timer,
        // replace its callback and restart it with the new interval.
        std::unique_ptr<wxTimer>& timer = timers_[id];
        if (!timer) {
            timer = std::make_unique<wxTimer>();
            timer->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) {
                const auto found = ticks_.find(id);
                if (found == ticks_.end()) return;
                const std::function<void()> tick = found->second;  // a tick may kill or reset its timer
                tick();
            });
        }
        ticks_[id] = std::move(tick);
        return timer->Start(intervalMs);
    }
    bool KillTimer(int id, int* errorCode) override {
        const auto found = timers_.find(id);
        // An unknown id returns false; a known but stopped timer returns true. Both cases set
        // *errorCode to 0 and leave the callback in place.
        if (found == timers_.end() || !found->second->IsRunning()) {
            *errorCode = 0;
            return found != timers_.end();
        }
        found->second->Stop();
        ticks_.erase(id);
        return true;
    }
    void Wait(int milliseconds) override { wxMilliSleep(static_cast<unsigned long>(milliseconds)); }

private:
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    std::map<int, std::function<void()>> ticks_;
};

}  // namespace

std::unique_ptr<ControlTimers> MakeContainerTimers() {
    // Checked in order: the container's installed loop, then a running toolkit application, then
    // NoTimers.
    if (orvo::com::EventLoop* loop = orvo::com::InstalledContainerLoop()) return std::make_unique<LoopTimers>(loop);
    if (wxTheApp) return std::make_unique<WxTimers>();
    return std::make_unique<NoTimers>();
}

}  // namespace nimbrex
