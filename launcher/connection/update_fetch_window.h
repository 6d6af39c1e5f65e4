// The order of a batch of fetches: requests start in list order with at most
// `limit` outstanding, replies come back in any order, and finished requests
// are handed out in list order, so whatever follows a reply (running a file,
// queueing an archive, reporting a failure) happens in manifest order.
#pragma once

#include <cstddef>
#include <vector>

class FetchWindow {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    explicit FetchWindow(size_t limit = 16) : limit_(limit == 0 ? 1 : limit) {}

    // A new batch of `count` requests, none started.
    void Reset(size_t count);

    // The next request to start (now counted as outstanding), or kNone when
    // `limit` are outstanding or every request has started.
    size_t NextToStart();

    // The request's reply or failure is in; false when it was not outstanding.
    bool Finish(size_t index);

    // Finished requests not handed out yet whose predecessors all were, in order.
    std::vector<size_t> TakeFinishedInOrder();

    bool AllHandedOut() const { return handedOut_ == state_.size(); }

private:
    enum class State { kWaiting, kOutstanding, kFinished, kHandedOut };
    size_t limit_;
    std::vector<State> state_;
    size_t nextToStart_ = 0;
    size_t handedOut_ = 0;
    size_t outstanding_ = 0;
};
