// bench_update [--files N] [--mb M] [--equal] [--connections K] [--rounds R]
//              [--address A] [--folder DIR] [--keep] [--table]
//
// Generates N files totalling M megabytes (of varying sizes, or all equal
// with --equal), serves them from the test host on A (127.0.0.2) and times,
// each as a whole process, R rounds taken in turn (ours, theirs, ours, ...):
//   cold   an update filling an empty cache    vs  curl --parallel K
//          fetching the same files from a threaded python3 http.server
//          (listen backlog 128; the stock one takes 5 and stalls curl)
//   warm   an update of the filled cache        vs  md5sum -c, and
//          (manifest parse, verification)          xargs -P8 md5sum
// An update logs in and fetches the manifest first, as kelvor does. The
// report gives the medians, their ratios (below 1: faster than the peer), the
// update's own time as measured inside its process, from the manifest's
// arrival (kelvor is running when it updates: its start and end are no part
// of the wait), the peak memory of the updating process and the physical
// bound of a warm check that hashes one file at a time per core (bytes /
// usable cores x the library's MD5 rate on one core; the update's check
// hashes several files side by side per core and can go below it), and where
// the update's whole-process time went, step by step: its start (spawn to
// main: loading, linking, static set-up), its own set-up (reading the
// expected manifest; the cryptographic library's set-up runs beside the
// login), the login with the manifest, the manifest's parse with the digests
// of the cache, the runner configuration's fetch, the verification, its
// report, and its exit (to the end of the parent's wait), each with its share
// of the whole. --table runs the sizes
// 200 files / 50 MB, 2,000 / 500 MB, 20,000 / 200 MB, 5 x 1 GB and
// 16 x 300 MB one after the other (needs about 15 GB of free disk; each
// case removes its files before the next). The machine's load shows in
// every figure: the load average is printed with each row.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"
#include "bench/update/update_run.h"
#include "launcher/connection/md5.h"
#include "launcher/connection/update_hashing.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/reused_threads.h"
#include "platform/winapi/temp_files.h"
#include "platform/helpers/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Child {
    int pid = -1;
    std::string firstLine;
};

// Starts argv, its output on a pipe when its first line is wanted, else
// dropped (errors stay visible when `keepErrors`).
Child Spawn(std::vector<std::string> args, bool readLine, bool keepErrors = false) {
    Child child;
    child.pid = readLine ? orvo::bench::StartForFirstLine(orvo::bench::Program(std::move(args)), &child.firstLine)
                         : orvo::bench::Start(orvo::bench::Quietly(std::move(args), keepErrors));
    return child;
}

void Stop(Child& child) {
    orvo::bench::Stop(child.pid);
    child.pid = -1;
}

// One whole process: wall time, peak resident memory, exit status.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system, all threads of the process
    double peakMiB = 0;
    double inProcessSeconds = 0;  // the update alone, timed inside its process
    int status = -1;
    Clock::time_point started, ended;
    // Seconds of each step: the start, kPhases, the exit (empty for a peer).
    std::vector<double> phases;
};

Run Measure(std::vector<std::string> args, bool keepErrors = false) {
    Run run;
    const auto start = Clock::now();
    run.started = start;
    Child child = Spawn(std::move(args), false, keepErrors);
    if (child.pid <= 0) return run;
    const orvo::bench::ChildRun ran = orvo::bench::Finish(child.pid, start);
    run.ended = Clock::now();
    run.seconds = ran.seconds;
    run.cpuSeconds = ran.cpuSeconds;
    run.peakMiB = static_cast<double>(ran.peakKiB) / 1024.0;
    run.status = ran.exitCode;
    return run;
}

int RunToEnd(std::vector<std::string> args) { return Measure(std::move(args)).status; }

bool WaitForPort(const std::string& address, int port) {
    for (int i = 0; i < 200; ++i) {
        if (RunToEnd({"curl", "-s", "-o", "/dev/null", "http://" + address + ":" + std::to_string(port) + "/"}) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct Options {
    int files = 2000;
    int megabytes = 500;
    int connections = 16;
    int rounds = 3;
    std::string address = "127.0.0.2";
    std::string folder;
    bool keep = false;
    bool equal = false;
    bool table = false;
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

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The spread of the per-round ratios ours / theirs (the rounds are taken in
// turn, so each pair saw the same machine): "lowest-highest".
std::string RatioSpread(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (theirs[i] > 0) ratios.push_back(ours[i] / theirs[i]);
    }
    if (ratios.empty()) return "-";
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    char text[32];
    std::snprintf(text, sizeof text, "%.2f-%.2f", *low, *high);
    return text;
}

double Max(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

const char kUsage[] =
    "usage: bench_update [--files N] [--mb M] [--equal] [--connections K] [--rounds R] [--address A] "
    "[--folder DIR] [--keep] [--table]\n";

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
        } else if (arg == "--rounds" && hasValue) {
            options->rounds = std::atoi(argv[++i]);
        } else if (arg == "--address" && hasValue) {
            options->address = argv[++i];
        } else if (arg == "--equal") {
            options->equal = true;
        } else if (arg == "--folder" && hasValue) {
            options->folder = argv[++i];
        } else if (arg == "--keep") {
            options->keep = true;
        } else if (arg == "--table") {
            options->table = true;
        } else {
            std::fputs(kUsage, stderr);
            return false;
        }
    }
    return options->files > 0 && options->megabytes > 0 && options->connections > 0 && options->rounds > 0;
}

// The child side: "--run cold|warm MANIFEST CACHE PROGRAM ADDRESS PORT K PEAKFILE".
int RunChild(int argc, char** argv, Clock::time_point entered) {
    if (argc != 10) return 2;
    UpdateRunOptions run;
    run.mainEntered = entered;
    run.warm = std::string(argv[2]) == "warm";
    run.manifestFile = argv[3];
    run.cache = argv[4];
    run.programPath = argv[5];
    run.address = argv[6];
    run.port = std::atoi(argv[7]);
    run.connections = std::atoi(argv[8]);
    run.peakFile = argv[9];
    return RunUpdate(run);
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

void WriteRandomFile(const std::string& path, size_t size, uint64_t seed) {
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(1 << 17);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t left = size; left > 0;) {
        for (auto& v : block) {  // xorshift: fast, and nothing compresses it
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        const size_t n = std::min(left, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// The rounds of one comparison: ours against a peer, taken in turn.
struct Rounds {
    std::vector<double> ours, inProcess, theirs, cpuOurs, cpuTheirs, peak;
    std::vector<std::vector<double>> phases;  // of our runs that reported them

    void Add(const Run& our, const Run& their) {
        if (!our.phases.empty()) phases.push_back(our.phases);
        ours.push_back(our.seconds);
        inProcess.push_back(our.inProcessSeconds);
        theirs.push_back(their.seconds);
        cpuOurs.push_back(our.cpuSeconds);
        cpuTheirs.push_back(their.cpuSeconds);
        peak.push_back(our.peakMiB);
    }
};

// Where an update's whole-process time went: per step the median and the
// lowest-highest seconds over the rounds, and the median's share of the
// median whole.
void PrintPhases(const char* label, const std::vector<std::vector<double>>& runs) {
    if (runs.empty()) return;
    std::vector<std::string> names{"start"};
    names.insert(names.end(), std::begin(kPhases), std::end(kPhases));
    names.push_back("exit");
    std::vector<double> wholes;
    for (const auto& run : runs) {
        double whole = 0;
        for (double step : run) whole += step;
        wholes.push_back(whole);
    }
    const double whole = Median(wholes);
    std::printf("  %s update, whole %.4f s; per step median s (lowest-highest) share:\n", label, whole);
    for (size_t p = 0; p < names.size(); ++p) {
        std::vector<double> values;
        for (const auto& run : runs) {
            if (p < run.size()) values.push_back(run[p]);
        }
        if (values.empty()) continue;
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        const double median = Median(values);
        std::printf("    %-18s %.4f (%.4f-%.4f) %3.0f%%\n", names[p].c_str(), median, *low, *high,
                    whole > 0 ? 100.0 * median / whole : 0.0);
    }
}

struct Row {
    bool ok = false;
    double coldOurs = 0, coldCurl = 0;
    double warmOurs = 0, warmMd5 = 0, warmXargs = 0;
    double coldInProcess = 0, warmInProcess = 0;
    double peakCold = 0, peakWarm = 0;
    double cpuColdOurs = 0, cpuColdCurl = 0, cpuWarmOurs = 0, cpuWarmMd5 = 0;
    double bound = 0;
    std::string coldSpread, warmSpread;  // of the whole-process ratios
    std::string loadBefore, loadAfter;
};

Row RunCase(const Options& options, const std::string& self) {
    Row row;
    row.loadBefore = LoadAverage();
    std::string root = options.folder;
    if (root.empty()) {
        std::string pattern = orvo::temp::TempFolder() + "bench-update-XXXXXX";
        if (!mkdtemp(pattern.data())) return row;
        root = pattern;
    }
    setenv("ORVO_ROOT", (root + "/orvo").c_str(), 1);
    setenv("ORVO_MSGBOX_LOG", (root + "/boxes.txt").c_str(), 1);
    const std::string served = root + "/served";
    const std::string cache = root + "/app/bin/bench";
    const std::string curlOut = root + "/curl";
    orvo::paths::MakeFolders(served + "/client/data");
    orvo::paths::MakeFolders(served + "/usr1/conf");
    orvo::paths::WriteFileAtomic(served + "/usr1/conf/bvrunner.conf", "<orvo_runner/>");

    std::mt19937_64 random(20240601);
    const size_t totalBytes = static_cast<size_t>(options.megabytes) << 20;
    const std::vector<size_t> sizes = options.equal ? std::vector<size_t>(options.files, totalBytes / options.files)
                                                    : FileSizes(options.files, totalBytes, random);
    std::vector<std::string> names;
    std::vector<std::string> servedPaths;
    for (int i = 0; i < options.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "data/f%05d.bin", i);
        names.push_back(name);
        servedPaths.push_back(served + "/client/" + name);
        WriteRandomFile(servedPaths.back(), sizes[i], static_cast<uint64_t>(i) + 1);
    }
    const std::vector<std::string> digests = DigestFiles(servedPaths);
    std::string xml = "<orvo_manifest><cache_version>1</cache_version><files>\n";
    std::string checklist;
    std::string list;
    for (int i = 0; i < options.files; ++i) {
        xml += "<file name=\"" + names[i] + "\" hash=\"" + digests[i] + "\"/>\n";
        checklist += orvo::text::Lower(digests[i]) + "  " + cache + "/" + names[i].substr(5) + "\n";
        list += cache + "/" + names[i].substr(5) + "\n";
    }
    xml += "</files></orvo_manifest>";
    orvo::paths::WriteFileAtomic(root + "/manifest.xml", xml);
    orvo::paths::WriteFileAtomic(root + "/md5sums.txt", checklist);
    orvo::paths::WriteFileAtomic(root + "/files.txt", list);
    std::printf("files: %d, %d MB%s, pool of %d connections, %d rounds, in %s\n", options.files, options.megabytes,
                options.equal ? " (equal sizes)" : "", options.connections, options.rounds, root.c_str());

    // The test host.
    const std::string bin = self.substr(0, self.find_last_of('/'));
    orvo::paths::WriteFileAtomic(root + "/scenario.txt", "cipher_key = BenchUpdateKey16\ncipher_iv = BenchIV8\nfiles = " +
                                                             served + "\nmanifest.file = " + root +
                                                             "/manifest.xml\nrecord = none\n");
    Child host = Spawn({bin + "/testhost", "--scenario", root + "/scenario.txt", "--record", "none", "--address",
                        options.address},
                       true);
    const size_t colon = host.firstLine.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(host.firstLine.c_str() + colon + 1);
    // The peer's server.
    const int httpPort = port + 1 < 65536 ? port + 1 : port - 1;
    Child http = Spawn({"python3", "-c", kPeerServer, options.address, std::to_string(httpPort), served + "/client"},
                       false);
    std::string curlConfig;
    for (const auto& name : names) {
        curlConfig += "url = \"http://" + options.address + ":" + std::to_string(httpPort) + "/" + name + "\"\n";
        curlConfig += "output = \"" + curlOut + "/" + name.substr(5) + "\"\n";
    }
    orvo::paths::WriteFileAtomic(root + "/curl.cfg", curlConfig);

    const auto update = [&](const char* mode) {
        const std::string peakFile = root + "/peak.txt";
        Run run = Measure({self, "--run", mode, root + "/manifest.xml", cache, root + "/app/kelvor", options.address,
                           std::to_string(port), std::to_string(options.connections), peakFile},
                          true);
        std::ifstream peak(peakFile);
        long kib = 0;
        peak >> kib >> run.inProcessSeconds;
        run.peakMiB = static_cast<double>(kib) / 1024.0;  // the process's own, see UpdateRunOptions
        // Moments: main entered, the end of each phase.
        std::vector<Clock::time_point> moments{run.started};
        for (int64_t ns; moments.size() < kPhaseCount + 2 && peak >> ns;) {
            moments.emplace_back(Clock::duration(ns));
        }
        if (moments.size() == kPhaseCount + 2) {
            moments.push_back(run.ended);
            for (size_t i = 1; i < moments.size(); ++i) {
                run.phases.push_back(std::chrono::duration<double>(moments[i] - moments[i - 1]).count());
            }
        }
        std::remove(peakFile.c_str());
        return run;
    };
    const auto fresh = [](const std::string& folder) {
        RunToEnd({"rm", "-rf", folder});
        orvo::paths::MakeFolders(folder);
    };

    bool ok = port > 0 && WaitForPort(options.address, httpPort);
    if (!ok) std::fprintf(stderr, "the test host or the peer's http.server did not start\n");
    Rounds cold, warm;
    std::vector<double> warmXargs;
    for (int r = 0; ok && r < options.rounds; ++r) {
        fresh(cache);
        const Run ours = update("cold");
        fresh(curlOut);
        const Run curl = Measure({"curl", "-s", "-f", "--parallel", "--parallel-max",
                                  std::to_string(options.connections), "-K", root + "/curl.cfg"});
        if (ours.status != 0 || curl.status != 0) {
            std::fprintf(stderr, "cold round %d failed: update %d, curl %d\n", r, ours.status, curl.status);
            ok = false;
        }
        cold.Add(ours, curl);
        std::printf("  cold round %d: update %.2f s (in process %.2f s, cpu %.2f s, %.0f MiB)   curl %.2f s (cpu %.2f s)\n",
                    r, ours.seconds, ours.inProcessSeconds, ours.cpuSeconds, ours.peakMiB, curl.seconds,
                    curl.cpuSeconds);
    }
    RunToEnd({"rm", "-rf", curlOut});  // the warm checks read the cache only
    for (int r = 0; ok && r < options.rounds; ++r) {
        const Run ours = update("warm");
        const Run md5 = Measure({"md5sum", "--quiet", "-c", root + "/md5sums.txt"});
        const Run xargs = Measure({"sh", "-c", "xargs -P8 -n 64 md5sum < '" + root + "/files.txt' > /dev/null"});
        if (ours.status != 0 || md5.status != 0) {
            std::fprintf(stderr, "warm round %d failed: update %d, md5sum %d\n", r, ours.status, md5.status);
            ok = false;
        }
        warm.Add(ours, md5);
        warmXargs.push_back(xargs.seconds);
        std::printf("  warm round %d: update %.2f s (in process %.2f s, cpu %.2f s, %.0f MiB)   md5sum -c %.2f s (cpu "
                    "%.2f s)   xargs -P8 md5sum %.2f s\n",
                    r, ours.seconds, ours.inProcessSeconds, ours.cpuSeconds, ours.peakMiB, md5.seconds, md5.cpuSeconds,
                    xargs.seconds);
    }
    Stop(http);
    Stop(host);
    PrintPhases("cold", cold.phases);
    PrintPhases("warm", warm.phases);

    const unsigned cores = orvo::threads::UsableProcessors();
    row.ok = ok;
    row.coldOurs = Median(cold.ours);
    row.coldCurl = Median(cold.theirs);
    row.warmOurs = Median(warm.ours);
    row.warmMd5 = Median(warm.theirs);
    row.warmXargs = Median(warmXargs);
    row.coldInProcess = Median(cold.inProcess);
    row.warmInProcess = Median(warm.inProcess);
    row.peakCold = Max(cold.peak);
    row.peakWarm = Max(warm.peak);
    row.cpuColdOurs = Median(cold.cpuOurs);
    row.cpuColdCurl = Median(cold.cpuTheirs);
    row.cpuWarmOurs = Median(warm.cpuOurs);
    row.cpuWarmMd5 = Median(warm.cpuTheirs);
    row.coldSpread = RatioSpread(cold.ours, cold.theirs);
    row.warmSpread = RatioSpread(warm.ours, warm.theirs);
    row.bound = static_cast<double>(totalBytes) / (cores * Md5Rate());
    row.loadAfter = LoadAverage();
    if (!options.keep && options.folder.empty()) RunToEnd({"rm", "-rf", root});
    return row;
}

// "in" columns: the update alone, timed inside its process (kelvor updates
// while it runs, so the process's start and end are not part of the wait).
void PrintHeader() {
    std::printf("%-22s %8s %8s %8s %6s %9s %6s %8s %8s %8s %8s %6s %9s %6s %8s %9s %9s %17s %17s  %s\n", "case",
                "cold", "cold in", "curl", "ratio", "spread", "in", "warm", "warm in", "md5sum-c", "xargs-P8", "ratio",
                "spread", "in", "bound", "peak cold", "peak warm", "cpu cold/curl", "cpu warm/md5sum",
                "load before / after");
}

void PrintRow(const Options& options, const Row& row) {
    char label[64];
    if (options.equal) {
        std::snprintf(label, sizeof label, "%d x %d MB", options.files, options.megabytes / options.files);
    } else {
        std::snprintf(label, sizeof label, "%d files / %d MB", options.files, options.megabytes);
    }
    const auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; };
    std::printf("%-22s %7.2fs %7.2fs %7.2fs %6.2f %9s %6.2f %7.2fs %7.2fs %7.2fs %7.2fs %6.2f %9s %6.2f %7.2fs "
                "%5.0f MiB %5.0f MiB %7.2fs/%7.2fs %7.2fs/%7.2fs  %s / %s%s\n",
                label, row.coldOurs, row.coldInProcess, row.coldCurl, ratio(row.coldOurs, row.coldCurl),
                row.coldSpread.c_str(), ratio(row.coldInProcess, row.coldCurl), row.warmOurs, row.warmInProcess,
                row.warmMd5, row.warmXargs, ratio(row.warmOurs, row.warmMd5), row.warmSpread.c_str(),
                ratio(row.warmInProcess, row.warmMd5), row.bound, row.peakCold,
                row.peakWarm, row.cpuColdOurs, row.cpuColdCurl, row.cpuWarmOurs, row.cpuWarmMd5,
                row.loadBefore.c_str(), row.loadAfter.c_str(), row.ok ? "" : "  (FAILED)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--run") return RunChild(argc, argv, Clock::now());
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string self = orvo::paths::ExecutablePath();

    std::vector<Options> cases;
    if (options.table) {
        const struct {
            int files, megabytes;
            bool equal;
        } sizes[] = {{200, 50, false}, {2000, 500, false}, {20000, 200, false}, {5, 5120, true}, {16, 4800, true}};
        for (const auto& size : sizes) {
            Options one = options;
            one.files = size.files;
            one.megabytes = size.megabytes;
            one.equal = size.equal;
            one.folder.clear();
            cases.push_back(one);
        }
    } else {
        cases.push_back(options);
    }
    std::vector<Row> rows;
    bool ok = true;
    for (const Options& one : cases) {
        rows.push_back(RunCase(one, self));
        ok = ok && rows.back().ok;
    }
    std::printf("\nmedians of the rounds; ratios are ours / theirs (\"in\": the update timed inside its process), "
                "spread: lowest-highest ratio of a round's pair; goals, whole process: cold at most 0.60 x curl, warm "
                "at most 0.50 x md5sum -c; peak: largest resident set of the update process; %u usable processors\n",
                orvo::threads::UsableProcessors());
    PrintHeader();
    for (size_t i = 0; i < rows.size(); ++i) PrintRow(cases[i], rows[i]);
    return ok ? 0 : 1;
}
