// bench_update [--files N] [--mb M] [--equal] [--connections K] [--address A]
//              [--folder DIR] [--keep]
//
// Generates N files totalling M megabytes (of varying sizes, or all equal
// with --equal), serves them from the test host on A (127.0.0.2) and
// measures, in one run:
//   cold   ResourceUpdater filling an empty cache   vs  curl (16 in parallel)
//          fetching the same files from a threaded python3 http.server with
//          a listen backlog of 128 (the stock one takes 5 and stalls curl)
//   warm   Manifest parse + verification of the filled cache   vs  md5sum -c
//          and xargs -P8 md5sum
// and prints the times, ratios (below 1: faster than the peer), the peak
// memory of the process and the physical bound of the warm check (bytes /
// cores x the MD5 rate of one core). The
// defaults are the full-size case (2,000 files, 500 MB: about a minute,
// mostly spent generating the files); smaller sizes run in seconds. The
// machine's load shows in every figure: compare the ratios of one run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/md5.h"
#include "launcher/connection/resource_updater.h"
#include "launcher/connection/update_hashing.h"
#include "platform/paths.h"
#include "platform/process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Child {
    pid_t pid = -1;
    std::string firstLine;
};

// Starts argv with stdout on a pipe; waits for its first line when asked.
Child Spawn(std::vector<std::string> args, bool readLine, const std::string& folder = std::string()) {
    Child child;
    int out[2];
    if (pipe(out) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (readLine) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (readLine && child.pid > 0) {
        char c;
        pollfd p{out[0], POLLIN, 0};
        while (child.firstLine.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) {
            child.firstLine += c;
        }
    }
    close(out[0]);
    return child;
}

void Stop(Child& child) {
    if (child.pid <= 0) return;
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
}

int RunToEnd(std::vector<std::string> args, const std::string& folder = std::string()) {
    Child child = Spawn(std::move(args), false, folder);
    if (child.pid <= 0) return -1;
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForPort(const std::string& address, int port) {
    for (int i = 0; i < 200; ++i) {
        if (RunToEnd({"curl", "-s", "-o", "/dev/null", "http://" + address + ":" + std::to_string(port) + "/"}) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class Reports : public wxEvtHandler {
public:
    Reports() {
        Bind(EVT_RESOURCE_UPDATER_RESPONSE, [this](wxCommandEvent& e) { codes.push_back(e.GetInt()); });
        id = EventTargetHandler::Register(this);
    }
    ~Reports() override { EventTargetHandler::Unregister(id); }
    // Delivers events until one of `wanted` arrives after `from` reports.
    int WaitFor(std::initializer_list<int> wanted, size_t from) {
        const auto end = Clock::now() + std::chrono::minutes(30);
        while (Clock::now() < end) {
            wxTheApp->ProcessPendingEvents();
            for (size_t i = from; i < codes.size(); ++i) {
                for (int w : wanted) {
                    if (codes[i] == w) return w;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return 0;
    }
    std::vector<int> codes;
    uint32_t id;
};

struct Options {
    int files = 2000;
    int megabytes = 500;
    int connections = 16;
    std::string address = "127.0.0.2";
    std::string folder;
    bool keep = false;
    bool equal = false;
};

// The peer's server: threaded, quiet, with a backlog that takes every
// connection curl opens at once.
const char kPeerServer[] =
    "import functools, http.server, sys\n"
    "class Server(http.server.ThreadingHTTPServer):\n"
    "    request_queue_size = 128\n"
    "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
    "    def log_message(self, *args): pass\n"
    "Server((sys.argv[1], int(sys.argv[2])), functools.partial(Quiet, directory=sys.argv[3])).serve_forever()\n";

// Peak resident memory of this process so far, in MiB.
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// Bytes per second one core digests with the library's MD5.
double Md5Rate() {
    std::string buffer(64 << 20, 'm');
    const auto start = Clock::now();
    Md5Context context;
    for (int i = 0; i < 4; ++i) context.Update(buffer.data(), buffer.size());
    unsigned char digest[16];
    context.Final(digest);
    return 4.0 * static_cast<double>(buffer.size()) / Seconds(start);
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--files" && hasValue) {
            options->files = std::atoi(argv[++i]);
        } else if (arg == "--mb" && hasValue) {
            options->megabytes = std::atoi(argv[++i]);
        } else if (arg == "--connections" && hasValue) {
            options->connections = std::atoi(argv[++i]);
        } else if (arg == "--address" && hasValue) {
            options->address = argv[++i];
        } else if (arg == "--equal") {
            options->equal = true;
        } else if (arg == "--folder" && hasValue) {
            options->folder = argv[++i];
        } else if (arg == "--keep") {
            options->keep = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_update [--files N] [--mb M] [--equal] [--connections K] [--address A] "
                         "[--folder DIR] [--keep]\n");
            return false;
        }
    }
    return options->files > 0 && options->megabytes > 0 && options->connections > 0;
}

// Sizes that vary (a few tiny, most middling, a few large) and sum to `total`.
std::vector<size_t> FileSizes(int count, size_t total, std::mt19937_64& random) {
    std::vector<double> weights(count);
    std::lognormal_distribution<double> spread(0.0, 1.0);
    double sum = 0;
    for (auto& w : weights) sum += (w = spread(random));
    std::vector<size_t> sizes(count);
    size_t used = 0;
    for (int i = 0; i < count; ++i) used += (sizes[i] = static_cast<size_t>(weights[i] / sum * total));
    sizes.back() += total - used;
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 1;

    std::string root = options.folder;
    if (root.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-update-XXXXXX";
        if (!mkdtemp(pattern.data())) return 1;
        root = pattern;
    }
    setenv("ORVO_ROOT", (root + "/orvo").c_str(), 1);
    setenv("ORVO_MSGBOX_LOG", (root + "/boxes.txt").c_str(), 1);
    const std::string served = root + "/served";
    const std::string cache = root + "/app/bin/bench";
    const std::string curlOut = root + "/curl";
    orvo::paths::MakeFolders(served + "/client/data");
    orvo::paths::MakeFolders(served + "/usr1/conf");
    orvo::paths::MakeFolders(cache);
    orvo::paths::MakeFolders(curlOut);
    orvo::paths::WriteFileAtomic(served + "/usr1/conf/bvrunner.conf", "<orvo_runner/>");

    // The files.
    std::mt19937_64 random(20240601);
    const size_t totalBytes = static_cast<size_t>(options.megabytes) << 20;
    const std::vector<size_t> sizes = options.equal ? std::vector<size_t>(options.files, totalBytes / options.files)
                                                    : FileSizes(options.files, totalBytes, random);
    std::vector<std::string> names;
    std::vector<std::string> servedPaths;
    std::string block(1 << 20, '\0');
    for (int i = 0; i < options.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "data/f%05d.bin", i);
        names.push_back(name);
        servedPaths.push_back(served + "/client/" + name);
        std::ofstream out(servedPaths.back(), std::ios::binary);
        for (size_t left = sizes[i]; left > 0;) {
            for (size_t j = 0; j < block.size(); j += 8) {
                const uint64_t v = random();
                block.replace(j, 8, reinterpret_cast<const char*>(&v), 8);
            }
            const size_t n = std::min(left, block.size());
            out.write(block.data(), static_cast<std::streamsize>(n));
            left -= n;
        }
    }
    const std::vector<std::string> digests = DigestFiles(servedPaths);
    std::string xml = "<orvo_manifest><cache_version>1</cache_version><files>\n";
    std::string checklist;
    for (int i = 0; i < options.files; ++i) {
        xml += "<file name=\"" + names[i] + "\" hash=\"" + digests[i] + "\"/>\n";
        std::string lower = digests[i];
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        checklist += lower + "  " + cache + "/" + names[i].substr(5) + "\n";
    }
    xml += "</files></orvo_manifest>";
    orvo::paths::WriteFileAtomic(root + "/md5sums.txt", checklist);
    std::printf("files: %d, %d MB, pool of %d connections, in %s\n", options.files, options.megabytes,
                options.connections, root.c_str());

    // The test host.
    const std::string bin = orvo::paths::ExecutablePath().substr(0, orvo::paths::ExecutablePath().find_last_of('/'));
    orvo::paths::WriteFileAtomic(root + "/scenario.txt", "cipher_key = BenchUpdateKey16\ncipher_iv = BenchIV8\nfiles = " +
                                                             served + "\nrecord = none\n");
    Child host = Spawn({bin + "/testhost", "--scenario", root + "/scenario.txt", "--record", "none", "--address",
                        options.address},
                       true);
    const size_t colon = host.firstLine.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(host.firstLine.c_str() + colon + 1);
    if (port <= 0) {
        std::fprintf(stderr, "the test host did not start\n");
        return 1;
    }

    // Cold update.
    double coldUpdate = 0;
    {
        Manifest manifest(cache);
        manifest.SetProgramPath(root + "/app/kelvor");
        RunnerOptions runOptions;
        runOptions.SetPort(port);
        Reports reports;
        const auto start = Clock::now();
        manifest.Parse(xml);
        ResourceUpdater updater(reports.id, &manifest, &runOptions, "bench");
        updater.SetMaxConnections(static_cast<size_t>(options.connections));
        updater.Update(options.address, "bench", "bench", false);
        reports.WaitFor({ResourceUpdater::kServerConfig}, 0);
        const size_t from = reports.codes.size();
        updater.Update(nullptr, false);
        const int code = reports.WaitFor({ResourceUpdater::kDone, ResourceUpdater::kIncomplete}, from);
        coldUpdate = Seconds(start);
        if (code != ResourceUpdater::kDone) {
            std::fprintf(stderr, "cold update did not finish (code %d)\n", code);
            Stop(host);
            return 1;
        }
        std::printf("cold update: %.2f s, %d connections, at most %d open at once, peak memory %.0f MiB\n",
                    coldUpdate, updater.GetOpenedCount(), updater.GetMostOpenAtOnce(), PeakMiB());
    }

    // Warm: the parse digests every destination; the updater then verifies
    // (its configuration phase is a network round trip and is left out).
    double warmParse = 0;
    double warmVerify = 0;
    {
        Manifest manifest(cache);
        manifest.SetProgramPath(root + "/app/kelvor");
        RunnerOptions runOptions;
        runOptions.SetPort(port);
        Reports reports;
        auto start = Clock::now();
        manifest.Parse(xml);
        warmParse = Seconds(start);
        ResourceUpdater updater(reports.id, &manifest, &runOptions, "bench");
        updater.Update(options.address, "bench", "bench", false);
        reports.WaitFor({ResourceUpdater::kServerConfig}, 0);
        const size_t from = reports.codes.size();
        start = Clock::now();
        updater.Update(nullptr, false);
        const int code = reports.WaitFor({ResourceUpdater::kDone, ResourceUpdater::kIncomplete}, from);
        warmVerify = Seconds(start);
        if (code != ResourceUpdater::kDone || updater.GetOpenedCount() != 1) {
            std::fprintf(stderr, "warm verification fetched files or failed (code %d)\n", code);
        }
    }
    Stop(host);

    // curl from python3 -m http.server, as many at once as the updater.
    double coldCurl = 0;
    {
        const int httpPort = port + 1 < 65536 ? port + 1 : port - 1;
        Child http = Spawn({"python3", "-c", kPeerServer, options.address, std::to_string(httpPort), served + "/client"},
                           false);
        if (!WaitForPort(options.address, httpPort)) {
            std::fprintf(stderr, "the peer's http.server did not start\n");
            Stop(http);
            return 1;
        }
        std::string config;
        for (const auto& name : names) {
            config += "url = \"http://" + options.address + ":" + std::to_string(httpPort) + "/" + name + "\"\n";
            config += "output = \"" + curlOut + "/" + name.substr(5) + "\"\n";
        }
        orvo::paths::WriteFileAtomic(root + "/curl.cfg", config);
        const auto start = Clock::now();
        const int status = RunToEnd({"curl", "-s", "-f", "--parallel", "--parallel-max",
                                     std::to_string(options.connections), "-K", root + "/curl.cfg"});
        coldCurl = Seconds(start);
        Stop(http);
        if (status != 0) std::fprintf(stderr, "curl exited with %d\n", status);
    }

    const auto md5Start = Clock::now();
    const int md5Status = RunToEnd({"md5sum", "--quiet", "-c", root + "/md5sums.txt"});
    const double warmMd5 = Seconds(md5Start);
    std::string list;
    for (const auto& name : names) list += cache + "/" + name.substr(5) + "\n";
    orvo::paths::WriteFileAtomic(root + "/files.txt", list);
    const auto xargsStart = Clock::now();
    RunToEnd({"sh", "-c", "xargs -P8 -n 64 md5sum < '" + root + "/files.txt' > /dev/null"});
    const double warmXargs = Seconds(xargsStart);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double bound = static_cast<double>(totalBytes) / (cores * Md5Rate());

    std::printf("cold: update %.2f s   curl %.2f s   ratio %.2f\n", coldUpdate, coldCurl, coldUpdate / coldCurl);
    std::printf("warm: parse %.2f s + verify %.2f s = %.2f s   md5sum -c %.2f s (status %d)   ratio %.2f\n",
                warmParse, warmVerify, warmParse + warmVerify, warmMd5, md5Status, (warmParse + warmVerify) / warmMd5);
    std::printf("warm: xargs -P8 md5sum %.2f s   bound (bytes / %u cores x MD5 rate) %.2f s\n", warmXargs, cores,
                bound);
    std::printf("peak memory of the updater's process: %.0f MiB\n", PeakMiB());
    if (!options.keep && options.folder.empty()) RunToEnd({"rm", "-rf", root});
    return 0;
}
