/*
 * Runs a batch of file fetches, one ClientSocket connection per file, while FetchWindow decides
 * which index opens next and the order in which finished fetches go back to the owner. Each
 * connection has its own Target, registered with EventTargetHandler, so every socket event carries
 * its fetch index. A target is retired when its connection stops mattering and is freed later by
 * FreeRetired. Each Start bumps batch_, so a delayed retry left over from an earlier batch is
 * ignored.
 */
#include "launcher/connection/update_fetch_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/exit_watch.h"
#include "launcher/connection/message.h"

namespace {

const std::vector<int32_t> kAwaitedCodes = {msgcode::kFetched, msgcode::kNotFound, msgcode::kRefused58,
                                            msgcode::kRefused57, msgcode::kRefused52};

}  // namespace

// The event target of one fetch connection: forwards its three events to
// the pool together with which fetch they belong to.
class FetchPool::Target : public EventTarget {
public:
    // Registration happens in the constructor, so the id exists before the connection that reports
    // to it is opened.
    Target(FetchPool* pool, size_t index) : pool_(pool), index_(index) { id_ = EventTargetHandler::Register(this); }
    ~Target() { Retire(); }

    void OnEvent(Event& event) override {
        switch (event.kind) {
        case EVT_CLIENT_SOCKET_MESSAGE:
            pool_->OnTargetMessage(this, event);
            break;
        case EVT_CLIENT_SOCKET_CONNECT_FAILED:
            pool_->OnTargetConnectFailed(this);
            break;
        case EVT_CLIENT_SOCKET_CLOSED:
            pool_->OnTargetClosed(this, event.code);
            break;
        default:
            break;
        }
    }

    // Its connection's later events are dropped.
    void Retire() {
        // The guard keeps Unregister to one call, even though the destructor calls Retire again
        // after a handler already has.
        if (registered_) EventTargetHandler::Unregister(id_);
        registered_ = false;
    }
    bool IsRetired() const { return !registered_; }
    uint32_t GetId() const { return id_; }
    size_t GetIndex() const { return index_; }

private:
    FetchPool* pool_;
    size_t index_;
    uint32_t id_ = 0;
    bool registered_ = true;
};

FetchPool::FetchPool(Owner* owner, size_t limit)
    : owner_(owner), id_(EventTargetHandler::Register(this)), limit_(limit == 0 ? 1 : limit) {}

FetchPool::~FetchPool() {
    EventTargetHandler::Unregister(id_);
    targets_.clear();
}

void FetchPool::FreeRetired() {
    targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const auto& t) { return t->IsRetired(); }),
                   targets_.end());
}

void FetchPool::Start(std::vector<std::string> names) {
    // Old targets are only retired, not freed, because the owner may call Start from inside one of
    // their handlers.
    for (auto& target : targets_) target->Retire();
    // Retired connections no longer report, so their count cannot fall on its own and is reset
    // here.
    openNow_ = 0;
    ++batch_;
    fetches_.assign(names.size(), Fetch());
    for (size_t i = 0; i < names.size(); ++i) fetches_[i].name = std::move(names[i]);
    // The window is rebuilt so that a limit changed by SetLimit applies to this batch.
    window_ = FetchWindow(limit_);
    window_.Reset(fetches_.size());
    StartMore();
}

void FetchPool::StartMore() {
    for (size_t index = window_.NextToStart(); index != FetchWindow::kNone; index = window_.NextToStart()) {
        Open(index);
    }
}

void FetchPool::Finish(size_t index) {
    // With index 0 still open and 1 finished, nothing is handed out; when 0 finishes, both go out
    // as [0, 1].
    window_.Finish(index);
    owner_->HandOut(window_.TakeFinishedInOrder());
    StartMore();
}

void FetchPool::Open(size_t index) {
    const std::string beside = owner_->OnOpening(index, fetches_.size());
    const std::string& name = fetches_[index].name;
    ConnectionLimits limits = ConnectionLimits::Defaults();
    limits.frames.maxPayloadBytes = kMaxHeldPayload;
    limits.frames.streamBeside = beside;
    // The stream code is set only when the owner gave a path; otherwise replies stay in memory up
    // to kMaxHeldPayload.
    if (!beside.empty()) limits.frames.streamCode = msgcode::kFetched;
    Message message(0, msgcode::kFetch, std::string(), std::string(), name);
    message.SetSessionString(login_.session);
    // The target is created before the connection opens, so its first event already has a
    // receiver.
    targets_.push_back(std::make_unique<Target>(this, index));
    const uint32_t target = targets_.back()->GetId();
    ++opened_;
    mostOpen_ = std::max(mostOpen_, ++openNow_);
    // The connection is its threads' own; its events name the target.
    ClientSocket::Open(target, login_.user, login_.password, login_.host, login_.portText, message, name, {},
                       kAwaitedCodes, limits);
}

void FetchPool::OnTargetMessage(Target* target, Event& event) {
    const std::unique_ptr<Message> message = event.TakePayload<Message>();
    // Replies that arrive for a retired target are dropped.
    if (message && !target->IsRetired()) owner_->OnReply(target->GetIndex(), *message);
}

void FetchPool::OnTargetConnectFailed(Target* target) {
    const size_t index = target->GetIndex();
    target->Retire();  // its closed event follows and is of no interest
    --openNow_;
    // The lastTry flag is set on the 30th failed connect for this fetch.
    const bool lastTry = ++fetches_[index].failedConnects >= kMaxFailedConnects;
    if (!owner_->OnConnectFailed(index, lastTry) || lastTry) return;
    // Opened again, keeping its place in the pool, but not in a tight loop
    // against a host that is down.
    fetches_[index].retrying = true;
    const uint32_t id = id_;
    const int delay = reconnectDelayMs_;
    const uint64_t batch = batch_;
    // Capturing the batch lets OnRetryDue drop a retry that falls due after a new Start.
    auto due = [this, index, batch] { OnRetryDue(index, batch); };
    // With no delay, the retry is queued at once and no waiting thread is made.
    if (delay <= 0) {
        EventTargetHandler::PostCall(id, due);
        return;
    }
    // The waiting thread holds plain values only; the call runs only while
    // the pool is registered, so `this` is alive then.
    WatchProcessExit();
    std::thread([id, delay, due]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        if (!ProcessExiting()) EventTargetHandler::PostCall(id, due);
    }).detach();
}

void FetchPool::OnRetryDue(size_t index, uint64_t batch) {
    // The retrying flag ensures that each scheduled retry opens at most once.
    if (batch != batch_ || index >= fetches_.size() || !fetches_[index].retrying) return;
    fetches_[index].retrying = false;
    // Reopening bypasses the window; the fetch is still outstanding there, so it keeps its slot.
    if (owner_->OnRetryDue(index)) Open(index);
}

void FetchPool::OnTargetClosed(Target* target, int reason) {
    const size_t index = target->GetIndex();
    target->Retire();
    // This is reached once per connection that was made; a failed connect already decremented the
    // count and retired its target, so its closed event never gets here.
    --openNow_;
    owner_->OnClosed(index, reason);
}
