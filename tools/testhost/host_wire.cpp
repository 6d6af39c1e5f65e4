/*
 * Reads and writes the host's frames over a connected socket descriptor. Encoding writes six
 * little-endian 32-bit fields with Put and then appends the three runs. ReadFrame reverses this
 * with Get: it reads exactly 24 header bytes and checks all three lengths before it reads any run.
 * ReadExactly is the only place that waits; it polls against a deadline and, when SetSlowRead is
 * set, caps each recv and sleeps after it. HostConnection owns the descriptor, and Close leaves it
 * at -1.
 */
#include "host_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// Upper bound on each run length (512 MiB). A negative length or a larger one makes ReadFrame
// report kMalformed before any run bytes are read.
constexpr int32_t kMaxRun = 512 * 1024 * 1024;

// Appends the value low byte first, so 175 becomes the bytes AF 00 00 00. The cast to uint32_t
// makes the shifts of negative values well defined.
void Put(std::string& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Inverse of Put. Each char goes through unsigned char, so a byte of 0x80 or above is not
// sign-extended into the higher bits. The caller must ensure that at + 4 does not exceed the
// string's size.
int32_t Get(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

}  // namespace

// The marker is always 175. The lengths are written as given, so a header can announce runs that
// never follow.
std::string EncodeHostHeader(int32_t code, int32_t id, int32_t length1, int32_t length2, int32_t payloadLength) {
    std::string out;
    Put(out, 175);
    Put(out, code);
    Put(out, id);
    Put(out, length1);
    Put(out, length2);
    Put(out, payloadLength);
    return out;
}

std::string EncodeHostFrame(const HostFrame& frame) {
    std::string out = EncodeHostHeader(frame.code, frame.id, static_cast<int32_t>(frame.string1.size()),
                                       static_cast<int32_t>(frame.string2.size()),
                                       static_cast<int32_t>(frame.payload.size()));
    out += frame.string1;
    out += frame.string2;
    out += frame.payload;
    return out;
}

HostConnection::~HostConnection() { Close(); }

void HostConnection::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// One deadline covers the whole call. The output string is cleared first, so after a failure it
// holds only this call's bytes, which lets ReadFrame tell a clean close from a cut header.
bool HostConnection::ReadExactly(std::string* into, size_t size, int timeoutMs, bool* timedOut) {
    *timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    into->clear();
    char buffer[65536];
    while (into->size() < size) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            *timedOut = true;
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        size_t want = std::min(sizeof buffer, size - into->size());
        // With SetSlowRead(100, 50), a 1000-byte run takes at least ten recv calls, each followed
        // by a 50 ms sleep.
        if (slowBytes_ > 0) want = std::min(want, static_cast<size_t>(slowBytes_));
        const ssize_t got = ::recv(fd_, buffer, want, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // recv returning 0 means the peer closed; timedOut stays false, so the caller sees a close
        // rather than a time-out.
        if (got <= 0) return false;
        into->append(buffer, static_cast<size_t>(got));
        if (slowMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
    }
    return true;
}

HostConnection::ReadResult HostConnection::ReadFrame(HostFrame* frame, int timeoutMs, std::string* error) {
    std::string header;
    bool timedOut = false;
    if (!ReadExactly(&header, 24, timeoutMs, &timedOut)) {
        // Only a failure with no header bytes is a clean stop between frames; a partial header is
        // malformed.
        if (timedOut && header.empty()) return ReadResult::kTimeout;
        if (!header.empty()) *error = "closed inside a header";
        return header.empty() ? ReadResult::kClosed : ReadResult::kMalformed;
    }
    frame->marker = Get(header, 0);
    frame->code = Get(header, 4);
    frame->id = Get(header, 8);
    const int32_t lengths[3] = {Get(header, 12), Get(header, 16), Get(header, 20)};
    std::string* runs[3] = {&frame->string1, &frame->string2, &frame->payload};
    for (int i = 0; i < 3; ++i) {
        if (lengths[i] < 0 || lengths[i] > kMaxRun) {
            *error = "run length " + std::to_string(lengths[i]) + " out of range";
            return ReadResult::kMalformed;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // Each run gets a fresh timeoutMs, so one frame can take up to four time-outs. A time-out
        // after the header counts as malformed, not kTimeout.
        if (!ReadExactly(runs[i], static_cast<size_t>(lengths[i]), timeoutMs, &timedOut)) {
            *error = timedOut ? "timed out inside a frame" : "closed inside a frame";
            return ReadResult::kMalformed;
        }
    }
    return ReadResult::kFrame;
}

bool HostConnection::WriteAll(std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t wrote = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

void HostConnection::DrainUntilClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (fd_ >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
    }
}
