#include "launcher/app/event_target_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "event_recorder.h"
#include "launcher/app/event_timer.h"
#include "launcher/app/events.h"

using foundation_test::DeliverPending;
using foundation_test::EventRecorder;

namespace {

class EventTargetHandlerTest : public ::testing::Test {
protected:
    void TearDown() override {
        EventTargetHandler::SetWakeUp(nullptr);
        DeliverPending();
    }
};

// Ids count from 0 in each run: checked in a fresh process of its own.
TEST(EventTargetHandlerDeathTest, IdsCountFromZeroInEachRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EventRecorder first;
            EventRecorder second;
            const bool ok = EventTargetHandler::Register(&first) == 0 && EventTargetHandler::Register(&second) == 1;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EventKinds, AreDistinctAndInOrder) {
    const std::vector<EventKind> kinds = {
        EVT_CLIENT_EXECUTER_RESPONSE,  EVT_CLIENT_SOCKET_MESSAGE, EVT_CLIENT_SOCKET_CLOSED,
        EVT_CLIENT_SOCKET_CONNECT_FAILED, EVT_BACKGROUND_OPERATIONS, EVT_MANIFEST_FETCHER_RESPONSE,
        EVT_MESSAGE,                   EVT_LOG_STATUS,            EVT_PCRC_RESPONSE,
        EVT_RESOURCE_UPDATER_RESPONSE};
    EXPECT_EQ(kinds[0], 10000);
    for (size_t i = 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], kinds[i - 1] + 1) << i;
}

TEST_F(EventTargetHandlerTest, UnregisteredIdsNameNothing) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    EXPECT_EQ(EventTargetHandler::Lookup(id), &target);

    const uint32_t neverIssued = id + 1000;
    EXPECT_EQ(EventTargetHandler::Lookup(neverIssued), nullptr);
    EXPECT_EQ(EventTargetHandler::Lookup(neverIssued), nullptr) << "a look-up adds nothing";
    EXPECT_FALSE(EventTargetHandler::PostResult(neverIssued, EVT_MESSAGE, 1));
    EXPECT_FALSE(EventTargetHandler::PostResult(kNoEventTarget, EVT_MESSAGE, 1));

    EventTargetHandler::Unregister(id);
    EventTargetHandler::Unregister(id);  // an unknown id is ignored
    EXPECT_EQ(EventTargetHandler::Lookup(id), nullptr);
    EXPECT_FALSE(EventTargetHandler::PostResult(id, EVT_MESSAGE, 1));

    const uint32_t again = EventTargetHandler::Register(&target);
    EXPECT_GT(again, id) << "ids are never reused";
    EventTargetHandler::Unregister(again);

    DeliverPending();
    EXPECT_TRUE(target.received.empty());
}

TEST_F(EventTargetHandlerTest, PostDeliversEveryField) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    // Texts go on as bytes: not UTF-8 is not a reason to change them.
    EXPECT_TRUE(EventTargetHandler::PostResult(id, EVT_CLIENT_SOCKET_CLOSED, 7, "R\xe9sum\xe9", 42));
    Event plain;
    plain.kind = EVT_RESOURCE_UPDATER_RESPONSE;
    plain.code = 2;
    EXPECT_TRUE(EventTargetHandler::Post(id, std::move(plain)));
    EXPECT_TRUE(target.received.empty()) << "delivery waits for the delivering thread";

    DeliverPending();
    ASSERT_EQ(target.received.size(), 2u);
    EXPECT_EQ(target.received[0].kind, EVT_CLIENT_SOCKET_CLOSED);
    EXPECT_EQ(target.received[0].code, 7);
    EXPECT_EQ(target.received[0].text, "R\xe9sum\xe9");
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
                EXPECT_TRUE(EventTargetHandler::PostResult(liveId, EVT_MESSAGE, t * 100000 + i));
                if (!EventTargetHandler::PostResult(goneId, EVT_MESSAGE, i)) ++droppedToGone;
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
// nothing reaches it once Unregister has returned, not even what was queued
// before, and no post touches the destroyed object.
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
                if (EventTargetHandler::PostResult(id, EVT_LOG_STATUS, 1, "status")) {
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
    EXPECT_GT(accepted.load(), 0);
    EXPECT_EQ(delivered, 0u);
}

// A target unregisters on one thread while another is inside its handler:
// Unregister returns only once that handler has, so the owner may free the
// target at once.
TEST_F(EventTargetHandlerTest, UnregisterWaitsForADeliveryInProgressOnAnotherThread) {
    struct Slow : EventTarget {
        std::atomic<bool> entered{false};
        std::atomic<bool> unregistering{false};
        std::atomic<bool> finished{false};
        void OnEvent(Event&) override {
            entered = true;
            while (!unregistering.load()) std::this_thread::yield();
            // Time for an Unregister that does not wait to return.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        }
    };
    auto target = std::make_unique<Slow>();
    const uint32_t id = EventTargetHandler::Register(target.get());
    EventTargetHandler::PostResult(id, EVT_MESSAGE, 1);
    std::thread deliverer([] { EventTargetHandler::DeliverPending(); });
    while (!target->entered.load()) std::this_thread::yield();
    target->unregistering = true;
    EventTargetHandler::Unregister(id);
    EXPECT_TRUE(target->finished.load()) << "Unregister returned while the handler still ran";
    target.reset();
    deliverer.join();
}

// The one wake-up: the first post after a delivery began wakes the
// delivering thread once; what follows rides on it until the next delivery.
TEST_F(EventTargetHandlerTest, OneWakeUpForWhatIsQueuedBeforeTheNextDelivery) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    std::atomic<int> wakeUps{0};
    EventTargetHandler::SetWakeUp([&wakeUps] { ++wakeUps; });

    std::thread worker([id] {
        for (int i = 0; i < 3; ++i) EventTargetHandler::PostResult(id, EVT_MESSAGE, i);
    });
    worker.join();
    EXPECT_EQ(wakeUps.load(), 1);
    EXPECT_EQ(EventTargetHandler::DeliverPending(), 3u);

    EventTargetHandler::PostResult(id, EVT_MESSAGE, 3);
    EXPECT_EQ(wakeUps.load(), 2) << "a post after a delivery wakes again";
    EventTargetHandler::PostResult(kNoEventTarget, EVT_MESSAGE, 4);
    EventTargetHandler::SetWakeUp(nullptr);
    EventTargetHandler::PostResult(id, EVT_MESSAGE, 5);
    EXPECT_EQ(wakeUps.load(), 2) << "a dropped post and a cleared wake-up wake nothing";
    DeliverPending();
    ASSERT_EQ(target.received.size(), 5u);
    EXPECT_EQ(target.received.back().code, 5);

    // Work that waits when a wake-up is installed is announced at once.
    EventTargetHandler::PostResult(id, EVT_MESSAGE, 6);
    EventTargetHandler::SetWakeUp([&wakeUps] { ++wakeUps; });
    EXPECT_EQ(wakeUps.load(), 3);
    EventTargetHandler::Unregister(id);
}

// A handler may post (what it posts follows what was queued before it), and
// unregister a target whose events are still queued: they are dropped.
TEST_F(EventTargetHandlerTest, HandlersMayPostAndUnregisterDuringDelivery) {
    struct Chain : EventTarget {
        std::vector<int> codes;
        uint32_t self = 0;
        uint32_t victim = 0;
        void OnEvent(Event& event) override {
            codes.push_back(event.code);
            if (event.code == 1) EventTargetHandler::PostResult(self, EVT_MESSAGE, 3);
            if (event.code == 2) EventTargetHandler::Unregister(victim);
        }
    } chain;
    EventRecorder victim;
    chain.self = EventTargetHandler::Register(&chain);
    chain.victim = EventTargetHandler::Register(&victim);
    EventTargetHandler::PostResult(chain.self, EVT_MESSAGE, 1);
    EventTargetHandler::PostResult(chain.self, EVT_MESSAGE, 2);
    EventTargetHandler::PostResult(chain.victim, EVT_MESSAGE, 9);
    DeliverPending();
    EXPECT_EQ(chain.codes, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(victim.received.empty());
    EventTargetHandler::Unregister(chain.self);
}

TEST_F(EventTargetHandlerTest, CallsRunOnTheDeliveringThreadWhileTheirIdIsRegistered) {
    EventRecorder owner;
    const uint32_t id = EventTargetHandler::Register(&owner);
    std::vector<std::string> ran;
    std::thread worker([&ran, id] {
        EXPECT_TRUE(EventTargetHandler::PostCall(id, [&ran] { ran.push_back("first"); }));
        EXPECT_TRUE(EventTargetHandler::PostCall(id, [&ran] { ran.push_back("second"); }));
    });
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs on the posting thread";
    DeliverPending();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));

    EventTargetHandler::PostCall(id, [&ran] { ran.push_back("late"); });
    EventTargetHandler::Unregister(id);
    EXPECT_FALSE(EventTargetHandler::PostCall(id, [&ran] { ran.push_back("after"); }));
    DeliverPending();
    EXPECT_EQ(ran.size(), 2u) << "a call whose owner has gone does not run";
}

TEST_F(EventTargetHandlerTest, WaitForPendingWakesWhenAWorkerPosts) {
    EventRecorder target;
    const uint32_t id = EventTargetHandler::Register(&target);
    EXPECT_FALSE(EventTargetHandler::WaitForPending(10));
    std::thread worker([id] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EventTargetHandler::PostResult(id, EVT_MESSAGE, 1);
    });
    EXPECT_TRUE(EventTargetHandler::WaitForPending(10000));
    worker.join();
    DeliverPending();
    EXPECT_EQ(target.received.size(), 1u);
    EventTargetHandler::Unregister(id);
}

// The timer's ticks run where events are delivered; one queued before Stop
// or before the timer's end does not run.
TEST_F(EventTargetHandlerTest, TimerTicksOnlyWhileItRuns) {
    int ticks = 0;
    auto timer = std::make_unique<EventTimer>([&ticks] { ++ticks; });
    timer->Start(1);
    for (int i = 0; i < 200 && ticks < 3; ++i) {
        EventTargetHandler::WaitForPending(50);
        DeliverPending();
    }
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(timer->IsRunning());

    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // more ticks queue up
    timer->Stop();
    EXPECT_FALSE(timer->IsRunning());
    const int stoppedAt = ticks;
    DeliverPending();
    EXPECT_EQ(ticks, stoppedAt);

    timer->Start(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.reset();
    DeliverPending();
    EXPECT_EQ(ticks, stoppedAt);
}

}  // namespace
