/*
 * Checks how a Message is framed and how its payload is handled. EncodeFrame output is split by
 * HeaderWords into 32-bit header words and compared with the expected values, and the bytes after
 * the header must be string1, string2 and the payload back to back. The other tests cover payload
 * lengths from constructors and SetPayload, copying through CopyFrom, sequence numbers, and the
 * cipher round trip. The MessageCipher fixture prepares the cipher through link_test::EnsureCipher
 * before each of its tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "launcher/connection/message.h"
#include "link_support.h"

namespace {

using namespace std::string_literals;

// Reads the header as little-endian words, so bytes b0..b3 give b0 | b1<<8 | b2<<16 | b3<<24; for
// example AF 00 00 00 reads as 175. The frame must hold at least MessageFrameHeader::kSize bytes,
// and the tables below expect six words.
std::vector<int32_t> HeaderWords(const std::string& frame) {
    std::vector<int32_t> words;
    for (size_t at = 0; at + 4 <= MessageFrameHeader::kSize; at += 4) {
        uint32_t v = 0;
        // The cast to unsigned char comes first so a byte above 0x7F is not sign-extended before
        // the shift.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(frame[at + i])) << (8 * i);
        words.push_back(static_cast<int32_t>(v));
    }
    return words;
}

// Each row holds the constructor arguments and the header words the frame must start with.
struct FrameCase {
    const char* name;
    int32_t id;
    int32_t code;
    std::string string1;
    std::string string2;
    std::string payload;
    std::vector<int32_t> header;
};

TEST(MessageFrame, HeaderAndRunsAreLaidOutInOrder) {
    // In every row the words are 175, code, id, string1 length, string2 length and payload length.
    // For example, "all runs" gives {175, 250, 7, 1, 7, 3}, and the s suffix keeps the NUL inside
    // "x\0y" so its length is 3.
    const FrameCase cases[] = {
        {"empty", 0, 0, "", "", "", {175, 0, 0, 0, 0, 0}},
        {"identity", 0, 1, "", "", "id line\r\n", {175, 1, 0, 0, 0, 9}},
        {"environment", 0, 95, "SERVER_NAME", "h", "", {175, 95, 0, 11, 1, 0}},
        {"all runs", 7, 250, "a", "session", "x\0y"s, {175, 250, 7, 1, 7, 3}},
        {"negative id and big code", -2, 15010, "", "", "p", {175, 15010, -2, 0, 0, 1}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The payload length is passed explicitly so embedded NULs are counted.
        Message message(c.id, c.code, c.string1, c.string2, c.payload.data(), static_cast<int32_t>(c.payload.size()));
        const std::string frame = EncodeFrame(message);
        EXPECT_EQ(HeaderWords(frame), c.header);
        EXPECT_EQ(frame.substr(MessageFrameHeader::kSize), c.string1 + c.string2 + c.payload);
    }
}

TEST(MessageFrame, WordsAreLittleEndian) {
    Message message(0x01020304, 0x0A0B0C0D, "", "", "");
    const std::string frame = EncodeFrame(message);
    // Code 0x0A0B0C0D lands in bytes 4-7 as 0D 0C 0B 0A and id 0x01020304 in bytes 8-11 as 04 03
    // 02 01, so the lowest byte goes first.
    EXPECT_EQ(frame.substr(0, 12), "\xAF\0\0\0\x0D\x0C\x0B\x0A\x04\x03\x02\x01"s);
}

TEST(Message, PayloadBytesSurviveCopiesAndOnlyTextCutsAtNul) {
    const std::string bytes = "ab\0cd\0"s;
    Message message(3, 251, "s1", "s2", bytes.data(), static_cast<int32_t>(bytes.size()));
    message.SetSessionString("session");
    // The length counts all six bytes, GetPayloadText stops at the first NUL, and the raw data
    // carries a NUL one past the length.
    EXPECT_EQ(message.GetPayloadLength(), 6);
    EXPECT_EQ(message.GetPayload(), bytes);
    EXPECT_EQ(message.GetPayloadText(), "ab");
    EXPECT_EQ(message.GetPayloadData()[6], '\0');

    // The copy was constructed after message, so its own sequence number is larger, and CopyFrom
    // keeps it.
    Message copy;
    copy.CopyFrom(message);
    EXPECT_EQ(copy.GetPayload(), bytes);
    EXPECT_EQ(copy.GetId(), 3);
    EXPECT_EQ(copy.GetCode(), 251);
    EXPECT_EQ(copy.GetString1(), "s1");
    EXPECT_EQ(copy.GetString2(), "s2");
    EXPECT_EQ(copy.GetSessionString(), "") << "the session string stays with the requester";
    EXPECT_GT(copy.GetSequenceNumber(), message.GetSequenceNumber());
}

TEST(Message, ConstructorsAndSetPayloadLengths) {
    // A length of -1 makes the constructor read up to the first NUL, which gives "abc".
    Message toNul(0, 65, "", "", "abc\0def", -1);
    EXPECT_EQ(toNul.GetPayload(), "abc");

    Message text(0, 65, "", "", std::string("hello"));
    EXPECT_EQ(text.GetPayloadLength(), 5);

    // SetPayload with zero or a negative length, such as -4, leaves an empty payload.
    text.SetPayload("xyz", 0);
    EXPECT_EQ(text.GetPayloadLength(), 0);
    EXPECT_EQ(text.GetPayload(), "");
    text.SetPayload("xyz", -4);
    EXPECT_EQ(text.GetPayloadLength(), 0);
}

TEST(Message, SequenceNumbersFollowEachOtherAndResetTakesANewOne) {
    Message first;
    Message second;
    // Two constructions in a row get numbers that differ by exactly one.
    EXPECT_EQ(second.GetSequenceNumber(), first.GetSequenceNumber() + 1);
    second.SetCode(9);
    second.SetPayload("p", 1);
    const int32_t before = second.GetSequenceNumber();
    // Reset clears the code and payload and draws a number greater than the old one.
    second.Reset();
    EXPECT_GT(second.GetSequenceNumber(), before);
    EXPECT_EQ(second.GetCode(), 0);
    EXPECT_EQ(second.GetPayloadLength(), 0);
}

class MessageCipher : public ::testing::Test {
protected:
    void SetUp() override { link_test::EnsureCipher(); }
};

TEST_F(MessageCipher, LoginPayloadsAreEncryptedExceptIdentityAndEnvironment) {
    struct Case {
        int32_t code;
        size_t plainLength;
        size_t sentLength;
    } cases[] = {
        {65, 37, 40}, {65, 40, 48}, {65, 1, 8}, {1, 37, 37}, {95, 5, 5}, {250, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " length " << c.plainLength);
        const std::string plain(c.plainLength, 'p');
        Message message(0, c.code, "", "", plain.data(), static_cast<int32_t>(plain.size()));
        EXPECT_TRUE(message.EncryptPayload());
        EXPECT_EQ(static_cast<size_t>(message.GetPayloadLength()), c.sentLength);
        // The round trip is checked only for the rows whose payload the encryption changed.
        if (c.code != 1 && c.code != 95 && c.plainLength > 0) {
            EXPECT_TRUE(message.DecryptPayload());
            EXPECT_EQ(message.GetPayload(), plain);
        }
    }
}

TEST_F(MessageCipher, DecryptionKeepsEveryPlaintextByte) {
    const std::string plain = "user\0with\0nuls:"s;
    Message message(0, 241, "", "", plain.data(), static_cast<int32_t>(plain.size()));
    ASSERT_TRUE(message.EncryptPayload());
    EXPECT_NE(message.GetPayload(), plain);
    ASSERT_TRUE(message.DecryptPayload());
    EXPECT_EQ(message.GetPayload(), plain);
    // All 15 plaintext bytes, NULs included, come back, and a NUL follows them.
    EXPECT_EQ(message.GetPayloadData()[plain.size()], '\0');
}

TEST_F(MessageCipher, FailedDecryptionLeavesNoPayloadAndCodeZeroIsLeftAlone) {
    // These 17 bytes are not a whole number of 8-byte blocks, so decryption fails and the payload
    // is emptied.
    Message broken(0, 241, "", "", "not a whole block");
    EXPECT_FALSE(broken.DecryptPayload());
    EXPECT_EQ(broken.GetPayloadLength(), 0);

    // With code 0, DecryptPayload reports success and leaves the bytes as they were.
    Message zero(0, 0, "", "", "anything");
    EXPECT_TRUE(zero.DecryptPayload());
    EXPECT_EQ(zero.GetPayload(), "anything");
}

}  // namespace
