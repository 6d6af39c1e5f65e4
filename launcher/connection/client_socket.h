// One TCP connection to the site's host carrying exactly one request.
//
// It connects, reads the host's greeting line, sends the client's identity
// (and on a login connection the environment block), sends its request, and
// passes every frame the host sends to one event target until a frame with an
// awaited code arrives, the host closes the stream or reading fails. It runs
// on two detached threads of its own (Receiver: connect, greeting, frames in;
// Sender: frames out), reports only through EventTargetHandler and deletes
// itself; nobody else deletes it. Every connection, even one whose address is
// unusable, ends with EVT_CLIENT_SOCKET_CLOSED (after
// EVT_CLIENT_SOCKET_CONNECT_FAILED when it never got through).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

class ClientSocket {
public:
    class Receiver;
    class Sender;

    // Starts the connection at once. A login request code (55, 58, 64, 65)
    // makes a login connection: encrypted payloads, the environment block,
    // and the request payload "user:password:<request payload text>:".
    // Any other code makes a file connection: plain payloads, no
    // environment, the request's session string as its string2. The caller
    // keeps its request message.
    ClientSocket(uint32_t targetId, const std::string& user, const std::string& password, const std::string& host,
                 const std::string& portText, const Message& request, const std::string& name,
                 const std::vector<std::string>& environment, const std::vector<int32_t>& awaitedCodes);
    ClientSocket(uint32_t targetId, const std::string& user, const std::string& password, const std::string& host,
                 const std::string& portText, const Message& request, const std::string& name,
                 const std::vector<std::string>& environment, const std::vector<int32_t>& awaitedCodes,
                 const ConnectionLimits& limits);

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

protected:
    // Only the connection itself ends its life (see Receiver).
    ~ClientSocket();

private:
    friend class Receiver;
    friend class Sender;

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
    // Called by each thread as it ends; the last one deletes the connection.
    void ThreadEnded();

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
    std::atomic<int> liveThreads_{0};
    std::atomic<bool> readerEnded_{false};
    std::atomic<bool> writerEnded_{true};  // true until a writer exists
    std::mutex endLock_;
    std::condition_variable writerGone_;   // the writer signals its end
    std::atomic<bool> readerStop_{false};
    std::atomic<bool> writerStop_{false};
    // outgoing queue
    std::mutex queueLock_;
    std::condition_variable queued_;
    std::deque<HeldMessage> outgoing_;
    // switches
    bool encrypt_ = true;
    bool noEnvironment_ = false;
    std::atomic<bool> destroying_{false};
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
    std::atomic<int> lastWritten_{0};
    std::atomic<bool> endMarkSeen_{false};
    std::atomic<int> failStage_{0};
};

// Connect, greeting, then the frame reader; deletes itself when done.
class ClientSocket::Receiver {
public:
    explicit Receiver(ClientSocket* socket) : socket_(socket) {}
    ~Receiver();
    void Run();  // starts the detached thread
    void Entry();

private:
    bool Connect();
    bool ReadGreeting();
    void ReadFrames();
    // Dispatch of a complete message; false when reading must stop.
    bool Dispatch(HeldMessage message);

    ClientSocket* socket_;
    int failures_ = 0;
    std::string errorText_;
};

// Writes the queued messages as frames; deletes itself when done.
class ClientSocket::Sender {
public:
    explicit Sender(ClientSocket* socket) : socket_(socket) {}
    ~Sender();
    void Run();
    void Entry();

private:
    // Writes every byte, continuing partial writes; false when the
    // transport failed or the writer was told to stop.
    bool WriteAll(const char* data, size_t size);
    // The frame's bytes as they go on the wire.
    static void AppendFrame(const Message& message, std::string* frames);

    ClientSocket* socket_;
};
