/*
 * Builds protocol messages and converts them to and from wire frames. Message holds an id, a code,
 * two strings and a payload that is either in memory or in a PayloadSpool. It takes a program-wide
 * sequence number when built and on Reset, while a live counter tracks instances. EncodeFrame
 * writes the header from MessageFrameHeader::For followed by the three runs. FrameReader goes the
 * other way: Feed fills the header, StartRuns checks its lengths and sets up the message, and
 * NextStage steps through the runs that have bytes. A finished message waits in ready_ until
 * TakeHeld, and until then every Feed call returns kComplete without using bytes.
 */
#include "launcher/connection/message.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstring>

#include "platform/shared/cipher.h"

namespace {

// fetch_add gives concurrent takers distinct values, starting at 0.
std::atomic<int32_t> g_sequence{0};
// Raised in every constructor and lowered in the destructor, so GetLiveCount reports the Message
// objects that exist right now.
std::atomic<int64_t> g_live{0};

// Writes the low byte first whatever the host byte order, so 175 goes out as AF 00 00 00; negative
// values go out as their two's-complement bits.
void PutLE32(unsigned char* out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    out[0] = static_cast<unsigned char>(v);
    out[1] = static_cast<unsigned char>(v >> 8);
    out[2] = static_cast<unsigned char>(v >> 16);
    out[3] = static_cast<unsigned char>(v >> 24);
}

// Assembles the value in unsigned arithmetic so no shift reaches a sign bit, then reinterprets it,
// so FF FF FF FF reads back as -1.
int32_t GetLE32(const unsigned char* in) {
    const uint32_t v = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                       (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
    return static_cast<int32_t>(v);
}

// A run stored as text ends at its first NUL.
std::string TextOf(const std::string& bytes) {
    // For the bytes "ab", NUL, "cd" the result is "ab"; with no NUL the whole run is kept.
    const size_t nul = bytes.find('\0');
    return nul == std::string::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace

// ---- Message ----

Message::Message() : sequence_(TakeSequenceNumber()) { ++g_live; }

// The text goes through the string_view SetPayload, so an empty text leaves no payload and
// embedded NULs are kept.
Message::Message(int32_t id, int32_t code, const std::string& string1, const std::string& string2,
                 const std::string& payloadText)
    : sequence_(TakeSequenceNumber()), id_(id), code_(code), string1_(string1), string2_(string2) {
    ++g_live;
    SetPayload(payloadText);
}

Message::Message(int32_t id, int32_t code, const std::string& string1, const std::string& string2,
                 const char* payload, int32_t length)
    : sequence_(TakeSequenceNumber()), id_(id), code_(code), string1_(string1), string2_(string2) {
    ++g_live;
    // Only a non-null pointer with a negative length is measured up to its first NUL; a null
    // pointer, or a length that stays below 1, yields no payload in SetPayload.
    if (payload && length < 0) length = static_cast<int32_t>(std::strlen(payload));
    SetPayload(payload, length);
}

Message::~Message() { --g_live; }

int32_t Message::TakeSequenceNumber() { return g_sequence.fetch_add(1); }

int64_t Message::GetLiveCount() { return g_live.load(); }

void Message::Reset() {
    id_ = 0;
    code_ = 0;
    string1_.clear();
    string2_.clear();
    payload_.clear();
    payload_.shrink_to_fit();
    session_.clear();
    spool_.reset();
    // A reused message gets a fresh number, so it never shares one with its earlier use; the spool
    // reference is dropped as well.
    sequence_ = TakeSequenceNumber();
}

void Message::CopyFrom(const Message& other) {
    // A self-copy returns early because Reset would otherwise erase the source before it is read.
    if (&other == this) return;
    // The session string is the requester's and stays out of copies.
    Reset();
    id_ = other.id_;
    code_ = other.code_;
    string1_ = other.string1_;
    string2_ = other.string2_;
    payload_ = other.payload_;
}

// Copies exactly `length` bytes, NULs included; a null pointer or a length of 0 or below empties
// the payload and frees its memory.
void Message::SetPayload(const char* bytes, int32_t length) {
    if (!bytes || length < 1) {
        payload_.clear();
        payload_.shrink_to_fit();
        return;
    }
    payload_.assign(bytes, static_cast<size_t>(length));
}

void Message::TakePayload(std::string&& bytes) {
    // A string longer than INT32_MAX is emptied first, so the int32 cast in GetPayloadLength and
    // in the frame header cannot overflow.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) bytes.clear();
    payload_ = std::move(bytes);
    if (payload_.empty()) payload_.shrink_to_fit();
}

void Message::SetPayload(std::string_view bytes) {
    // The same INT32_MAX bound is checked before the narrowing cast to int32_t below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        payload_.clear();
        return;
    }
    SetPayload(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Returns a copy; GetPayloadData reaches the bytes without one.
std::string Message::GetPayload() const { return payload_; }

std::string Message::GetPayloadText() const { return TextOf(payload_); }

// Unlike Reset, this keeps the id, code, session string, spool and sequence number.
void Message::Clear() {
    string1_.clear();
    string2_.clear();
    payload_.clear();
    payload_.shrink_to_fit();
}

bool Message::EncryptPayload() {
    // An empty payload, and the codes kIdentity and kEnvironmentValue, pass unchanged and count as
    // success. When the cipher fails, the payload is dropped rather than left as plain text.
    if (payload_.empty() || code_ == msgcode::kIdentity || code_ == msgcode::kEnvironmentValue) return true;
    std::string cipher;
    if (!ConfigEncrypt(payload_, &cipher)) {
        payload_.clear();
        return false;
    }
    payload_ = std::move(cipher);
    return true;
}

bool Message::DecryptPayload() {
    // An empty payload and code 0 pass unchanged; every other code, 1 and 95 included, is
    // decrypted.
    if (payload_.empty() || code_ == 0) return true;
    std::string plain;
    if (!ConfigDecryptBytes(payload_, &plain)) {
        payload_.clear();
        return false;
    }
    payload_ = std::move(plain);
    return true;
}

// ---- MessageFrameHeader ----

MessageFrameHeader MessageFrameHeader::For(const Message& message) {
    // Lengths are taken from the message as it is now, so an encrypted payload is framed at its
    // ciphertext length; the marker keeps its default of 175.
    MessageFrameHeader header;
    header.code = message.GetCode();
    header.id = message.GetId();
    header.length1 = static_cast<int32_t>(message.GetString1().size());
    header.length2 = static_cast<int32_t>(message.GetString2().size());
    header.payloadLength = message.GetPayloadLength();
    return header;
}

// The six fields sit at offsets 0, 4, 8, 12, 16 and 20, filling exactly kSize = 24 bytes.
void MessageFrameHeader::Encode(unsigned char out[kSize]) const {
    PutLE32(out + 0, marker);
    PutLE32(out + 4, code);
    PutLE32(out + 8, id);
    PutLE32(out + 12, length1);
    PutLE32(out + 16, length2);
    PutLE32(out + 20, payloadLength);
}

// No field is checked here; FrameReader::StartRuns checks the lengths.
MessageFrameHeader MessageFrameHeader::Decode(const unsigned char in[kSize]) {
    MessageFrameHeader header;
    header.marker = GetLE32(in + 0);
    header.code = GetLE32(in + 4);
    header.id = GetLE32(in + 8);
    header.length1 = GetLE32(in + 12);
    header.length2 = GetLE32(in + 16);
    header.payloadLength = GetLE32(in + 20);
    return header;
}

std::string EncodeFrame(const Message& message) {
    unsigned char header[MessageFrameHeader::kSize];
    MessageFrameHeader::For(message).Encode(header);
    // A message with strings "a" and "" and a 2-byte payload gives 24 + 1 + 0 + 2 = 27 bytes.
    std::string frame(reinterpret_cast<const char*>(header), sizeof header);
    frame += message.GetString1();
    frame += message.GetString2();
    // Exactly GetPayloadLength bytes are appended, so the NUL that follows the payload in memory
    // is left out.
    frame.append(message.GetPayloadData(), static_cast<size_t>(message.GetPayloadLength()));
    return frame;
}

// ---- FrameReader ----

FrameReader::FrameReader(FrameLimits limits) : limits_(std::move(limits)) {
    // A negative cap becomes 0, so any frame with a non-empty run of that kind is then rejected.
    if (limits_.maxStringBytes < 0) limits_.maxStringBytes = 0;
    if (limits_.maxPayloadBytes < 0) limits_.maxPayloadBytes = 0;
}

FrameReader::~FrameReader() = default;

// True from the first header byte onward, and through every run until the frame completes.
bool FrameReader::InFrame() const { return stage_ != Stage::kHeader || headerFill_ > 0; }

// Moving ready_ out empties it, which is what lets the next Feed call read on.
HeldMessage FrameReader::TakeHeld() { return std::move(ready_); }

// Checks the lengths of the header just read; false when the stream is
// malformed. Nothing is allocated for a run before its bytes arrive.
bool FrameReader::StartRuns() {
    // headerFill_ returns to 0 so the next header fills the buffer from its start.
    current_ = MessageFrameHeader::Decode(header_);
    headerFill_ = 0;
    // A streamCode of 0 turns streaming off, even for frames whose code is 0.
    const bool streamed = limits_.streamCode != 0 && current_.code == limits_.streamCode;
    const int32_t lengths[3] = {current_.length1, current_.length2, current_.payloadLength};
    // A streamed payload's cap is INT32_MAX, so any non-negative length passes because its bytes
    // go to disk. The strings keep their cap: with default limits, a 70000-byte string1 fails as
    // above 65536.
    const int32_t caps[3] = {limits_.maxStringBytes, limits_.maxStringBytes,
                             streamed ? INT32_MAX : limits_.maxPayloadBytes};
    for (int i = 0; i < 3; ++i) {
        if (lengths[i] < 0) {
            error_ = "negative length " + std::to_string(lengths[i]);
            return false;
        }
        if (lengths[i] > caps[i]) {
            error_ = "length " + std::to_string(lengths[i]) + " above the limit of " + std::to_string(caps[i]);
            return false;
        }
    }
    // A header of code 0 or below carries nothing: its runs are skipped so
    // the stream stays in step.
    skipping_ = current_.code <= 0;
    if (!skipping_) {
        // Only frames of code above 0 get a message to build into.
        building_.reset(new Message());
        building_->SetId(current_.id);
        building_->SetCode(current_.code);
    }
    if (streamed) {
        // The spool is sized from the declared length and created before any payload byte arrives,
        // so its disk-space check can refuse the transfer at once.
        auto spool = std::make_shared<PayloadSpool>(limits_.streamBeside, current_.payloadLength);
        // A raw pointer is kept for writing, while building_ owns the spool through the shared
        // pointer.
        spool_ = spool.get();
        building_->SetSpool(std::move(spool));
        if (spool_->IsRefusedForSize()) {
            // Handed on at once, so its reader learns why; the rest of the
            // stream is not read.
            error_ = spool_->GetError();
            // On a spool that has already failed, Finish only marks it finished, because Fail has
            // already removed its file.
            spool_->Finish();
            spool_ = nullptr;
            ready_ = std::move(building_);
            stage_ = Stage::kHeader;
            // Returning true with malformed_ set makes this Feed call return kComplete with the
            // message; every later call then returns kMalformed.
            malformed_ = true;
            return true;
        }
    }
    stage_ = Stage::kHeader;
    // Starting from kHeader, NextStage skips every zero-length run, so a header whose lengths are
    // all 0 completes its message right here.
    NextStage();
    return true;
}

// Moves to the next run with a positive length; completes the message after
// the last one.
void FrameReader::NextStage() {
    // Each pass moves one stage on and clears run_, stopping at the first run with bytes left or
    // after kPayload. With lengths 0, 5 and 0, the header leads straight to string2 and the loop
    // returns with remaining_ at 5.
    for (;;) {
        switch (stage_) {
        case Stage::kHeader:
            stage_ = Stage::kString1;
            remaining_ = current_.length1;
            break;
        case Stage::kString1:
            stage_ = Stage::kString2;
            remaining_ = current_.length2;
            break;
        case Stage::kString2:
            stage_ = Stage::kPayload;
            remaining_ = current_.payloadLength;
            break;
        case Stage::kPayload:
            stage_ = Stage::kHeader;
            remaining_ = 0;
            // Finish runs even for a zero-length payload, so an empty spool still gets its digest.
            if (spool_) spool_->Finish();
            spool_ = nullptr;
            if (!skipping_) {
                ready_ = std::move(building_);
            }
            skipping_ = false;
            return;
        }
        // run_ is reset between runs because TakePayload may have moved from it, and one string
        // run must not carry into the next.
        run_.clear();
        if (remaining_ > 0) return;
    }
}

FrameReader::Status FrameReader::Feed(const char* data, size_t size, size_t* consumed) {
    size_t used = 0;
    if (consumed) *consumed = 0;
    // Once malformed, the reader stays malformed and uses no more bytes.
    if (malformed_) return Status::kMalformed;
    if (ready_) return Status::kComplete;  // the caller has not taken the last one yet

    while (used < size) {
        if (stage_ == Stage::kHeader) {
            // Takes only what the header still lacks: with 10 header bytes held and 100 offered,
            // 14 are copied and the other 86 go on to the runs.
            const size_t take = std::min(MessageFrameHeader::kSize - headerFill_, size - used);
            std::memcpy(header_ + headerFill_, data + used, take);
            headerFill_ += take;
            used += take;
            // A partial header uses up every offered byte and ends the call with kNeedMore.
            if (headerFill_ < MessageFrameHeader::kSize) break;
            if (!StartRuns()) {
                malformed_ = true;
                if (consumed) *consumed = used;
                return Status::kMalformed;
            }
            // After a size refusal, StartRuns hands over a message without reading any of its
            // runs.
            if (ready_) break;
        } else {
            // remaining_ is int64, so the minimum is taken in 64 bits; it never takes more than
            // the current run still needs.
            const size_t take = static_cast<size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(size - used)));
            // Streamed payload bytes go to disk, and the bytes of a skipped frame are counted but
            // not kept.
            if (spool_ && stage_ == Stage::kPayload) {
                spool_->Write(data + used, take);
            } else if (!skipping_) {
                run_.append(data + used, take);
            }
            used += take;
            remaining_ -= static_cast<int64_t>(take);
            if (remaining_ > 0) break;
            if (!skipping_) {
                if (stage_ == Stage::kString1) {
                    // Strings are cut at their first NUL, while a payload held in memory keeps
                    // every byte.
                    building_->SetString1(TextOf(run_));
                } else if (stage_ == Stage::kString2) {
                    building_->SetString2(TextOf(run_));
                } else if (!spool_) {
                    building_->TakePayload(std::move(run_));
                }
            }
            NextStage();
        }
        // Returns as soon as a message completes, leaving any following bytes unused for the call
        // made after TakeHeld.
        if (ready_) {
            if (consumed) *consumed = used;
            return Status::kComplete;
        }
    }
    if (consumed) *consumed = used;
    return ready_ ? Status::kComplete : Status::kNeedMore;
}
