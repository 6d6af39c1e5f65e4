#include "bench/update/update_run.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/manifest.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/resource_updater.h"
#include "platform/helpers/crypto.h"
#include "platform/helpers/files.h"

namespace {

using Clock = std::chrono::steady_clock;

class Reports : public EventTarget {
public:
    Reports() : id(EventTargetHandler::Register(this)) {}
    ~Reports() { EventTargetHandler::Unregister(id); }

    void OnEvent(Event& event) override {
        if (event.kind == EVT_RESOURCE_UPDATER_RESPONSE) updater.push_back(event.code);
        if (event.kind != EVT_MANIFEST_FETCHER_RESPONSE) return;
        if (event.code == ManifestFetcher::kManifest) {
            manifest = std::move(event.text);
            manifestArrived = Clock::now();
        }
        login.push_back(event.code);
    }

    // Delivers events until one of `wanted` is in `codes` after `from`. A
    // result posted from a worker wakes the wait at once, as it wakes
    // kelvor's event loop (a nap between looks would add its length to
    // every step of every file).
    int WaitFor(const std::vector<int>& codes, std::initializer_list<int> wanted, size_t from) {
        const auto end = Clock::now() + std::chrono::minutes(30);
        while (Clock::now() < end) {
            EventTargetHandler::DeliverPending();
            for (size_t i = from; i < codes.size(); ++i) {
                for (int w : wanted) {
                    if (codes[i] == w) return w;
                }
            }
            EventTargetHandler::WaitForPending(100);
        }
        return 0;
    }

    std::vector<int> login;    // the manifest fetch's reports
    std::vector<int> updater;  // the update's
    std::string manifest;
    Clock::time_point manifestArrived;
    uint32_t id = 0;
};

// Peak resident memory of this process so far (VmHWM), in KiB.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

int Update(const UpdateRunOptions& options, double* seconds, std::vector<Clock::time_point>* marks);

}  // namespace

int RunUpdate(const UpdateRunOptions& options) {
    double seconds = 0;
    std::vector<Clock::time_point> marks;
    const int status = Update(options, &seconds, &marks);
    marks.resize(kPhaseCount - 1, marks.empty() ? options.mainEntered : marks.back());
    if (!options.peakFile.empty()) {
        std::ofstream out(options.peakFile);
        out << PeakKiB() << " " << seconds << "\n" << options.mainEntered.time_since_epoch().count();
        for (const auto& mark : marks) out << " " << mark.time_since_epoch().count();
        out << " " << Clock::now().time_since_epoch().count() << "\n";
    }
    return status;
}

namespace {

int Update(const UpdateRunOptions& options, double* seconds, std::vector<Clock::time_point>* marks) {
    // kelvor sets up the cryptographic library while it starts, long before
    // a login; here it runs beside the login's connect and greeting, which
    // need no cipher (the connection waits for it before its first).
    std::thread crypto([] { orvo::crypto::LoadDefaultProviders(); });
    std::string expected;
    const bool read = orvo::files::ReadFile(options.manifestFile, &expected);
    marks->push_back(Clock::now());
    if (!read) {
        crypto.join();
        return 1;
    }
    RunnerOptions runOptions;
    runOptions.SetPort(options.port);
    Reports reports;

    // The login as kelvor's: the manifest comes over the host link.
    ManifestFetcher fetcher(reports.id, &runOptions, "bench");
    fetcher.Fetch(options.address, "bench", "bench", options.port, "", false);
    const int login = reports.WaitFor(reports.login,
                                      {ManifestFetcher::kManifest, ManifestFetcher::kRefused,
                                       ManifestFetcher::kConnectFailed, ManifestFetcher::kPasswordExpired,
                                       ManifestFetcher::kManifestMissing, ManifestFetcher::kDone},
                                      0);
    crypto.join();  // long done
    if (!orvo::crypto::LoadDefaultProviders()) return 1;
    if (login != ManifestFetcher::kManifest || reports.manifest != expected) {
        std::fprintf(stderr, "the manifest did not come as served\n");
        return 1;
    }
    // What the user waits for in kelvor: from the manifest's arrival to
    // the update's end.
    const auto start = reports.manifestArrived;
    marks->push_back(start);

    Manifest manifest(options.cache);
    manifest.SetProgramPath(options.programPath);
    if (!manifest.Parse(reports.manifest)) return 1;
    marks->push_back(Clock::now());
    ResourceUpdater updater(reports.id, &manifest, &runOptions, "bench");
    updater.SetMaxConnections(static_cast<size_t>(options.connections));
    updater.Update(options.address, "bench", "bench", false);
    const int config = reports.WaitFor(reports.updater,
                                       {ResourceUpdater::kServerConfig, ResourceUpdater::kRefused,
                                        ResourceUpdater::kNotFound, ResourceUpdater::kIncomplete},
                                       0);
    if (config != ResourceUpdater::kServerConfig) {
        std::fprintf(stderr, "the runner configuration did not come (code %d)\n", config);
        return 1;
    }
    marks->push_back(Clock::now());
    const size_t from = reports.updater.size();
    updater.Update(nullptr, false);
    const int code = reports.WaitFor(reports.updater, {ResourceUpdater::kDone, ResourceUpdater::kIncomplete}, from);
    marks->push_back(Clock::now());
    *seconds = std::chrono::duration<double>(marks->back() - start).count();
    if (code != ResourceUpdater::kDone) {
        std::fprintf(stderr, "the update did not finish (code %d)\n", code);
        return 1;
    }
    if (options.warm && updater.GetOpenedCount() != 1) {
        std::fprintf(stderr, "a warm update fetched %d files\n", updater.GetOpenedCount() - 1);
        return 1;
    }
    return 0;
}

}  // namespace
