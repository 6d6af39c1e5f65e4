// The unit of the host protocol and its wire frame.
//
// A frame is a 24-byte little-endian header (marker 175, code, id, length of
// string1, length of string2, payload length) followed by the string1, string2
// and payload bytes, each present only when its length is positive. Inside the
// program a frame is a Message with one owner at a time; a received message
// reaches its handler as the payload of EVT_CLIENT_SOCKET_MESSAGE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "launcher/app/events.h"
#include "launcher/connection/payload_spool.h"

// Message codes the program sends or handles.
namespace msgcode {
constexpr int32_t kIdentity = 1;
constexpr int32_t kKeepAlive = 6;
constexpr int32_t kKeepAliveAnswer = 7;
constexpr int32_t kManifestLocated = 20;
constexpr int32_t kEnvironmentMark = 25;
constexpr int32_t kIgnored26 = 26;
constexpr int32_t kIgnored51 = 51;
constexpr int32_t kRefused52 = 52;
constexpr int32_t kLoginRequest55 = 55;
constexpr int32_t kSession = 56;
constexpr int32_t kRefused57 = 57;
constexpr int32_t kRefused58 = 58;  // password expired
constexpr int32_t kLoginRequest58 = 58;
constexpr int32_t kLoginChangePassword = 64;
constexpr int32_t kLogin = 65;
constexpr int32_t kEnvironmentValue = 95;
constexpr int32_t kHostSettings = 241;
constexpr int32_t kUserSettings = 242;
constexpr int32_t kFetch = 250;
constexpr int32_t kFetched = 251;
constexpr int32_t kNotFound = 1201;
constexpr int32_t kEndMark = 2000;
constexpr int32_t kHostMessage = 15010;

// Request codes that make a connection a login connection.
constexpr bool IsLoginRequest(int32_t code) {
    return code == kLoginRequest55 || code == kLoginRequest58 || code == kLoginChangePassword || code == kLogin;
}
}  // namespace msgcode

class Message;

// The one owner of a message that moves between threads and queues.
using HeldMessage = std::unique_ptr<Message>;

class Message : public EventPayload {
public:
    Message();
    // The payload is the bytes of `payloadText`.
    Message(int32_t id, int32_t code, const std::string& string1, const std::string& string2,
            const std::string& payloadText);
    // A negative `length` means the bytes run up to the first NUL.
    Message(int32_t id, int32_t code, const std::string& string1, const std::string& string2, const char* payload,
            int32_t length);
    ~Message() override;

    // Every field back to its initial value, with a new sequence number.
    void Reset();
    // Reset, then id, code, both strings and the payload of `other`. The
    // session string is not copied.
    void CopyFrom(const Message& other);

    // A length below 1 leaves the message without payload.
    void SetPayload(const char* bytes, int32_t length);
    void SetPayload(std::string_view bytes);
    // Takes the bytes over without copying (large received payloads).
    void TakePayload(std::string&& bytes);
    // All payload bytes (NULs included); "" without payload.
    std::string GetPayload() const;
    // The payload cut at its first NUL.
    std::string GetPayloadText() const;
    // The payload bytes, followed in memory by one NUL that is not counted.
    const char* GetPayloadData() const { return payload_.c_str(); }
    int32_t GetPayloadLength() const { return static_cast<int32_t>(payload_.size()); }

    int32_t GetId() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t GetCode() const { return code_; }
    void SetCode(int32_t code) { code_ = code; }
    const std::string& GetString1() const { return string1_; }
    void SetString1(const std::string& text) { string1_ = text; }
    const std::string& GetString2() const { return string2_; }
    void SetString2(const std::string& text) { string2_ = text; }
    const std::string& GetSessionString() const { return session_; }
    void SetSessionString(const std::string& text) { session_ = text; }
    int32_t GetSequenceNumber() const { return sequence_; }

    // A payload that was written to disk as it arrived instead of being
    // held (file replies); null for every other message.
    const SpoolPtr& GetSpool() const { return spool_; }
    void SetSpool(SpoolPtr spool) { spool_ = std::move(spool); }

    // Empties both strings and drops the payload.
    void Clear();

    // Login connections: the payload travels as raw ciphertext of the
    // program-wide cipher. Encrypt leaves payloads of codes 1 and 95 plain;
    // Decrypt leaves code 0 alone. A failed cipher step leaves no payload;
    // the result says whether it failed.
    bool EncryptPayload();
    bool DecryptPayload();

    // The next program-wide sequence number (atomic).
    static int32_t TakeSequenceNumber();
    // Messages that exist now, in the whole program (finds leaks in tests).
    static int64_t GetLiveCount();

private:
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    int32_t sequence_ = 0;
    int32_t id_ = 0;
    int32_t code_ = 0;
    std::string payload_;
    std::string string1_;
    std::string string2_;
    std::string session_;
    SpoolPtr spool_;
};

// The fixed 24-byte header in front of every frame.
struct MessageFrameHeader {
    static constexpr size_t kSize = 24;
    static constexpr int32_t kMarker = 175;

    int32_t marker = kMarker;
    int32_t code = 0;
    int32_t id = 0;
    int32_t length1 = 0;
    int32_t length2 = 0;
    int32_t payloadLength = 0;

    // Header of `message` as it is written (payload length as it travels).
    static MessageFrameHeader For(const Message& message);
    void Encode(unsigned char out[kSize]) const;
    static MessageFrameHeader Decode(const unsigned char in[kSize]);
};

// The whole frame of `message` in one buffer (tests, tools); the writer
// sends the parts one after the other instead.
std::string EncodeFrame(const Message& message);

// What a reader keeps in memory, and which replies go to disk instead.
struct FrameLimits {
    static constexpr int32_t kStringBytes = 64 * 1024;
    static constexpr int32_t kPayloadBytes = 16 * 1024 * 1024;

    int32_t maxStringBytes = kStringBytes;    // each of string1 and string2
    int32_t maxPayloadBytes = kPayloadBytes;  // a payload held in memory
    // Frames of this code (0: none) write their payload, of any length the
    // wire can carry, to a PayloadSpool beside `streamBeside`.
    int32_t streamCode = 0;
    std::string streamBeside;

    // Every run capped alike.
    static FrameLimits Uniform(int32_t cap) {
        FrameLimits limits;
        limits.maxStringBytes = limits.maxPayloadBytes = cap < 0 ? 0 : cap;
        return limits;
    }
};

// Incremental reader of frames from a byte stream. Memory grows with the
// bytes that actually arrive; a declared length is checked against its cap
// before anything is kept for it, and a streamed payload is never held.
class FrameReader {
public:
    enum class Status {
        kComplete,   // a message is ready: TakeHeld
        kNeedMore,   // every byte was used; feed more
        kMalformed,  // the stream cannot be read on (negative or oversized length)
    };

    // Largest payload held in memory by default; larger ones are malformed.
    static constexpr int32_t kDefaultMaxRunLength = FrameLimits::kPayloadBytes;

    FrameReader() : FrameReader(FrameLimits()) {}
    // Every run capped at `maxRunLength`.
    explicit FrameReader(int32_t maxRunLength) : FrameReader(FrameLimits::Uniform(maxRunLength)) {}
    explicit FrameReader(FrameLimits limits);
    ~FrameReader();

    // Uses bytes of `data` until a message is complete, more is needed or
    // the stream is malformed; `*consumed` says how many were used. Bytes
    // after a complete message are left for the next call.
    Status Feed(const char* data, size_t size, size_t* consumed);

    // The completed message, or an empty holder.
    HeldMessage TakeHeld();

    // True while part of a frame has been read.
    bool InFrame() const;
    // Why the stream was malformed.
    const std::string& GetError() const { return error_; }
    // Which run is being read: 1 header, 2 string1, 3 string2, 4 payload.
    int GetStage() const { return static_cast<int>(stage_); }
    // Code and payload length of the frame being read (valid while InFrame).
    int32_t GetFrameCode() const { return current_.code; }
    int32_t GetFramePayloadLength() const { return current_.payloadLength; }

private:
    enum class Stage { kHeader = 1, kString1 = 2, kString2 = 3, kPayload = 4 };

    bool StartRuns();
    void NextStage();

    FrameLimits limits_;
    Stage stage_ = Stage::kHeader;
    unsigned char header_[MessageFrameHeader::kSize] = {};
    size_t headerFill_ = 0;
    MessageFrameHeader current_;
    bool skipping_ = false;  // a header of code 0 or below: its runs are skipped
    int64_t remaining_ = 0;
    std::string run_;
    PayloadSpool* spool_ = nullptr;  // of building_, while its payload streams
    HeldMessage building_;
    HeldMessage ready_;
    bool malformed_ = false;
    std::string error_;
};
