// The host's own frame codec over a plain socket: a 24-byte little-endian
// header (175, code, id, length 1, length 2, payload length), then the runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct HostFrame {
    int32_t marker = 175;
    int32_t code = 0;
    int32_t id = 0;
    std::string string1;
    std::string string2;
    std::string payload;  // as it travels
};

std::string EncodeHostFrame(const HostFrame& frame);
// Header only, with the lengths given (fault frames announce what never comes).
std::string EncodeHostHeader(int32_t code, int32_t id, int32_t length1, int32_t length2, int32_t payloadLength);

class HostConnection {
public:
    explicit HostConnection(int fd) : fd_(fd) {}
    ~HostConnection();

    // Reads pace themselves when set: at most `bytes` per `ms` milliseconds.
    void SetSlowRead(int bytes, int ms) {
        slowBytes_ = bytes;
        slowMs_ = ms;
    }

    enum class ReadResult { kFrame, kClosed, kTimeout, kMalformed };
    // Waits up to `timeoutMs` for a whole frame.
    ReadResult ReadFrame(HostFrame* frame, int timeoutMs, std::string* error);

    bool WriteAll(std::string_view bytes);
    bool WriteFrame(const HostFrame& frame) { return WriteAll(EncodeHostFrame(frame)); }
    // Reads and drops until the peer closes or `timeoutMs` passes.
    void DrainUntilClosed(int timeoutMs);
    void Close();
    int Fd() const { return fd_; }

private:
    // Exactly `size` bytes; false on close or time-out.
    bool ReadExactly(std::string* into, size_t size, int timeoutMs, bool* timedOut);

    int fd_;
    int slowBytes_ = 0;
    int slowMs_ = 0;
};
