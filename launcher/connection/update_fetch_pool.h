// The connections of an update's fetches: one file connection per file, at
// most `limit` open at once, started in list order. A connection that cannot
// be made is opened again after a delay, until the host has failed
// kMaxFailedConnects times in a row for that file. Replies and endings go to
// the owner, which says when it is done with a fetch; finished fetches come
// back to it in list order (FetchWindow), so whatever follows a reply
// happens in manifest order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/events.h"
#include "launcher/connection/update_fetch_window.h"

class Message;

// Where every fetch connection goes and whom it logs in as, and the session
// string each request carries.
struct FetchLogin {
    std::string host;
    std::string user;
    std::string password;
    std::string portText;
    std::string session;
};

class FetchPool : private EventTarget {
public:
    // What the pool tells its owner, on the delivering thread. The owner may
    // call Finish or Start from any of these.
    class Owner {
    public:
        // A connection for fetch `index` of `count` is about to open: where its
        // payload is written as it arrives ("" keeps it in memory).
        virtual std::string OnOpening(size_t index, size_t count) = 0;
        virtual void OnReply(size_t index, const Message& message) = 0;
        // Its connection ended after it was made (`reason` as ClientSocket gives it).
        virtual void OnClosed(size_t index, int reason) = 0;
        // No connection could be made; `lastTry` when the pool gives up on the
        // host for this file. True: open it again after the delay (never
        // after the last try: the owner finishes the fetch).
        virtual bool OnConnectFailed(size_t index, bool lastTry) = 0;
        // The delay is over: true to open it again now.
        virtual bool OnRetryDue(size_t index) = 0;
        // Finished fetches whose predecessors were all handed out, in list order.
        virtual void HandOut(const std::vector<size_t>& indexes) = 0;

    protected:
        ~Owner() = default;
    };

    // About half a minute of a host that does not answer at the default delay.
    static constexpr int kMaxFailedConnects = 30;
    // Replies other than a file's (refusals, "not found", ignored codes)
    // are held in memory up to this size; a file goes to disk as it comes.
    static constexpr int32_t kMaxHeldPayload = 64 * 1024;

    FetchPool(Owner* owner, size_t limit);
    ~FetchPool();

    FetchPool(const FetchPool&) = delete;
    FetchPool& operator=(const FetchPool&) = delete;

    void SetLogin(FetchLogin login) { login_ = std::move(login); }

    // A new batch fetching these files; the connections of the last batch
    // end unheard.
    void Start(std::vector<std::string> names);
    // The owner is done with fetch `index`: finished fetches are handed out
    // and its place goes to the next one.
    void Finish(size_t index);
    bool AllHandedOut() const { return window_.AllHandedOut(); }
    // Tells the results of an earlier batch apart.
    uint64_t Batch() const { return batch_; }
    // Frees the event targets of connections nobody hears any more; only
    // where none of their events is being handled.
    void FreeRetired();

    int GetOpenedCount() const { return opened_; }
    int GetMostOpenAtOnce() const { return mostOpen_; }
    void SetLimit(size_t count) { limit_ = count == 0 ? 1 : count; }
    void SetReconnectDelayMs(int milliseconds) { reconnectDelayMs_ = milliseconds; }

private:
    class Target;

    struct Fetch {
        std::string name;
        bool retrying = false;
        int failedConnects = 0;  // in a row
    };

    // Its reconnect delays end as queued calls; it receives no event.
    void OnEvent(Event&) override {}
    void StartMore();
    void Open(size_t index);
    void OnTargetMessage(Target* target, Event& event);
    void OnTargetConnectFailed(Target* target);
    void OnTargetClosed(Target* target, int reason);
    void OnRetryDue(size_t index, uint64_t batch);

    Owner* owner_;
    uint32_t id_;
    size_t limit_;
    int reconnectDelayMs_ = 1000;
    FetchLogin login_;
    std::vector<Fetch> fetches_;
    FetchWindow window_;
    // One event target per connection, so every event names its fetch. A
    // target is retired once its connection no longer matters and freed
    // outside any of its own handlers.
    std::vector<std::unique_ptr<Target>> targets_;
    uint64_t batch_ = 0;
    int opened_ = 0;
    int openNow_ = 0;
    int mostOpen_ = 0;
};
