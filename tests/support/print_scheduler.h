// A print scheduler of the test's own: cupsd in the foreground with its
// configuration, spool and socket inside a folder of the test, queues whose
// device is a file, CUPS_SERVER naming its socket. Stopped by its pid.
#pragma once

#include <string>

namespace orvo::test {

struct FileQueueOptions {
    std::string paper = "Letter";  // "Letter" or "A4": the queue's default paper
    int dpi = 300;                 // the queue's default resolution
    // Filter of the queue: true copies the job's PDF byte for byte into the
    // output file; false gives a PostScript printer (ghostscript).
    bool pdf = true;
};

class PrintScheduler {
public:
    PrintScheduler() = default;
    ~PrintScheduler() { Stop(); }
    PrintScheduler(const PrintScheduler&) = delete;
    PrintScheduler& operator=(const PrintScheduler&) = delete;

    // Starts the scheduler in a fresh folder under the test's folder and
    // points CUPS_SERVER and CUPS_SERVERROOT of this process at it (programs
    // the test starts inherit them). False when it did not come up.
    bool Start();

    // Adds an enabled queue that writes every job into OutputPath(name).
    bool AddFileQueue(const std::string& name, const FileQueueOptions& options = {});
    bool SetDefault(const std::string& name);
    std::string OutputPath(const std::string& name) const;

    // Waits until every job has ended; false when one ended other than
    // completed (stopped, cancelled, aborted) or time ran out.
    bool WaitForJobs(int timeoutMs = 30000);
    int CompletedJobs();

    // Stops the scheduler, restores the environment and removes the folder.
    void Stop();

    const std::string& Folder() const { return folder_; }
    const std::string& Socket() const { return socket_; }

private:
    int pid_ = -1;
    std::string folder_;
    std::string socket_;
};

}  // namespace orvo::test
