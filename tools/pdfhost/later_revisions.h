// What the revisions appended after a signed one change. A later revision
// that only adds a signature (a signature field with its widget, value and
// appearance, listed in the form and on its page, or an empty signature
// field given its value and appearance) changes nothing the signer saw;
// anything else is a change, named by the objects it touches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdfhost {

struct LaterRevisions {
    int count = 0;                     // complete revisions after the signed bytes
    std::vector<std::string> changes;  // empty when each of them adds signatures only
};

// True when the file open as `fd` has a revision's end at byte `end`: its
// bytes before it end with "%%EOF" and line ends only.
bool EndsRevision(int fd, int64_t end);

// The file open as `fd` (`fileSize` bytes) after the first `signedEnd`
// bytes, which a valid signature covers.
LaterRevisions ReadLaterRevisions(int fd, int64_t fileSize, int64_t signedEnd);

}  // namespace pdfhost
