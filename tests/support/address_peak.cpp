/*
 * Runs a step in a forked child and reports how much the child's VmPeak in /proc/self/status grew.
 * The child writes that difference as a raw long into a pipe. The parent reads it, then reaps the
 * child. A short read or an unclean exit gives -1.
 */
#include "support/address_peak.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvo::test {

namespace {

// A "VmPeak:"-like line of /proc/self/status, in kilobytes; -1 when absent.
long StatusKilobytes(const char* key) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, status)) {
        // A later matching line overwrites an earlier one; atol skips the spaces after the key and
        // stops at the unit.
        if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atol(line + std::strlen(key));
    }
    std::fclose(status);
    return value;
}

}  // namespace

long AddressPeakKilobytes(const std::function<void()>& step) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        close(fds[0]);
        const long before = StatusKilobytes("VmPeak:");
        step();
        const long grown = StatusKilobytes("VmPeak:") - before;
        const bool sent = write(fds[1], &grown, sizeof grown) == static_cast<ssize_t>(sizeof grown);
        // _exit keeps the forked child from flushing stdio buffers copied from the parent or
        // running its exit handlers.
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    long grown = -1;
    if (read(fds[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) grown = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? grown : -1;
}

}  // namespace orvo::test
