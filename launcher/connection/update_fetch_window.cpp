/*
 * Tracks each request through waiting, outstanding, finished and handed out. Both nextToStart_ and
 * handedOut_ only move forward, while outstanding_ counts started, unfinished requests against
 * limit_.
 */
#include "launcher/connection/update_fetch_window.h"

void FetchWindow::Reset(size_t count) {
    state_.assign(count, State::kWaiting);
    nextToStart_ = 0;
    handedOut_ = 0;
    outstanding_ = 0;
}

size_t FetchWindow::NextToStart() {
    if (outstanding_ >= limit_ || nextToStart_ >= state_.size()) return kNone;
    state_[nextToStart_] = State::kOutstanding;
    ++outstanding_;
    return nextToStart_++;
}

bool FetchWindow::Finish(size_t index) {
    // A duplicate or unknown index changes nothing.
    if (index >= state_.size() || state_[index] != State::kOutstanding) return false;
    state_[index] = State::kFinished;
    --outstanding_;
    return true;
}

std::vector<size_t> FetchWindow::TakeFinishedInOrder() {
    std::vector<size_t> ready;
    // Stops at the first unfinished request: with states finished, outstanding, finished, only 0
    // is handed out.
    while (handedOut_ < state_.size() && state_[handedOut_] == State::kFinished) {
        state_[handedOut_] = State::kHandedOut;
        ready.push_back(handedOut_++);
    }
    return ready;
}
