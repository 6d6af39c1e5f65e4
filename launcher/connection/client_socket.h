// One TCP connection to the site's host carrying exactly one request.
//
// It connects, reads the host's greeting line, sends the client's identity
// (and on a login connection the environment block), sends its request, and
// passes every frame the host sends to one event target until a frame with an
// awaited code arrives, the host closes the stream or reading fails. It runs
// on two detached threads of its own (Receiver: connect, greeting, frames in;
// Sender: frames out), which alone own it, and reports only through
// EventTargetHandler. Once the last of its threads is done it is freed and
// its end posted: every connection, even one whose address is unusable, ends
// with EVT_CLIENT_SOCKET_CLOSED (after EVT_CLIENT_SOCKET_CONNECT_FAILED when
// it never got through).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/connection/message.h"

struct bio_st;

// What a connection's closed and connect-failed events carry besides its
// name: the address it tried and, when it ended without the reply it
// awaited, why (the system's or the host's reason).
struct ConnectionEnd : EventPayload {
    std::string address;
    std::string reason;
};

// How long and how much a connection lets the host take. A connection that
// passes a limit ends as one the host closed (its owner hears "closed"), with
// the reason as the closed event's integer.
struct ConnectionLimits {
    // Defaults; ORVO_HOST_IDLE_TIMEOUT_MS and ORVO_HOST_REPLY_LIMIT_MS
    // replace the two times (test runs against a faulty host).
    static constexpr int kIdleTimeoutMs = 60 * 1000;
    static constexpr int kReplyLimitMs = 5 * 60 * 1000;
    static constexpr int64_t kMinBytesPerSecond = 256 * 1024;

    FrameLimits frames;
    // No byte at all for this long while a reply is awaited.
    int idleTimeoutMs = kIdleTimeoutMs;
    // From the first frame read to the awaited reply, keep-alives and
    // ignored frames included; a streamed payload adds its length at
    // `minBytesPerSecond`.
    int replyLimitMs = kReplyLimitMs;
    int64_t minBytesPerSecond = kMinBytesPerSecond;

    static ConnectionLimits Defaults();
};

class ClientSocket : public std::enable_shared_from_this<ClientSocket> {
public:
    class Receiver;
    class Sender;

    // Starts a connection at once. A login request code (55, 58, 64, 65)
    // makes a login connection: encrypted payloads, the environment block,
    // and the request payload "user:password:<request payload text>:".
    // Any other code makes a file connection: plain payloads, no
    // environment, the request's session string as its string2. The caller
    // keeps its request message. Answers the connection's mark, the
    // producer of its message events: only to be compared, never used.
    static const void* Open(uint32_t targetId, const std::string& user, const std::string& password,
                            const std::string& host, const std::string& portText, const Message& request,
                            const std::string& name, const std::vector<std::string>& environment,
                            const std::vector<int32_t>& awaitedCodes,
                            const ConnectionLimits& limits = ConnectionLimits::Defaults());

    ~ClientSocket();

    // Why a connection ended: the integer of EVT_CLIENT_SOCKET_CLOSED.
    enum CloseReason {
        kEnded = 0,           // awaited reply, host closed, connect failed, read failure
        kIdleTimeout = 1,     // the host sent nothing for too long
        kReplyTimeout = 2,    // the reply took longer than its limit
        kRefusedFrame = 3,    // a frame beyond the limits (or a file too large)
    };
    // "" for kEnded, else a short text for messages.
    static std::string CloseReasonText(int reason);

    // Queues a copy of `message` for the writer; the caller keeps its own.
    void Enqueue(const Message& message);

    // Records "ClientSocket::OnError code = ..." as the last error text.
    void OnError(int code, int detail);
    // Diagnosis only.
    std::string GetStatusText() const;

    int GetPort() const { return port_; }

    // Limits of the wire, for the host's peers to rely on.
    static constexpr int kConnectAttempts = 20;
    static constexpr int kConnectRetryMs = 250;
    static constexpr int kGreetingWaits = 8;
    static constexpr int kGreetingWaitMs = 250;
    static constexpr int kGreetingMaxBytes = 1024;
    static constexpr const char* kProtocolVersion = "0.21";

    // The identity line: client id, " ", version text, " protocol 0.21\r\n".
    static std::string IdentityLine(const std::string& clientId, const std::string& version);

private:
    ClientSocket(uint32_t targetId, const std::string& user, const std::string& password, const std::string& host,
                 const std::string& portText, const Message& request, const std::string& name,
                 const std::vector<std::string>& environment, const std::vector<int32_t>& awaitedCodes,
                 const ConnectionLimits& limits);

    // Checks the address and starts the receiver, which holds the
    // connection from then on.
    void Start();
    void QueueOpeningMessages();
    void QueueEnvironmentBlock();
    // Takes the oldest queued message (the caller owns it), waiting up to
    // `milliseconds` for one; nullptr when there is none.
    HeldMessage TakeQueued(int milliseconds);
    void PostConnectFailed();
    // Why the connection could not be made or ended early ("" when it did not).
    void SetEndReason(const std::string& reason);
    std::unique_ptr<ConnectionEnd> EndPayload() const;
    void RecordReadFailure(int stage, const std::string& text);

    // identity
    uint32_t target_;
    int number_;
    std::string name_;
    // where
    std::string host_;
    std::string hostName_;  // the host text before its first colon
    int port_ = 0;
    std::string address_;   // "%s:%d" of host text and port
    std::string addressProblem_;  // why the address cannot be used ("" when it can)
    // request
    int32_t requestCode_ = 0;
    std::string requestString1_;
    std::string requestString2_;
    std::string requestPayload_;
    std::string user_;
    std::string password_;
    std::vector<std::string> environment_;
    std::vector<int32_t> awaited_;
    ConnectionLimits limits_;
    std::atomic<int> closeReason_{kEnded};
    // transport: the connect BIO owns the socket; reads and writes go
    // through separate socket BIOs on it so the two threads never share a
    // BIO's retry state.
    bio_st* connect_ = nullptr;
    bio_st* readBio_ = nullptr;
    bio_st* writeBio_ = nullptr;
    int fd_ = -1;
    // threads
    std::atomic<bool> readerEnded_{false};
    std::atomic<bool> writerEnded_{true};  // true until a writer exists
    std::atomic<bool> readerStop_{false};
    std::atomic<bool> writerStop_{false};
    // outgoing queue
    std::mutex queueLock_;
    std::condition_variable queued_;
    std::deque<HeldMessage> outgoing_;
    // switches
    bool encrypt_ = true;
    bool noEnvironment_ = false;
    // diagnostics
    mutable std::mutex diagLock_;
    std::string lastError_;
    std::string failText_;
    std::string endReason_;
    std::atomic<int> progress_{1};
    std::atomic<int> connectState_{0};
    std::atomic<int> greetingState_{0};
    std::atomic<int> greetingReads_{0};
    std::atomic<bool> reading_{false};
    std::atomic<int> receivedCount_{0};
    std::atomic<int> lastReceived_{0};
    std::atomic<bool> endMarkSeen_{false};
    std::atomic<int> failStage_{0};
};

// Connect, greeting, then the frame reader, on a thread that holds the
// connection until it has told the writer to stop.
class ClientSocket::Receiver {
public:
    explicit Receiver(std::shared_ptr<ClientSocket> socket) : socket_(std::move(socket)) {}
    // Starts the thread.
    static void Start(std::shared_ptr<ClientSocket> socket);

private:
    void Run();
    void Entry();
    bool Connect();
    bool ReadGreeting();
    void ReadFrames();
    // Dispatch of a complete message; false when reading must stop.
    bool Dispatch(HeldMessage message);

    std::shared_ptr<ClientSocket> socket_;
    int failures_ = 0;
    std::string errorText_;
};

// Writes the queued messages as frames, on a thread that holds the
// connection until the receiver tells it to stop.
class ClientSocket::Sender {
public:
    explicit Sender(std::shared_ptr<ClientSocket> socket) : socket_(std::move(socket)) {}
    // Starts the thread.
    static void Start(std::shared_ptr<ClientSocket> socket);

private:
    void Run();
    void Entry();
    // Writes every byte, continuing partial writes; false when the
    // transport failed or the writer was told to stop.
    bool WriteAll(const char* data, size_t size);
    // The frame's bytes as they go on the wire.
    static void AppendFrame(const Message& message, std::string* frames);

    std::shared_ptr<ClientSocket> socket_;
};
