/*
 * Turns a stream or a raw descriptor into whole script lines. The descriptor reader keeps the
 * bytes after the last line break in pending_ until more bytes arrive.
 */
#include "tools/comhost/script_lines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <istream>

namespace comhost {

ScriptLines::Next StreamLines::Take(std::string* line) {
    return std::getline(in_, *line) ? Next::Line : Next::End;
}

ScriptLines::Next DescriptorLines::Take(std::string* line) {
    for (;;) {
        const std::string::size_type end = pending_.find('\n');
        if (end != std::string::npos) {
            *line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return Next::Line;
        }
        // Once input has ended, bytes without a final line break are handed out as one last line,
        // and End follows.
        if (ended_) {
            if (pending_.empty()) return Next::End;
            *line = std::move(pending_);
            pending_.clear();
            return Next::Line;
        }
        pollfd input{fd_, POLLIN, 0};
        const int ready = ::poll(&input, 1, waitMs_);
        // A timeout or an interrupted wait gives NotYet, so the caller can run window events
        // before asking again.
        if (ready == 0 || (ready < 0 && errno == EINTR)) return Next::NotYet;
        char buffer[4096];
        const ssize_t got = ready < 0 ? -1 : ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            pending_.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            return Next::NotYet;
        } else {
            ended_ = true;
        }
    }
}

}  // namespace comhost
