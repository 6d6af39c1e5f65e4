#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/connection/md5.h"
#include "launcher/connection/md5_lanes.h"
#include "launcher/connection/update_hashing.h"
#include "platform/helpers/reused_threads.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace {

using namespace std::string_literals;

TEST(Md5, TextDigestsAreTheReferenceValuesInUppercase) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", ""},  // an empty text has no digest
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
        {"abc\0def"s, "900150983CD24FB0D6963F7D28E17F72"},  // hashed up to the NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wxMD5::DigestOfText(c.text), c.digest);
        wxMD5 md5(c.text);
        EXPECT_EQ(md5.Digest(), c.digest);
    }
    EXPECT_EQ(wxMD5().Digest(), "");
}

TEST(Md5, ContextGivesTheSameDigestWhateverThePieces) {
    std::string data;
    for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7 + 3);
    unsigned char whole[16];
    Md5Context context;
    context.Update(data.data(), data.size());
    context.Final(whole);
    for (size_t step : {1u, 3u, 63u, 64u, 65u, 127u, 999u}) {
        SCOPED_TRACE(step);
        Md5Context pieces;
        for (size_t at = 0; at < data.size(); at += step) pieces.Update(data.data() + at, std::min(step, data.size() - at));
        unsigned char digest[16];
        pieces.Final(digest);
        EXPECT_EQ(orvo::text::Hex({reinterpret_cast<const char*>(digest), 16}),
                  orvo::text::Hex({reinterpret_cast<const char*>(whole), 16}));
    }
}

TEST(Md5, DigestsCompareWithoutRegardToCase) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"900150983CD24FB0D6963F7D28E17F72", "900150983cd24fb0d6963f7d28e17f72", true},
        {"900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F73", false},
        {"900150983CD24FB0D6963F7D28E17F72", "900150983CD24FB0D6963F7D28E17F7", false},
        {"", "", true},
        {"", "D41D8CD98F00B204E9800998ECF8427E", false},
    };
    for (const auto& c : cases) EXPECT_EQ(wxMD5::SameDigest(c.a, c.b), c.same) << c.a << " / " << c.b;
}

class Md5File : public ::testing::Test {
protected:
    void SetUp() override { folder_ = orvo::test::MakeTempFolder("md5"); }
    std::string folder_;
};

TEST_F(Md5File, FilesMissingEmptyChangedAndNotRegular) {
    const std::string path = folder_ + "/f.bin";
    EXPECT_EQ(wxMD5::DigestOfFile(path), "") << "missing";
    orvo::test::WriteFile(path, "");
    EXPECT_EQ(wxMD5::DigestOfFile(path), "D41D8CD98F00B204E9800998ECF8427E") << "existing and empty";

    wxMD5 md5;
    md5.SetSourceFile(path);
    orvo::test::WriteFile(path, "abc");
    EXPECT_EQ(md5.Digest(), "900150983CD24FB0D6963F7D28E17F72");
    orvo::test::WriteFile(path, "a");
    EXPECT_EQ(md5.Digest(), "0CC175B9C0F1B6A831C399E269772661") << "computed anew";

    EXPECT_EQ(wxMD5::DigestOfFile(folder_), "") << "a folder";
    EXPECT_EQ(wxMD5::DigestOfFile("/dev/zero"), "") << "a device never ends";
    const std::string fifo = folder_ + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(wxMD5::DigestOfFile(fifo), "") << "a pipe nobody writes";
}

TEST_F(Md5File, UnreadableFileHasNoDigest) {
    // A regular file that opens but fails to read, for root too: the
    // process's own memory at offset 0, which is never mapped.
    EXPECT_EQ(wxMD5::DigestOfFile("/proc/self/mem"), "") << "a read that fails";
    // Without the right to read it (which binds everyone but root).
    const std::string path = folder_ + "/locked";
    orvo::test::WriteFile(path, "secret");
    ::chmod(path.c_str(), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(wxMD5::DigestOfFile(path), "") << "no right to read";
    }
}

TEST_F(Md5File, LargeFileIsStreamedAndMatchesTheSystemTool) {
    // Not a multiple of the block size, with every byte value.
    const std::string path = folder_ + "/large.bin";
    {
        std::ofstream out(path, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int round = 0; round < 40; ++round) {
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + round) & 0xFF);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.write("tail!", 5);
    }
    std::string tool;
    ASSERT_EQ(orvo::test::RunProgram({"/usr/bin/md5sum", path}, &tool), 0);
    EXPECT_EQ(wxMD5::DigestOfFile(path), orvo::text::Upper(tool.substr(0, 32)));
}

// Many files digested side by side (and with threads) give exactly the
// one-file digests: sizes around the block and padding edges and the read
// buffer's size, files that end early or late in the lanes, and entries
// with no digest (missing, a folder, a pipe, unreadable) among them.
TEST_F(Md5File, ManyFilesAtOnceGiveTheOneFileDigests) {
    const size_t sizes[] = {0,      1,      3,          55,     56,     57,     63,     64,     65,
                            119,    120,    121,        127,    128,    129,    1000,   4096,   16383,
                            16384,  16385,  16384 + 56, 32767,  32768,  32769,  32768 + 56, 65535,
                            65536,  65537,  131071,     131072, 131073, 262143, 262144, 262145,
                            262144 + 56, 524288 + 7, 3 * 1048576 + 13};
    std::vector<std::string> paths;
    uint32_t x = 12345;
    for (size_t size : sizes) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        paths.push_back(folder_ + "/f" + std::to_string(paths.size()) + ".bin");
        orvo::test::WriteFile(paths.back(), bytes);
    }
    const std::string fifo = folder_ + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> odd = {folder_ + "/missing", folder_, fifo, "/proc/self/mem", "/dev/zero"};
    for (size_t i = 0; i < odd.size(); ++i) paths.insert(paths.begin() + static_cast<long>(3 + 5 * i), odd[i]);
    std::vector<std::string> expected;
    for (const auto& path : paths) expected.push_back(wxMD5::DigestOfFile(path));
    for (const bool avx2Only : {false, true}) {
        md5_lanes::UseAvx2Only(avx2Only);
        for (unsigned threads : {1u, 2u, 3u, 5u, 0u}) {  // 5: eight lanes or fewer a thread
            const std::vector<std::string> digests = DigestFiles(paths, threads);
            ASSERT_EQ(digests.size(), paths.size());
            for (size_t i = 0; i < paths.size(); ++i) {
                EXPECT_EQ(digests[i], expected[i])
                    << paths[i] << " with " << threads << " thread(s)" << (avx2Only ? ", AVX2 only" : "");
            }
        }
        // The same file many times over, more than the lanes hold.
        const std::vector<std::string> same(21, paths[10]);
        for (const auto& digest : DigestFiles(same, 1)) EXPECT_EQ(digest, wxMD5::DigestOfFile(paths[10]));
    }
    md5_lanes::UseAvx2Only(false);
}

// Paths handed over one by one, sometimes slower than the threads digest
// them (lanes then run part-full, or every lane waits), and more or fewer
// than announced: still exactly the one-file digests, in the order given.
TEST_F(Md5File, PathsHandedOverOneByOneGiveTheOneFileDigests) {
    std::vector<std::string> paths;
    uint32_t x = 777;
    for (size_t size : {0u, 5u, 64u, 1000u, 32768u, 40000u, 100000u, 300000u, 700001u}) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        paths.push_back(folder_ + "/g" + std::to_string(paths.size()) + ".bin");
        orvo::test::WriteFile(paths.back(), bytes);
    }
    paths.push_back(folder_ + "/missing");
    std::vector<std::string> all;
    for (int round = 0; round < 4; ++round) all.insert(all.end(), paths.begin(), paths.end());
    std::vector<std::string> expected;
    for (const auto& path : all) expected.push_back(wxMD5::DigestOfFile(path));
    const struct {
        size_t announced;
        unsigned threads;
    } cases[] = {{all.size(), 1}, {all.size(), 3}, {all.size(), 0}, {3, 2}, {400, 0}};
    for (const auto& c : cases) {
        FileDigests digests(c.announced, c.threads);
        for (size_t i = 0; i < all.size(); ++i) {
            digests.Add(all[i]);
            if (i % 7 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        const std::vector<std::string> got = digests.Finish();
        ASSERT_EQ(got.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(got[i], expected[i]) << all[i] << ", " << c.announced << " announced, " << c.threads << " thread(s)";
        }
    }
}

// Threads made ahead of a check are as many distinct threads as a check
// uses beside its caller, and the check that follows gives the same digests.
TEST_F(Md5File, ThreadsMadeAheadAreDistinctAndTheDigestsStayTheSame) {
    std::vector<std::string> paths;
    for (size_t size : {0u, 100u, 20000u, 70000u}) {
        paths.push_back(folder_ + "/p" + std::to_string(paths.size()) + ".bin");
        orvo::test::WriteFile(paths.back(), std::string(size, static_cast<char>('a' + paths.size())));
    }
    std::vector<std::string> expected;
    for (const auto& path : paths) expected.push_back(wxMD5::DigestOfFile(path));

    // (Kept threads of earlier checks in this process count too.)
    const size_t wanted = std::min(orvo::threads::UsableProcessors(), 8u) - 1;
    PrepareFileDigests();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (orvo::threads::IdleCount() < wanted && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(orvo::threads::IdleCount(), wanted);
    EXPECT_EQ(DigestFiles(paths), expected);
}

}  // namespace
