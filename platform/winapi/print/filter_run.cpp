#include "platform/winapi/print/filter_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/helpers/files.h"
#include "platform/winapi/print/cups_library.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/temp_files.h"

namespace orvo::print {

namespace {

// The scheduler's filter runner lives in sbin, which a user's PATH may lack.
std::string FilterRunner() {
    if (const char* set = std::getenv("ORVO_CUPSFILTER"); set && *set) return set;
    for (const char* path : {"/usr/sbin/cupsfilter", "/usr/local/sbin/cupsfilter"}) {
        if (access(path, X_OK) == 0) return path;
    }
    return "cupsfilter";
}

// The queue's driver description as the scheduler serves it, in a temp
// file; empty when the queue has none (a driverless printer).
std::string FetchDriverDescription(const std::string& queue) {
    if (!Cups()) return "";
    std::string path = temp::TempFolder() + "orvo-ppd-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return "";
    http_status_t status = Cups()->cupsGetFd(CUPS_HTTP_DEFAULT, ("/printers/" + queue + ".ppd").c_str(), fd);
    close(fd);
    if (status != HTTP_STATUS_OK) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace

bool RunPrinterFilters(const Printer& printer, const std::string& jobFile, const std::string& title,
                       const std::string& outputFile) {
    std::string queue = printer.name.substr(0, printer.name.find('/'));
    const std::string ppd = FetchDriverDescription(queue);
    if (ppd.empty()) {
        std::string bytes;
        return paths::ReadFile(jobFile, &bytes) && paths::WriteFileAtomic(outputFile, bytes);
    }

    // The filters write the job into the private temporary file; an empty
    // or failed run leaves the output file as it was.
    files::AtomicFile output(outputFile);
    bool ok = output.ok();
    if (ok) {
        process::StartOptions options;
        options.argv = {FilterRunner(), "-p", ppd, "-m", "printer/" + queue, "-e", "-t", title};
        if (!printer.paper.name.empty()) {
            options.argv.push_back("-o");
            options.argv.push_back("media=" + printer.paper.name);
        }
        options.argv.push_back(jobFile);
        options.makeExecutable = false;
        options.stdoutPath = output.TempPath();
        options.stderrPath = "/dev/null";
        process::StartResult started = process::Start(options);
        ok = started.ok() && process::Wait(started.pid, -1).exitCode == 0;
        struct stat st {};
        ok = ok && fstat(output.fd(), &st) == 0 && st.st_size > 0 && output.Commit();
    }
    unlink(ppd.c_str());
    return ok;
}

}  // namespace orvo::print
