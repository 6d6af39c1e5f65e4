/*
 * Appends developer notes to the file or to stderr named by ORVO_DEBUG_OUTPUT, one
 * newline-terminated line per call, serialised by a process-wide mutex.
 */
#include "platform/winapi/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/helpers/files.h"

namespace orvo::debug {

namespace {

std::mutex g_mutex;

}  // namespace

void Output(const std::string& text) {
    const char* target = std::getenv("ORVO_DEBUG_OUTPUT");
    if (!target || !*target) return;
    // One line per call, so notes from several threads never run together.
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
    std::lock_guard<std::mutex> lock(g_mutex);
    if (std::strcmp(target, "stderr") == 0) {
        files::WriteAll(STDERR_FILENO, line);
        return;
    }
    // The file is opened and closed on every call, so a target that was removed is created again.
    // If the file cannot be opened, the note is dropped without any report.
    int fd = open(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    files::WriteAll(fd, line);
    close(fd);
}

}  // namespace orvo::debug
