// MD5 of many files at once on one thread: sixteen files side by side in
// two groups of the eight 32-bit lanes of the processor's 256-bit vector
// unit, so one pass of the rounds digests a block of each. MD5 is a chain
// of dependent steps within a file, so a single file leaves most of a core
// idle; sixteen keep it busy (several times the bytes per second of one
// file at a time on one core). When fewer than three files remain in the
// lanes, each goes on alone through the cryptographic library from where
// its lane stopped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace md5_lanes {

// Whether this processor has the vector unit the lanes need.
bool Available();
// Tests: the plain vector rounds even where the wider instruction set is
// there (both must give the same digests).
void UseAvx2Only(bool only);
// Makes the calling thread's lane buffers now (they are kept for the
// thread's life), so that its first digests do not wait for them.
void PrepareThread();

// Where hashing threads take their files from, one at a time: the path and
// the string its digest goes to (32 uppercase hexadecimal characters, ""
// for a path that is missing, not a regular file or unreadable). Both stay
// in place until every thread taking from the feed has returned.
class FileFeed {
public:
    struct File {
        const std::string* path = nullptr;
        std::string* digest = nullptr;
    };
    enum class Taken { kFile, kNotYet, kEnded };

    virtual ~FileFeed() = default;
    // The next file. With `wait` it blocks until a file is there or none
    // will come (never kNotYet); without, kNotYet says none is there yet.
    virtual Taken Take(bool wait, File* file) = 0;
};

// Digests files taken from `feed` until it ends: exactly the digests
// wxMD5::DigestOfFile gives. Several threads may share one feed. At most
// `lanes` files are digested side by side (so that threads sharing a few
// files each get some); below three, files go one at a time.
void DigestFed(FileFeed* feed, int lanes = 8);

}  // namespace md5_lanes
