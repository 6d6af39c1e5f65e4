// MD5 of many files at once on one thread: sixteen files side by side in
// two groups of the eight 32-bit lanes of the processor's 256-bit vector
// unit, so one pass of the rounds digests a block of each. MD5 is a chain
// of dependent steps within a file, so a single file leaves most of a core
// idle; sixteen keep it busy (several times the bytes per second of one
// file at a time on one core). When fewer than three files remain in the
// lanes, each goes on alone through the cryptographic library from where
// its lane stopped.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace md5_lanes {

// Whether this processor has the vector unit the lanes need.
bool Available();
// Tests: the plain vector rounds even where the wider instruction set is
// there (both must give the same digests).
void UseAvx2Only(bool only);

// Digests paths[i] into (*digests)[i] (32 uppercase hexadecimal characters,
// "" for a path that is missing, not a regular file or unreadable) for
// every i taken from `next` until it passes the end: several threads may
// share one counter. Exactly the digests wxMD5::DigestOfFile gives. At
// most `lanes` files are taken at a time (so that threads sharing a few
// files each get some); below three, files go one at a time.
void DigestTaken(const std::vector<std::string>& paths, std::atomic<size_t>* next, std::vector<std::string>* digests,
                 int lanes = 8);

}  // namespace md5_lanes
