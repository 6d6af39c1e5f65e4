/*
 * Unit tests for FrameReader that build frames by hand. Header encodes a MessageFrameHeader to
 * bytes exactly as given, and Wire appends the two strings and the payload, so frames with any
 * lengths, invalid ones included, can be written. Read feeds the bytes whole or in fixed pieces.
 * It takes each completed message at once and stops at the first malformed status. The table of
 * cases then checks that splitting the input never changes the frames, the malformed result, or
 * whether a frame is left half read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "launcher/connection/message.h"

namespace {

using namespace std::string_literals;

// The fields compared for each decoded message. The defaulted equality lets EXPECT_EQ compare
// whole vectors of frames.
struct Frame {
    int32_t code;
    int32_t id;
    std::string string1;
    std::string string2;
    std::string payload;
    bool operator==(const Frame&) const = default;
};

// Performs no checks on the values, so tests can encode negative or oversized lengths.
std::string Header(int32_t marker, int32_t code, int32_t id, int32_t l1, int32_t l2, int32_t lp) {
    MessageFrameHeader h;
    h.marker = marker;
    h.code = code;
    h.id = id;
    h.length1 = l1;
    h.length2 = l2;
    h.payloadLength = lp;
    unsigned char bytes[MessageFrameHeader::kSize];
    h.Encode(bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// The lengths are taken from the strings as they stand, so strings that hold NULs are written
// whole.
std::string Wire(const Frame& f) {
    return Header(175, f.code, f.id, static_cast<int32_t>(f.string1.size()), static_cast<int32_t>(f.string2.size()),
                  static_cast<int32_t>(f.payload.size())) +
           f.string1 + f.string2 + f.payload;
}

// `last` never stays kComplete, because Read resets it to kNeedMore after taking each frame. Only
// kNeedMore or kMalformed can remain.
struct Outcome {
    std::vector<Frame> frames;
    FrameReader::Status last = FrameReader::Status::kNeedMore;
    bool inFrame = false;
};

// Feeds `bytes` in pieces of `step` (0: whole) and collects what comes out.
Outcome Read(const std::string& bytes, size_t step, int32_t cap = FrameReader::kDefaultMaxRunLength) {
    FrameReader reader(cap);
    Outcome out;
    size_t at = 0;
    // Feeding stops once the reader is malformed, since it refuses every later byte.
    while (at < bytes.size() && out.last != FrameReader::Status::kMalformed) {
        const size_t piece = step == 0 ? bytes.size() - at : std::min(step, bytes.size() - at);
        size_t offset = 0;
        // Feed may use only part of a piece, up to the end of a frame, so the rest of the piece is
        // fed again until all of it is used.
        while (offset < piece) {
            size_t used = 0;
            out.last = reader.Feed(bytes.data() + at + offset, piece - offset, &used);
            offset += used;
            if (out.last == FrameReader::Status::kComplete) {
                // The message is taken before the next Feed, so frames come out in wire order.
                const HeldMessage m = reader.TakeHeld();
                out.frames.push_back({m->GetCode(), m->GetId(), m->GetString1(), m->GetString2(), m->GetPayload()});
                out.last = FrameReader::Status::kNeedMore;
            } else if (out.last == FrameReader::Status::kMalformed) {
                break;
            }
        }
        at += piece;
    }
    // Tells whether a frame was left half read when the bytes ran out.
    out.inFrame = reader.InFrame();
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Frame> frames;
    bool malformed;
    bool inFrame;
};

std::vector<Case> Cases() {
    const Frame empty{26, 0, "", "", ""};
    const Frame full{251, 9, "name", "session", "payload bytes"};
    const Frame nulPayload{251, 0, "", "", "a\0b\0"s};
    // 70000 bytes decode with the default cap, so that cap is at least 70000.
    const Frame big{251, 1, "", "", std::string(70000, 'z')};
    // The cases check three things beyond plain frames. String runs are consumed whole but cut at
    // the first NUL ("ab\0c" gives "ab"). A header with code 0 or below is skipped together with
    // its runs, here the 1+1+2 bytes "abcd". A length above the cap fails before any run is read,
    // even on a header that would be skipped.
    return {
        {"empty frame is the header alone", Wire(empty), {empty}, false, false},
        {"every run", Wire(full), {full}, false, false},
        {"payload keeps its NULs", Wire(nulPayload), {nulPayload}, false, false},
        {"a NUL ends a string", Header(175, 20, 0, 4, 3, 0) + "ab\0c"s + "x\0y"s, {{20, 0, "ab", "x", ""}}, false,
         false},
        {"frames back to back", Wire(full) + Wire(empty) + Wire(big), {full, empty, big}, false, false},
        {"marker is not checked", Header(0x1234, 56, 0, 0, 0, 2) + "ok", {{56, 0, "", "", "ok"}}, false, false},
        {"code 0 is dropped with its runs", Header(175, 0, 0, 1, 1, 2) + "abcd" + Wire(empty), {empty}, false, false},
        {"negative code is dropped", Header(175, -3, 0, 0, 0, 0) + Wire(full), {full}, false, false},
        {"negative length ends the stream", Header(175, 251, 0, 0, 0, -1) + "rest", {}, true, false},
        {"negative string length", Header(175, 251, 0, -8, 0, 0), {}, true, false},
        {"oversized length ends the stream before any run",
         Wire(empty) + Header(175, 251, 0, 0, 0, 0x7FFFFFF0) + "abc", {empty}, true, false},
        {"oversized length on a dropped header too", Header(175, 0, 0, 0x7FFFFFFF, 0, 0), {}, true, false},
        {"truncated payload waits for more", Header(175, 251, 0, 0, 0, 10) + "12345", {}, false, true},
        {"half a header waits for more", Header(175, 251, 0, 0, 0, 0).substr(0, 11), {}, false, true},
        {"nothing", "", {}, false, false},
    };
}

// Pieces of 0 (whole), 1 and 7 put the piece boundaries at every byte and across header and run
// ends. inFrame is compared only when the input did not fail.
TEST(FrameReader, EveryCaseReadsTheSameWholeAndByteByByte) {
    for (const Case& c : Cases()) {
        for (size_t step : {size_t{0}, size_t{1}, size_t{7}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << step);
            const Outcome out = Read(c.bytes, step);
            EXPECT_EQ(out.frames, c.frames);
            EXPECT_EQ(out.last == FrameReader::Status::kMalformed, c.malformed);
            if (!c.malformed) {
                EXPECT_EQ(out.inFrame, c.inFrame);
            }
        }
    }
}

// 16 bytes pass with a cap of 16 and fail with a cap of 15, so a length is refused only when it is
// greater than the cap.
TEST(FrameReader, CapIsInclusiveAndConfigurable) {
    const std::string atCap = Header(175, 251, 0, 0, 0, 16) + std::string(16, 'c');
    EXPECT_EQ(Read(atCap, 0, 16).frames.size(), 1u);
    EXPECT_EQ(Read(atCap, 0, 15).last, FrameReader::Status::kMalformed);
}

// After one malformed header, the reader keeps an error text and refuses even a valid frame,
// consuming none of its bytes.
TEST(FrameReader, AMalformedReaderStaysMalformed) {
    FrameReader reader;
    const std::string bad = Header(175, 251, 0, 0, 0, -1);
    size_t used = 0;
    EXPECT_EQ(reader.Feed(bad.data(), bad.size(), &used), FrameReader::Status::kMalformed);
    EXPECT_FALSE(reader.GetError().empty());
    const std::string good = Wire({26, 0, "", "", ""});
    EXPECT_EQ(reader.Feed(good.data(), good.size(), &used), FrameReader::Status::kMalformed);
    EXPECT_EQ(used, 0u);
}

}  // namespace
