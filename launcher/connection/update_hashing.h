// MD5 of many files at once. The files are spread over a few threads; the
// digests come back in the order of the paths, so a caller that walks the
// results in manifest order sees exactly what a one-by-one walk would see.
#pragma once

#include <string>
#include <vector>

// wxMD5::DigestOfFile of each path ("" for a missing file), in input order.
// `threads` 0 picks the number of processors it may use (at most 8).
std::vector<std::string> DigestFiles(const std::vector<std::string>& paths, unsigned threads = 0);
