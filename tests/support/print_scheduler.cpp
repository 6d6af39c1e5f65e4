/*
 * Runs a private CUPS scheduler for print tests. Start writes cupsd's two configuration files into
 * a fresh temp folder and launches cupsd in the foreground on a Unix socket there. It then points
 * this process's CUPS client at that socket through environment variables and waits until lpstat
 * reports the scheduler running. AddFileQueue adds queues that print to files under out/ through a
 * generated PPD, and WaitForJobs and CompletedJobs query jobs over the same connection. Stop kills
 * the scheduler, clears the environment and deletes the folder; the other calls rely on what Start
 * set up.
 */
#include "print_scheduler.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/winapi/process.h"
#include "test_env.h"

namespace orvo::test {

namespace {

// The filters run as user lp: every folder on the way must be traversable.
constexpr mode_t kOpen = 0755;

std::string FilesConf(const std::string& d) {
    return "ServerRoot " + d + "/etc\nRequestRoot " + d + "/spool\nTempDir " + d + "/spool/tmp\nCacheDir " + d +
           "/cache\nStateDir " + d + "/run\nErrorLog " + d + "/log/error_log\nAccessLog " + d +
           "/log/access_log\nPageLog " + d + "/log/page_log\nPrintcap " + d +
           "/run/printcap\nFileDevice Yes\nSystemGroup root\nLogFileGroup root\n";
}

std::string ServerConf(const std::string& socket) {
    // Listens only on the socket, with no browsing or web interface, and with a policy that allows
    // every operation without authentication, so tests need no credentials.
    return "LogLevel warn\nListen " + socket +
           "\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\nDefaultAuthType None\n"
           "IdleExitTimeout 0\nPreserveJobFiles No\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
           "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
           "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
}

// A small driver description: Letter and A4 with their printable areas,
// one resolution, and one filter.
std::string Ppd(const FileQueueOptions& o) {
    const std::string res = std::to_string(o.dpi) + "dpi";
    std::string ppd =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ORVOTEST.PPD\"\n*Manufacturer: \"Orvo\"\n"
        "*Product: \"(Test printer)\"\n*ModelName: \"Orvo test printer\"\n*ShortNickName: \"Orvo test printer\"\n"
        "*NickName: \"Orvo test printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
        "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n*cupsVersion: 2.4\n";
    // With pdf set, the queue's output is PDF passed through gziptoany; otherwise PostScript goes
    // to the file with no filter ("-").
    ppd += o.pdf ? "*cupsFilter2: \"application/pdf application/pdf 0 gziptoany\"\n"
                 : "*cupsFilter2: \"application/vnd.cups-postscript application/postscript 0 -\"\n";
    ppd += "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
           "*DefaultResolution: " + res + "\n*Resolution " + res + "/" + res + ": \"\"\n*CloseUI: *Resolution\n";
    for (const char* kind : {"PageSize", "PageRegion"}) {
        // Sizes are in points: 612 x 792 is Letter (8.5 x 11 inches at 72 points per inch), and
        // 595 x 842 is A4.
        ppd += std::string("*OpenUI *") + kind + "/Media Size: PickOne\n*OrderDependency: 10 AnySetup *" + kind +
               "\n*Default" + kind + ": " + o.paper + "\n*" + kind +
               " Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*" + kind +
               " A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *" + kind + "\n";
    }
    // ImageableArea gives the printable box as left, bottom, right and top in points; for Letter,
    // 18 36 594 756 leaves margins of 18 at the sides and 36 at top and bottom, and A4 gets the
    // same.
    ppd += "*DefaultImageableArea: " + o.paper +
           "\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n*ImageableArea A4/A4: \"18 36 577 806\"\n"
           "*DefaultPaperDimension: " + o.paper +
           "\n*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n";
    return ppd;
}

// Runs an administration command with its output in the folder's log;
// on failure the log goes to stderr, where the test's output shows it.
// On a loaded machine the scheduler now and then refuses a connection just
// after it answered one ("Unable to connect to server"): such a command is
// tried again.
bool Admin(const std::string& folder, std::vector<std::string> argv) {
    process::StartOptions options;
    options.argv = std::move(argv);
    options.makeExecutable = false;
    options.stdoutPath = folder + "/log/admin.out";
    options.stderrPath = folder + "/log/admin.out";
    process::StartResult started;
    for (int attempt = 0; attempt < 20; ++attempt) {
        started = process::Start(options);
        if (started.ok() && process::Wait(started.pid, 60000).exitCode == 0) return true;
        // Only a refused connection is retried; any other failure stops at once and is reported.
        if (ReadFile(options.stdoutPath).find("Unable to connect") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "%s failed (%s):\n%s\n", options.argv[0].c_str(), started.error.c_str(),
                 ReadFile(options.stdoutPath).c_str());
    std::fprintf(stderr, "scheduler log:\n%s\n", ReadFile(folder + "/log/error_log").c_str());
    return false;
}

}  // namespace

bool PrintScheduler::Start() {
    Stop();
    if (TestRoot().empty()) ResetTestEnvironment();
    chmod(TestRoot().c_str(), kOpen);
    folder_ = MakeTempFolder("cups");
    // The empty entry makes the folder itself; chmod follows mkdir because mkdir's mode is
    // narrowed by the umask.
    for (const char* sub : {"", "/etc", "/spool", "/spool/tmp", "/cache", "/run", "/log", "/out"}) {
        std::string path = folder_ + sub;
        mkdir(path.c_str(), kOpen);
        chmod(path.c_str(), kOpen);
    }
    socket_ = folder_ + "/cups.sock";
    WriteFile(folder_ + "/etc/cups-files.conf", FilesConf(folder_));
    WriteFile(folder_ + "/etc/cupsd.conf", ServerConf(socket_));

    process::StartOptions options;
    // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and Stop can signal it.
    options.argv = {"/usr/sbin/cupsd", "-f", "-c", folder_ + "/etc/cupsd.conf", "-s", folder_ + "/etc/cups-files.conf"};
    options.makeExecutable = false;
    options.stdoutPath = folder_ + "/log/cupsd.out";
    options.stderrPath = folder_ + "/log/cupsd.out";
    process::StartResult started = process::Start(options);
    if (!started.ok()) return false;
    pid_ = started.pid;

    setenv("CUPS_SERVER", socket_.c_str(), 1);
    setenv("CUPS_SERVERROOT", (folder_ + "/etc").c_str(), 1);
    // cupsSetServer(nullptr) drops any server already chosen, so later CUPS calls in this process
    // read CUPS_SERVER again.
    cupsSetServer(nullptr);
    // Polls up to 1000 times with 10 ms pauses, about ten seconds plus the time lpstat takes, and
    // gives up early once cupsd has exited.
    for (int i = 0; i < 1000; ++i) {
        if (RunProgram({"lpstat", "-r"}) == 0) return true;
        if (!process::IsRunning(pid_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop();
    return false;
}

bool PrintScheduler::AddFileQueue(const std::string& name, const FileQueueOptions& options) {
    const std::string ppd = folder_ + "/" + name + ".ppd";
    WriteFile(ppd, Ppd(options));
    // The scheduler puts its own default paper into a new queue's driver
    // description; the queue's paper is set once it exists.
    return Admin(folder_, {"lpadmin", "-p", name, "-E", "-v", "file://" + OutputPath(name), "-P", ppd}) &&
           Admin(folder_, {"lpadmin", "-p", name, "-o", "PageSize=" + options.paper});
}

bool PrintScheduler::SetDefault(const std::string& name) { return Admin(folder_, {"lpadmin", "-d", name}); }

std::string PrintScheduler::OutputPath(const std::string& name) const { return folder_ + "/out/" + name + ".out"; }

bool PrintScheduler::WaitForJobs(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        cups_job_t* jobs = nullptr;
        int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        bool pending = false;
        bool failed = false;
        for (int i = 0; i < count; ++i) {
            // States below stopped are pending, held or processing; a stopped, canceled or aborted
            // job counts as failure and ends the wait at once, even while other jobs are still
            // pending.
            if (jobs[i].state < IPP_JSTATE_STOPPED) pending = true;
            if (jobs[i].state == IPP_JSTATE_STOPPED || jobs[i].state == IPP_JSTATE_CANCELED ||
                jobs[i].state == IPP_JSTATE_ABORTED) {
                failed = true;
            }
        }
        cupsFreeJobs(count, jobs);
        if (failed) return false;
        if (!pending) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int PrintScheduler::CompletedJobs() {
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
    cupsFreeJobs(count, jobs);
    // A count of -1 from cupsGetJobs2 is an error and counts as no completed jobs.
    return count < 0 ? 0 : count;
}

void PrintScheduler::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // If the scheduler has not exited ten seconds after SIGTERM, it is killed and reaped
        // without a time limit.
        if (process::Wait(pid_, 10000).status == process::WaitStatus::TimedOut) {
            kill(pid_, SIGKILL);
            process::Wait(pid_, -1);
        }
        pid_ = -1;
        // Clearing the variables and resetting the library's server sends later CUPS calls back to
        // the default server.
        unsetenv("CUPS_SERVER");
        unsetenv("CUPS_SERVERROOT");
        cupsSetServer(nullptr);
    }
    // The whole temp folder goes, including the spool, the logs and the queue output.
    if (!folder_.empty()) RunProgram({"rm", "-rf", folder_});
    folder_.clear();
    socket_.clear();
}

}  // namespace orvo::test
