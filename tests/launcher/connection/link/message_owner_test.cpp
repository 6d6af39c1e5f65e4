// Every message a connection reads, answers, passes on or drops is freed
// exactly once, whatever the host sends and whether or not anyone handles the
// event: the program-wide count of messages comes back to where it was. (A
// double free shows under AddressSanitizer, or as a count below it.)
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/message.h"
#include "link_support.h"
#include "platform/helpers/paths.h"
#include "support/test_env.h"

namespace {

// Delivers events until the count of messages is `expected` (bounded:
// connections of earlier tests may still be ending on their threads).
int64_t SettledCount(int64_t expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Message::GetLiveCount() != expected && std::chrono::steady_clock::now() < end) {
        link_test::DeliverPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Message::GetLiveCount();
}

int64_t Baseline() {
    // Whatever earlier tests left running settles first.
    int64_t last = -1;
    for (int i = 0; i < 200 && Message::GetLiveCount() != last; ++i) {
        last = Message::GetLiveCount();
        link_test::DeliverPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Message::GetLiveCount();
}

void PostMessages(uint32_t target, int messages) {
    for (int i = 0; i < messages; ++i) {
        EventTargetHandler::PostResult(target, EVT_CLIENT_SOCKET_MESSAGE, 251, std::string(), -1, nullptr,
                                       std::make_unique<Message>(0, 251, "a", "", "payload"));
    }
}

TEST(MessageOwner, MessagesWaitingForAHandlerThatGoesAreFreed) {
    link_test::EnsureCipher();
    const int64_t before = Baseline();
    {
        ManifestFetcher fetcher(kNoEventTarget, nullptr, "x");
        PostMessages(fetcher.GetId(), 4);
        EXPECT_EQ(Message::GetLiveCount(), before + 4);
        EventTargetHandler::Unregister(fetcher.GetId());  // gone before it handled them
    }
    link_test::DeliverPending();
    EXPECT_EQ(Message::GetLiveCount(), before);
    PostMessages(kNoEventTarget, 2);  // nobody to post to: dropped at once
    EXPECT_EQ(Message::GetLiveCount(), before);
}

TEST(MessageOwner, EveryPathOfAConnectionReleasesWhatItRead) {
    link_test::EnsureCipher();
    const struct {
        const char* scenario;
        bool handled;  // a live target takes the events, else they are dropped
    } cases[] = {
        {"", true},
        {"", false},
        {"file.keepalives = 3", true},
        {"end_mark = 1", true},
        {"extra_code = 4242", true},
        {"file.flood = 40:2000", false},
        {"fault.missing = a.bin", true},
        {"fault.close_mid_frame = file", true},
        {"fault.oversized_length = file", true},
        {"fault.negative_length = file", true},
        {"fault.oversized_string = file", true},
    };
    const std::string files = orvo::test::MakeTempFolder("files");
    ASSERT_TRUE(orvo::paths::MakeFolders(files + "/client"));
    orvo::test::WriteFile(files + "/client/a.bin", std::string(100000, 'a'));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + (c.handled ? " (handled)" : " (dropped)"));
        link_test::TestHost host;
        ASSERT_TRUE(host.Start(c.scenario, files));
        const int64_t before = Baseline();
        const std::string cache = orvo::test::MakeTempFolder("cache");
        ConnectionLimits limits;
        limits.frames.maxPayloadBytes = 64 * 1024;
        limits.frames.streamCode = 251;
        limits.frames.streamBeside = cache + "/a.bin";
        {
            const Message request(0, 250, "", "", "a.bin");
            link_test::ReportCollector collector;
            ClientSocket::Open(c.handled ? collector.Id() : kNoEventTarget, "u", "p", host.Address(),
                               std::to_string(host.Port()), request, "Owner Socket", {}, {251, 1201}, limits);
            if (c.handled) {
                ASSERT_TRUE(collector.WaitForClosed(30));
                collector.spools.clear();
            } else {
                ASSERT_TRUE(host.WaitFor([](const link_test::RecordLine& l) { return l.event == "closed"; }));
            }
        }
        EXPECT_EQ(SettledCount(before), before);
    }
}

}  // namespace
