// Start to the first window shown: imbrel with a new document beside the
// toolkit's least program that shows a frame, and beside the same frame with
// bars of imbrel's window's shape made by the toolkit alone (the share of the
// start that any window with such bars pays; imbrel's own share, over that
// frame, is the goal). Each run is a fresh process; its time ends when the
// X server maps its first top-level window (seen from here, so every side
// is timed the same way). The sides take turns.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/child.h"
#include "bench/support/samples.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = -1;
    double cpuSeconds = 0;  // the process's CPU time (all threads) until then
    size_t libraries = 0;   // shared objects mapped when the window came
};

// The process's window: GTK names the pid on its top-level windows.
bool WindowOfProcess(Display* display, Window window, pid_t pid) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read = XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                         &after, &data) == Success;
    const bool ours = read && data && count == 1 && format == 32 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
    if (data) XFree(data);
    return ours;
}

// The CPU time of the whole process so far, ended threads included, in
// nanoseconds: /proc's user and system times count in clock ticks (10 ms),
// as coarse as a tenth of a start. -1 when the clock cannot be read.
double CpuSecondsOf(pid_t pid) {
    clockid_t clock{};
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return -1;
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

size_t LibrariesOf(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) names.insert(line.substr(slash));
    }
    return names.size();
}

Run Once(Display* display, const std::vector<std::string>& argv,
         const std::vector<std::pair<std::string, std::string>>& extraEnv) {
    orvo::process::StartOptions options = orvo::bench::Program(argv);
    options.environment = extraEnv;

    XSync(display, True);  // nothing of an earlier run is left to read
    Run run;
    const Clock::time_point start = Clock::now();
    const int pid = orvo::bench::Start(options);
    if (pid <= 0) return run;
    const int fd = ConnectionNumber(display);
    while (run.seconds < 0 && Clock::now() - start < std::chrono::seconds(60)) {
        if (!XPending(display)) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 100000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && WindowOfProcess(display, event.xmap.window, pid)) {
            run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            run.cpuSeconds = CpuSecondsOf(pid);
            run.libraries = LibrariesOf(pid);
        }
    }
    orvo::bench::Stop(pid);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // A round's ratio spreads widely (0.8-2.5): the median of fewer rounds
    // moves by a tenth from one run to the next.
    int samples = 60;
    const std::string bin = ORVO_BIN_DIR;
    std::string ours = bin + "/imbrel", peer = bin + "/imbrel_start_trivial_frame";
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            help = true;
        } else if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--ours") == 0 && i + 1 < argc) {
            ours = argv[++i];
        } else if (std::strcmp(argv[i], "--peer") == 0 && i + 1 < argc) {
            peer = argv[++i];
        } else {
            samples = 0;
            break;
        }
    }
    if (help || samples <= 0) {
        std::fprintf(help ? stdout : stderr,
                     "usage: %s [--samples N] [--ours PROGRAM] [--peer PROGRAM]\n"
                     "Times imbrel (a new document), a trivial toolkit frame, and that frame with bars of imbrel's\n"
                     "window's shape made of blank entries (\"frame + bars\"), from the process's start to its first\n"
                     "window being mapped, in turns, and prints the medians, spreads and their ratios (wall time,\n"
                     "and the CPU time all the process's threads used until then).\n"
                     "--ours and --peer put other programs in their places (another build, say); the peer is also\n"
                     "run with --bars.\n"
                     "Needs a display (xvfb-run -a).\n",
                     argv[0]);
        return help ? 0 : 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no display (run under xvfb-run -a)\n", argv[0]);
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    // imbrel keeps its registry, trace and profile under a root of its own here.
    char folderTemplate[] = "/tmp/imbrel-start-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate) ? folderTemplate : "";
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ORVO_ROOT", folder}, {"ORVO_MSGBOX_LOG", folder + "/boxes.log"}, {"ORVO_MSGBOX_ANSWERS", "cancel"}};
    struct Side {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> seconds;
        std::vector<double> cpuSeconds;
        size_t libraries = 0;
    };
    Side sides[3] = {{"imbrel", {ours}, {}, {}, 0},
                     {"trivial frame", {peer}, {}, {}, 0},
                     {"frame + bars", {peer, "--bars"}, {}, {}, 0}};
    for (int round = 0; round < samples; ++round) {
        for (int k = 0; k < 3; ++k) {
            Side& side = sides[(round + k) % 3];
            const Run run = Once(display, side.argv, env);
            if (run.seconds < 0) {
                std::fprintf(stderr, "%s showed no window within 60 s\n", side.name);
                return 1;
            }
            if (run.cpuSeconds < 0) {
                std::fprintf(stderr, "the CPU clock of %s could not be read\n", side.name);
                return 1;
            }
            side.seconds.push_back(run.seconds);
            side.cpuSeconds.push_back(run.cpuSeconds);
            side.libraries = run.libraries;
        }
    }
    XCloseDisplay(display);
    if (!folder.empty()) std::filesystem::remove_all(folder);

    std::printf("start to the first window shown, %d rounds (load %s)\n", samples, orvo::bench::LoadAverage().c_str());
    using orvo::bench::RoundRatios;
    using orvo::bench::SpreadOf;
    using orvo::bench::Text;
    for (const Side& side : sides)
        std::printf("  %-14s wall %s s, CPU %s s, %zu shared libraries mapped at that moment\n", side.name,
                    Text(SpreadOf(side.seconds), "%.3f").c_str(), Text(SpreadOf(side.cpuSeconds), "%.2f").c_str(),
                    side.libraries);
    const auto ratio = [](const char* label, const Side& side, const Side& base, const char* goal) {
        std::printf("  %s, round by round: wall %s, CPU %s (%s)\n", label,
                    Text(SpreadOf(RoundRatios(side.seconds, base.seconds))).c_str(),
                    Text(SpreadOf(RoundRatios(side.cpuSeconds, base.cpuSeconds))).c_str(), goal);
    };
    ratio("imbrel / trivial frame", sides[0], sides[1], "no goal");
    ratio("frame + bars / trivial frame", sides[2], sides[1], "the toolkit's share, no goal");
    ratio("imbrel / frame + bars", sides[0], sides[2], "imbrel's own share, goal: at most 1.15");
    return 0;
}
