/*
 * Writes debug text, one line per call, to the place named by the ORVO_DEBUG_OUTPUT environment
 * variable: standard error for the value "stderr", otherwise a file that is appended to. With the
 * variable unset or empty, nothing is written.
 */
#include "platform/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orvo::debug {

namespace {

std::mutex g_mutex;

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; any other error, or a write of zero bytes, gives up
        // silently and leaves the line partly written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void Output(const std::string& text) {
    const char* target = std::getenv("ORVO_DEBUG_OUTPUT");
    if (!target || !*target) return;
    // One line per call, so notes from several threads never run together.
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard<std::mutex> lock(g_mutex);
    if (std::strcmp(target, "stderr") == 0) {
        WriteAll(STDERR_FILENO, line);
        return;
    }
    // The file is reopened for each line, so it can be moved or deleted between calls. When
    // created, it gets owner-only permissions.
    int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteAll(fd, line);
    close(fd);
}

}  // namespace orvo::debug
