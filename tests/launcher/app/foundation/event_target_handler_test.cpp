#include "launcher/app/event_target_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "event_recorder.h"
#include "launcher/app/events.h"

using foundation_test::DeliverPending;
using foundation_test::EnsureToolkit;
using foundation_test::EventRecorder;

namespace {

class EventTargetHandlerTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureToolkit(); }
};

// Ids count from 0 in each run: checked in a fresh process of its own.
TEST(EventTargetHandlerDeathTest, IdsCountFromZeroInEachRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            wxEvtHandler first;
            wxEvtHandler second;
            const bool ok = EventTargetHandler::Register(&first) == 0 && EventTargetHandler::Register(&second) == 1;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EventKinds, AreDistinctAndInOrder) {
    const std::vector<wxEventType> kinds = {
        EVT_CLIENT_EXECUTER_RESPONSE,  EVT_CLIENT_SOCKET_MESSAGE, EVT_CLIENT_SOCKET_CLOSED,
        EVT_CLIENT_SOCKET_CONNECT_FAILED, EVT_BACKGROUND_OPERATIONS, EVT_MANIFEST_FETCHER_RESPONSE,
        EVT_MESSAGE,                   EVT_LOG_STATUS,            EVT_PCRC_RESPONSE,
        EVT_RESOURCE_UPDATER_RESPONSE};
    for (size_t i = 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], kinds[i - 1] + 1) << i;
}

TEST_F(EventTargetHandlerTest, UnregisteredIdsNameNothing) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    EXPECT_EQ(EventTargetHandler::Lookup(id), &target);

    const uint32_t neverIssued = id + 1000;
    EXPECT_EQ(EventTargetHandler::Lookup(neverIssued), nullptr);
    EXPECT_EQ(EventTargetHandler::Lookup(neverIssued), nullptr) << "a look-up adds nothing";
    EXPECT_FALSE(EventTargetHandler::PostCommand(neverIssued, EVT_MESSAGE, 1));
    EXPECT_FALSE(EventTargetHandler::PostCommand(kNoEventTarget, EVT_MESSAGE, 1));

    EventTargetHandler::Unregister(id);
    EventTargetHandler::Unregister(id);  // an unknown id is ignored
    EXPECT_EQ(EventTargetHandler::Lookup(id), nullptr);
    EXPECT_FALSE(EventTargetHandler::PostCommand(id, EVT_MESSAGE, 1));

    const uint32_t again = EventTargetHandler::Register(&target);
    EXPECT_GT(again, id) << "ids are never reused";
    EventTargetHandler::Unregister(again);

    DeliverPending();
    EXPECT_TRUE(target.received.empty());
}

TEST_F(EventTargetHandlerTest, PostDeliversACopyWithAllFields) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    EXPECT_TRUE(EventTargetHandler::PostCommand(id, EVT_CLIENT_SOCKET_CLOSED, 7, wxString::FromUTF8("Résumé"), 42));
    wxCommandEvent plain(EVT_RESOURCE_UPDATER_RESPONSE, -1);
    plain.SetInt(2);
    EXPECT_TRUE(EventTargetHandler::Post(id, plain));
    EXPECT_TRUE(target.received.empty()) << "delivery waits for the GUI thread";

    DeliverPending();
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].kind, EVT_CLIENT_SOCKET_CLOSED);
    EXPECT_EQ(target.received[0].code, 7);
    EXPECT_EQ(target.received[0].text, "Résumé");
    EXPECT_EQ(target.received[0].eventId, 42);
    EXPECT_EQ(target.received[1].kind, EVT_RESOURCE_UPDATER_RESPONSE);
    EXPECT_EQ(target.received[1].code, 2);
    EventTargetHandler::Unregister(id);
}

// Eight threads post to a live target and to one that has gone; each event
// arrives exactly once, each thread's in the order it posted.
TEST_F(EventTargetHandlerTest, EventsFromManyThreadsArriveOnceInOrder) {
    constexpr int kThreads = 8;
    constexpr int kEach = 300;
    EventRecorder live;
    EventRecorder gone;
    const uint32_t liveId = EventTargetHandler::Register(&live);
    const uint32_t goneId = EventTargetHandler::Register(&gone);
    EventTargetHandler::Unregister(goneId);

    std::atomic<int> droppedToGone{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                EXPECT_TRUE(EventTargetHandler::PostCommand(liveId, EVT_MESSAGE, t * 100000 + i));
                if (!EventTargetHandler::PostCommand(goneId, EVT_MESSAGE, i)) ++droppedToGone;
            }
            ++finished;
        });
    }
    // Deliver while they post, as the GUI thread would.
    while (finished.load() < kThreads) {
        DeliverPending();
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    DeliverPending();

    EXPECT_EQ(droppedToGone.load(), kThreads * kEach);
    EXPECT_TRUE(gone.received.empty());
    ASSERT_EQ(live.received.size(), static_cast<size_t>(kThreads * kEach));
    std::map<int, int> nextOf;
    for (const auto& r : live.received) {
        const int thread = r.code / 100000;
        EXPECT_EQ(r.code % 100000, nextOf[thread]++) << "thread " << thread;
    }
    EventTargetHandler::Unregister(liveId);
}

// A target unregisters and is destroyed while threads keep posting to it:
// what was queued before is delivered once, nothing reaches it afterwards,
// and no post touches the destroyed object.
TEST_F(EventTargetHandlerTest, TargetCanGoWhileThreadsPost) {
    constexpr int kThreads = 8;
    auto target = std::make_unique<EventRecorder>();
    const uint32_t id = EventTargetHandler::Register(target.get());

    std::atomic<bool> stop{false};
    std::atomic<bool> unregistered{false};
    std::atomic<int> attempts{0};
    std::atomic<int> accepted{0};
    std::atomic<int> acceptedAfterUnregister{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                const bool wasUnregistered = unregistered.load();
                if (EventTargetHandler::PostCommand(id, EVT_LOG_STATUS, 1, "status")) {
                    ++accepted;
                    if (wasUnregistered) ++acceptedAfterUnregister;
                }
                ++attempts;
            }
        });
    }
    while (accepted.load() < 2000) std::this_thread::yield();
    EventTargetHandler::Unregister(id);
    unregistered.store(true);
    // Once every post fails the queue stops growing and can be drained.
    const int attemptsAtUnregister = attempts.load();
    while (attempts.load() < attemptsAtUnregister + 2000) std::this_thread::yield();
    DeliverPending();
    const size_t delivered = target->received.size();
    target.reset();
    // Keep them posting to the id of the destroyed target for a while.
    const int attemptsAtDestruction = attempts.load();
    while (attempts.load() < attemptsAtDestruction + 2000) std::this_thread::yield();
    stop.store(true);
    for (auto& th : threads) th.join();

    EXPECT_EQ(acceptedAfterUnregister.load(), 0);
    EXPECT_EQ(static_cast<int>(delivered), accepted.load());
}

}  // namespace
