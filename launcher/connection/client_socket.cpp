#include "launcher/connection/client_socket.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "launcher/app/connection_files.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/connection/client_environment.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/environment.h"
#include "platform/winapi/identity.h"
#include "platform/helpers/reused_threads.h"

namespace {

std::atomic<int> g_connectionNumber{0};

constexpr int kPollMs = 5;
// The writer is woken for every message and for its stop; the reader by
// the socket. Their waits end on their own only to look at the clock.
constexpr int kWriterWaitMs = 1000;
constexpr int kReaderWaitMs = 250;
// Frames queued together are written together up to this much.
constexpr size_t kWriteBatchBytes = 256 * 1024;
constexpr int kReadFailureRetryMs = 100;
constexpr int kReadFailureLimit = 200;
constexpr size_t kReadBuffer = 256 * 1024;
// Connection threads are many and short-lived (two per file of an update):
// they are kept for the next connection, with a small stack, where 8 MiB
// ones would be mapped and unmapped for each thread.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kThreadStackBytes = 4 * 1024 * 1024;
#else
constexpr size_t kThreadStackBytes = 512 * 1024;
#endif

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits until the socket is ready for `events` or `ms` passed; without a
// socket it simply sleeps.
void WaitSocket(int fd, short events, int ms) {
    if (fd < 0) {
        SleepMs(ms);
        return;
    }
    pollfd p{fd, events, 0};
    ::poll(&p, 1, ms);
}

// A peer that closes makes a write raise SIGPIPE; the connection's threads
// take the error result instead.
void BlockBrokenPipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// The number at the start of a text; 0 when it has none.
int LeadingNumber(const std::string& text) {
    long value = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

std::string OldestLibraryError() {
    const unsigned long code = ERR_peek_error();
    if (code == 0) return std::string();
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

// The system's reason in the library's error queue (a refused or
// unreachable connection, a name that does not resolve), which it empties;
// else the library's own reason. A resolver failure comes as the library's
// "system lib" with the resolver's own words in the error's data.
std::string TakeFailureReason() {
    std::string library;
    const char* data = nullptr;
    int flags = 0;
    for (unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags); code != 0;
         code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
        if (ERR_SYSTEM_ERROR(code)) return std::error_code(ERR_GET_REASON(code), std::generic_category()).message();
        if (ERR_GET_REASON(code) == ERR_R_SYS_LIB && data && *data && (flags & ERR_TXT_STRING)) {
            std::string resolver = data;  // the text goes with the queue
            ERR_clear_error();
            return resolver;
        }
        if (library.empty()) {
            if (const char* reason = ERR_reason_error_string(code)) library = reason;
        }
    }
    return library;
}

int EnvironmentMs(const char* name, int fallback) {
    const std::string text = orvo::env::Value(name);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return (*end == '\0' && value > 0 && value <= INT_MAX) ? static_cast<int>(value) : fallback;
}

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

ConnectionLimits ConnectionLimits::Defaults() {
    ConnectionLimits limits;
    limits.idleTimeoutMs = EnvironmentMs("ORVO_HOST_IDLE_TIMEOUT_MS", kIdleTimeoutMs);
    limits.replyLimitMs = EnvironmentMs("ORVO_HOST_REPLY_LIMIT_MS", kReplyLimitMs);
    return limits;
}

// ---- ClientSocket ----

std::string ClientSocket::CloseReasonText(int reason) {
    switch (reason) {
        case kIdleTimeout:
            return "the host stopped sending";
        case kReplyTimeout:
            return "the host's reply took too long";
        case kRefusedFrame:
            return "the host sent more than is accepted";
        default:
            return std::string();
    }
}

std::string ClientSocket::IdentityLine(const std::string& clientId, const std::string& version) {
    return clientId + " " + version + " protocol " + kProtocolVersion + "\r\n";
}

const void* ClientSocket::Open(uint32_t targetId, const std::string& user, const std::string& password,
                               const std::string& host, const std::string& portText, const Message& request,
                               const std::string& name, const std::vector<std::string>& environment,
                               const std::vector<int32_t>& awaitedCodes, const ConnectionLimits& limits) {
    const std::shared_ptr<ClientSocket> socket(
        new ClientSocket(targetId, user, password, host, portText, request, name, environment, awaitedCodes, limits));
    socket->Start();
    return socket.get();
}

ClientSocket::ClientSocket(uint32_t targetId, const std::string& user, const std::string& password,
                           const std::string& host, const std::string& portText, const Message& request,
                           const std::string& name, const std::vector<std::string>& environment,
                           const std::vector<int32_t>& awaitedCodes, const ConnectionLimits& limits)
    : target_(targetId),
      number_(++g_connectionNumber),
      name_(name),
      host_(host),
      port_(LeadingNumber(portText)),
      user_(user),
      password_(password),
      environment_(environment),
      awaited_(awaitedCodes),
      limits_(limits) {
    hostName_ = host_.substr(0, host_.find(':'));
    requestCode_ = request.GetCode();
    requestString1_ = request.GetString1();
    if (msgcode::IsLoginRequest(requestCode_)) {
        encrypt_ = true;
        noEnvironment_ = false;
        requestPayload_ = user_ + ":" + password_ + ":" + request.GetPayloadText() + ":";
    } else {
        encrypt_ = false;
        noEnvironment_ = true;
        requestString2_ = request.GetSessionString();
        requestPayload_ = request.GetPayloadText();
    }
}

ClientSocket::~ClientSocket() {
    // The socket BIOs only borrow the descriptor; the connect BIO closes it.
    if (readBio_) BIO_free(readBio_);
    if (writeBio_) BIO_free(writeBio_);
    if (connect_) BIO_free_all(connect_);
    if (const int reason = closeReason_.load(); reason != kEnded) SetEndReason(CloseReasonText(reason));
    EventTargetHandler::PostResult(target_, EVT_CLIENT_SOCKET_CLOSED, closeReason_.load(), name_, number_, nullptr,
                                   EndPayload());
    std::lock_guard<std::mutex> hold(queueLock_);
    outgoing_.clear();
}

void ClientSocket::Start() {
    progress_ = 2;
    address_ = host_ + ":" + std::to_string(port_);
    // A host text that is empty or carries its own port would make an
    // address the library reads as the local machine or cannot resolve: the
    // connection then fails like one that cannot connect, so its owner
    // still hears that it is gone.
    if (hostName_.empty()) {
        addressProblem_ = "no host name";
        OnError(1, 10);
    } else if (host_.find(':') != std::string::npos) {
        addressProblem_ = "host text carries a port";
        OnError(1, 10);
    } else if (port_ <= 0 || port_ > 65535) {
        addressProblem_ = "port out of range";
        OnError(1, 10);
    } else {
        progress_ = 3;
        ERR_clear_error();
        connect_ = BIO_new_connect(address_.c_str());
        if (!connect_) {
            addressProblem_ = "transport cannot be created";
            OnError(2, 11);
        } else {
            progress_ = 4;
            // A host given as an IPv4 address needs no name lookup: saying
            // so spares the resolver's look at the machine's interfaces on
            // every connection (a tenth of an update's CPU at small files).
            in_addr numeric {};
            if (inet_pton(AF_INET, hostName_.c_str(), &numeric) == 1) BIO_set_conn_ip_family(connect_, BIO_FAMILY_IPV4);
        }
    }
    Receiver::Start(shared_from_this());
}

void ClientSocket::Enqueue(const Message& message) {
    HeldMessage copy(new Message());
    copy->CopyFrom(message);
    {
        std::lock_guard<std::mutex> hold(queueLock_);
        outgoing_.push_back(std::move(copy));
    }
    queued_.notify_one();
}

HeldMessage ClientSocket::TakeQueued(int milliseconds) {
    std::unique_lock<std::mutex> hold(queueLock_);
    if (milliseconds > 0) {
        queued_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                         [this] { return !outgoing_.empty() || writerStop_.load(); });
    }
    if (outgoing_.empty()) return HeldMessage();
    HeldMessage message = std::move(outgoing_.front());
    outgoing_.pop_front();
    return message;
}

void ClientSocket::OnError(int code, int detail) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "ClientSocket::OnError code = %d/%d.  Error Message: %s.  Socket: %s. Subsequent socket errors "
                  "will be suppressed.\n",
                  code, detail, OldestLibraryError().c_str(), name_.c_str());
    std::lock_guard<std::mutex> hold(diagLock_);
    lastError_ = buffer;
}

std::string ClientSocket::GetStatusText() const {
    std::lock_guard<std::mutex> hold(diagLock_);
    char buffer[4096];
    std::snprintf(buffer, sizeof buffer,
                  "%s\n progress: %d\n last error: %s\n last incoming command: %d\n incoming count: %d\n in "
                  "readmessages: %d\n in retryconnect: %d\n bad return: %d\n receiver detail: %d/%s\n got terminal "
                  "char: %d\n receiver/sender exit: %d/%d\n handshake progress/bytes: %d/%d\n",
                  name_.c_str(), progress_.load(), lastError_.c_str(), lastReceived_.load(), receivedCount_.load(),
                  reading_.load() ? 1 : 0, connectState_.load(), failStage_.load(), failStage_.load(),
                  failText_.c_str(), endMarkSeen_.load() ? 1 : 0, readerEnded_.load() ? 1 : 0,
                  writerEnded_.load() ? 1 : 0, greetingState_.load(), greetingReads_.load());
    return buffer;
}

void ClientSocket::RecordReadFailure(int stage, const std::string& text) {
    std::lock_guard<std::mutex> hold(diagLock_);
    failStage_ = stage;
    failText_ = text;
}

void ClientSocket::SetEndReason(const std::string& reason) {
    std::lock_guard<std::mutex> hold(diagLock_);
    if (endReason_.empty()) endReason_ = reason;
}

std::unique_ptr<ConnectionEnd> ClientSocket::EndPayload() const {
    auto end = std::make_unique<ConnectionEnd>();
    end->address = address_;
    std::lock_guard<std::mutex> hold(diagLock_);
    end->reason = endReason_;
    return end;
}

void ClientSocket::PostConnectFailed() {
    EventTargetHandler::PostResult(target_, EVT_CLIENT_SOCKET_CONNECT_FAILED, 0, name_, number_, nullptr,
                                   EndPayload());
}

void ClientSocket::QueueOpeningMessages() {
    Enqueue(Message(0, msgcode::kIdentity, "", "", IdentityLine(GetClientId(), GetVersionString())));
    progress_ = 9;
    if (!noEnvironment_) QueueEnvironmentBlock();
    Enqueue(Message(0, requestCode_, requestString1_, requestString2_, requestPayload_));
}

void ClientSocket::QueueEnvironmentBlock() {
    auto value = [this](const std::string& name, const std::string& text) {
        Enqueue(Message(0, msgcode::kEnvironmentValue, name, text, std::string()));
    };
    for (const std::string& entry : environment_) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        value(entry.substr(0, equals), entry.substr(equals + 1));
    }
    value("SERVER_NAME", hostName_);
    value("SERVER_PORT", std::to_string(port_));
    Enqueue(Message(0, msgcode::kEnvironmentMark, "", "2", std::string()));
    value("CLIENT_VERSION", GetVersionString());
    value("CLIENT_IP", client_environment::FirstIPv4Address());
    value("CLIENT_PC_NAME", orvo::identity::ComputerName());
    value("CLIENT_MAC_ADDRESS", client_environment::FirstAdapterAddress());
}

namespace {

// Runs `body` on a detached thread with the small stack above, a kept one
// when an earlier connection left one idle.
void StartDetached(std::function<void()> body) {
    auto task = std::make_shared<std::function<void()>>(std::move(body));
    if (!orvo::threads::RunDetached([task] { (*task)(); }, kThreadStackBytes)) std::thread(std::move(*task)).detach();
}

}  // namespace

// ---- Receiver ----

void ClientSocket::Receiver::Start(std::shared_ptr<ClientSocket> socket) {
    // The thread's share is moved out of the job as it runs, so the
    // connection goes when the thread is done, not when the job is dropped.
    StartDetached([socket = std::move(socket)]() mutable {
        BlockBrokenPipe();
        Receiver(std::move(socket)).Run();
    });
}

void ClientSocket::Receiver::Run() {
    Entry();
    ClientSocket& socket = *socket_;
    socket.readerEnded_ = true;
    {
        std::lock_guard<std::mutex> hold(socket.queueLock_);
        socket.writerStop_ = true;
    }
    socket.queued_.notify_all();
}

void ClientSocket::Receiver::Entry() {
    ClientSocket* socket = socket_.get();
    socket->progress_ = 5;
    if (!Connect()) {
        socket->connectState_ = -3;
        socket->OnError(5, 13);
        socket->PostConnectFailed();
        return;
    }
    socket->progress_ = 6;
    socket->connectState_ = -3;
    // The opening messages are queued before the writer starts and before
    // the first frame is read, so a keep-alive answer can never go first.
    socket->QueueOpeningMessages();
    // A login's payloads go through the cipher, whose set-up may still be
    // running on another thread (beside this connect and greeting).
    if (socket->encrypt_) orvo::crypto::LoadDefaultProviders();
    socket->writerEnded_ = false;
    Sender::Start(socket_);
    socket->progress_ = 8;
    ReadFrames();
}

bool ClientSocket::Receiver::Connect() {
    ClientSocket* socket = socket_.get();
    if (!socket->connect_) {
        errorText_ = socket->addressProblem_;
        socket->SetEndReason(socket->addressProblem_);
        return false;
    }
    BIO_set_nbio(socket->connect_, 1);
    socket->connectState_ = 1;
    bool connected = false;
    for (int attempt = 0; attempt < kConnectAttempts && !socket->readerStop_; ++attempt) {
        ERR_clear_error();
        if (BIO_do_connect(socket->connect_) > 0) {
            connected = true;
            break;
        }
        if (!BIO_should_retry(socket->connect_)) {
            socket->connectState_ = -1;
            socket->OnError(6, 14);
            const std::string reason = TakeFailureReason();
            socket->SetEndReason(reason.empty() ? "the connection failed" : reason);
            return false;
        }
        socket->connectState_ = 3;
        WaitSocket(static_cast<int>(BIO_get_fd(socket->connect_, nullptr)), POLLOUT, kConnectRetryMs);
    }
    if (!connected) {
        socket->SetEndReason("no answer");
        return false;
    }
    socket->connectState_ = 5;
    socket->fd_ = static_cast<int>(BIO_get_fd(socket->connect_, nullptr));
    socket->readBio_ = BIO_new_socket(socket->fd_, BIO_NOCLOSE);
    socket->writeBio_ = BIO_new_socket(socket->fd_, BIO_NOCLOSE);
    if (socket->fd_ < 0 || !socket->readBio_ || !socket->writeBio_) {
        socket->OnError(6, 14);
        return false;
    }
    BIO_set_nbio(socket->readBio_, 1);
    BIO_set_nbio(socket->writeBio_, 1);
    // Frames are written whole (see Sender), so nothing waits for more.
    const int noDelay = 1;
    ::setsockopt(socket->fd_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    if (!ReadGreeting()) {
        socket->SetEndReason("the host sent no greeting");
        socket->connectState_ = -2;
        socket->OnError(7, 15);
        return false;
    }
    socket->connectState_ = 6;
    return true;
}

bool ClientSocket::Receiver::ReadGreeting() {
    ClientSocket* socket = socket_.get();
    std::string line;
    int empty = 0;
    socket->greetingState_ = 1;
    while (static_cast<int>(line.size()) < kGreetingMaxBytes) {
        if (socket->readerStop_) return false;
        // Looks at what has come and takes it up to the line's end only:
        // what follows belongs to the frames.
        char bytes[kGreetingMaxBytes];
        const size_t room = static_cast<size_t>(kGreetingMaxBytes) - line.size();
        const ssize_t seen = ::recv(socket->fd_, bytes, room, MSG_PEEK);
        const bool wouldBlock = seen < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        int got = seen < 0 ? -1 : 0;
        if (seen > 0) {
            const void* end = std::memchr(bytes, '\n', static_cast<size_t>(seen));
            const int take = end ? static_cast<int>(static_cast<const char*>(end) - bytes) + 1 : static_cast<int>(seen);
            got = BIO_read(socket->readBio_, bytes, take);
        }
        socket->greetingReads_ = got;
        if (got > 0) {
            socket->greetingState_ = 3;
            line.append(bytes, static_cast<size_t>(got));
            if (line.back() == '\n') break;
            continue;
        }
        if (!wouldBlock) {
            // Closed or failed before the line was complete.
            socket->greetingState_ = -1;
            errorText_ = got == 0 ? "Closed" : "Read failed";
            return false;
        }
        socket->greetingState_ = -1;
        if (++empty > kGreetingWaits) {
            socket->greetingState_ = -3;
            errorText_ = "Timed out";
            socket->OnError(8, 16);
            if (!socket->noEnvironment_) orvo::debug::Output("ERROR: Failed to connect, timeout on handshake.");
            return false;
        }
        socket->greetingState_ = 2;
        WaitSocket(socket->fd_, POLLIN, kGreetingWaitMs);
    }
    socket->greetingState_ = 4;
    return true;
}

void ClientSocket::Receiver::ReadFrames() {
    ClientSocket* socket = socket_.get();
    socket->reading_ = true;
    socket->progress_ = 7;
    const ConnectionLimits& limits = socket->limits_;
    FrameReader reader(limits.frames);
    // One buffer per thread for good: threads are kept for later
    // connections, and a fresh one would be zeroed for every file.
    thread_local const std::unique_ptr<char[]> buffer(new char[kReadBuffer]);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte = start;
    int64_t allowedMs = limits.replyLimitMs;
    bool go = true;
    while (go) {
        if (socket->readerStop_) {
            socket->RecordReadFailure(reader.GetStage(), "TestDestroy");
            break;
        }
        // A host that stalls, trickles or talks without ever answering ends
        // the connection; a partial frame is dropped.
        if (MsSince(lastByte) > limits.idleTimeoutMs) {
            socket->closeReason_ = kIdleTimeout;
            socket->RecordReadFailure(reader.GetStage(), "timed out between bytes");
            break;
        }
        if (MsSince(start) > allowedMs) {
            socket->closeReason_ = kReplyTimeout;
            socket->RecordReadFailure(reader.GetStage(), "reply limit passed");
            break;
        }
        const int got = BIO_read(socket->readBio_, buffer.get(), static_cast<int>(kReadBuffer));
        if (got > 0) {
            failures_ = 0;
            lastByte = Clock::now();
            size_t offset = 0;
            while (go && offset < static_cast<size_t>(got)) {
                size_t used = 0;
                const FrameReader::Status status = reader.Feed(buffer.get() + offset, got - offset, &used);
                offset += used;
                if (status == FrameReader::Status::kMalformed) {
                    socket->closeReason_ = kRefusedFrame;
                    socket->RecordReadFailure(reader.GetStage(), "malformed frame: " + reader.GetError());
                    socket->OnError(9, reader.GetStage());
                    go = false;
                } else if (status == FrameReader::Status::kComplete) {
                    go = Dispatch(reader.TakeHeld());
                } else {
                    break;
                }
            }
            // A file's bytes may take their time, at a least rate.
            if (reader.InFrame() && limits.frames.streamCode != 0 &&
                reader.GetFrameCode() == limits.frames.streamCode && reader.GetStage() > 1 &&
                limits.minBytesPerSecond > 0) {
                allowedMs = std::max<int64_t>(
                    allowedMs, limits.replyLimitMs + static_cast<int64_t>(reader.GetFramePayloadLength()) * 1000 /
                                                         limits.minBytesPerSecond);
            }
            continue;
        }
        if (BIO_should_retry(socket->readBio_)) {
            failures_ = 0;
            // Until bytes come or the nearer limit is due.
            const int64_t due = std::min<int64_t>(limits.idleTimeoutMs - MsSince(lastByte), allowedMs - MsSince(start));
            WaitSocket(socket->fd_, POLLIN, static_cast<int>(std::clamp<int64_t>(due + 1, 1, kReaderWaitMs)));
            continue;
        }
        if (got == 0) {
            // The host closed the stream; a partial frame is dropped.
            socket->RecordReadFailure(reader.GetStage(), "retCode == 0, no retry");
            socket->SetEndReason("the host closed the connection");
            break;
        }
        if (++failures_ > kReadFailureLimit) {
            socket->OnError(9, reader.GetStage());
            socket->RecordReadFailure(reader.GetStage(), "retCode = " + std::to_string(got));
            break;
        }
        SleepMs(kReadFailureRetryMs);
    }
    socket->reading_ = false;
}

bool ClientSocket::Receiver::Dispatch(HeldMessage message) {
    ClientSocket* socket = socket_.get();
    if (!message) return true;
    if (socket->encrypt_) message->DecryptPayload();
    const int32_t code = message->GetCode();
    ++socket->receivedCount_;
    socket->lastReceived_ = code;

    if (code == msgcode::kEndMark) {
        socket->endMarkSeen_ = true;
        return true;
    }
    if (code == msgcode::kKeepAlive) {
        message->SetCode(msgcode::kKeepAliveAnswer);
        socket->Enqueue(*message);
        return true;
    }
    // The received message itself travels to the handler, which then owns it.
    EventTargetHandler::PostResult(socket->target_, EVT_CLIENT_SOCKET_MESSAGE, code, std::string(), -1, socket,
                                   std::move(message));
    return std::find(socket->awaited_.begin(), socket->awaited_.end(), code) == socket->awaited_.end();
}

// ---- Sender ----

void ClientSocket::Sender::Start(std::shared_ptr<ClientSocket> socket) {
    StartDetached([socket = std::move(socket)]() mutable {
        BlockBrokenPipe();
        Sender(std::move(socket)).Run();
    });
}

void ClientSocket::Sender::Run() {
    Entry();
    socket_->progress_ = 11;
    socket_->writerEnded_ = true;
}

void ClientSocket::Sender::Entry() {
    ClientSocket* socket = socket_.get();
    socket->progress_ = 10;
    std::string frames;
    while (!socket->writerStop_) {
        HeldMessage message = socket->TakeQueued(kWriterWaitMs);
        if (!message) continue;
        // What is queued together goes out in one write: small writes one
        // after another would each wait for the host's delayed
        // acknowledgement of the one before (40 ms a connection).
        frames.clear();
        for (; message; message = frames.size() < kWriteBatchBytes ? socket->TakeQueued(0) : HeldMessage()) {
            if (socket->encrypt_) message->EncryptPayload();
            AppendFrame(*message, &frames);
        }
        WriteAll(frames.data(), frames.size());
    }
}

void ClientSocket::Sender::AppendFrame(const Message& message, std::string* frames) {
    unsigned char header[MessageFrameHeader::kSize];
    MessageFrameHeader::For(message).Encode(header);
    frames->append(reinterpret_cast<const char*>(header), sizeof header);
    frames->append(message.GetString1());
    frames->append(message.GetString2());
    frames->append(message.GetPayloadData(), static_cast<size_t>(message.GetPayloadLength()));
}

bool ClientSocket::Sender::WriteAll(const char* data, size_t size) {
    ClientSocket* socket = socket_.get();
    while (size > 0) {
        if (socket->writerStop_) return false;
        const int chunk = static_cast<int>(std::min<size_t>(size, INT_MAX));
        const int wrote = BIO_write(socket->writeBio_, data, chunk);
        if (wrote > 0) {
            data += wrote;
            size -= static_cast<size_t>(wrote);
            continue;
        }
        if (!BIO_should_retry(socket->writeBio_)) return false;
        // A slow reader: wait until the stream takes more, never drop the rest.
        WaitSocket(socket->fd_, POLLOUT, kPollMs);
    }
    return true;
}
