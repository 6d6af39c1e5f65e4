// Prints figures for the host link; asserts nothing about speed.
//   1. MD5 of a cache's files as the update takes it (DigestFiles) against
//      the system's md5sum on the same files (warm page cache for both).
//   2. Frames per second over loopback: a connection reading a flood of
//      frames from the test host and posting each one as an event, against a
//      bare socket reading the same stream.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/child.h"
#include "bench/support/samples.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/update_hashing.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/temp_files.h"
#include "platform/helpers/text.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

using orvo::bench::Spread;
using orvo::bench::SpreadOf;

// The digests the update takes of a cache (DigestFiles: several files side
// by side per core, on every usable core), against md5sum over the same
// files in one process; warm page cache for both, samples taken in turn.
void Md5Figure(size_t megabytes) {
    constexpr size_t kFiles = 64;
    constexpr int kSamples = 5;
    const std::string folder = orvo::temp::TempFolder() + "hostlink_bench_md5";
    mkdir(folder.c_str(), 0700);
    std::vector<std::string> paths;
    std::vector<std::string> md5sum = {"/usr/bin/md5sum"};
    const size_t perFile = std::max<size_t>(1, megabytes * (1 << 20) / kFiles);
    std::string block(perFile, '\0');
    for (size_t f = 0; f < kFiles; ++f) {
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i + f) * 2654435761u >> 13);
        paths.push_back(folder + "/f" + std::to_string(f) + ".bin");
        std::ofstream(paths.back(), std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
        md5sum.push_back(paths.back());
    }
    std::vector<std::string> ours = DigestFiles(paths);  // warms the page cache
    std::vector<double> oursSeconds, toolSeconds, ratios;
    std::string toolOutput;
    for (int sample = 0; sample < kSamples; ++sample) {
        auto start = Clock::now();
        ours = DigestFiles(paths);
        oursSeconds.push_back(Seconds(start));
        start = Clock::now();
        toolOutput = orvo::bench::OutputOf(orvo::bench::Program(md5sum));
        toolSeconds.push_back(Seconds(start));
        ratios.push_back(toolSeconds.back() / oursSeconds.back());
    }
    // md5sum prints "digest  path" per file, in the order given.
    bool same = ours.size() == kFiles;
    size_t at = 0;
    for (size_t f = 0; same && f < kFiles; ++f) {
        same = orvo::text::Upper(toolOutput.substr(at, 32)) == ours[f];
        at = toolOutput.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    for (const std::string& path : paths) std::remove(path.c_str());
    rmdir(folder.c_str());

    const double mib = static_cast<double>(perFile * kFiles) / (1 << 20);
    const Spread o = SpreadOf(oursSeconds), t = SpreadOf(toolSeconds), r = SpreadOf(ratios);
    std::printf("MD5 of %zu files, %.0f MiB (the update's DigestFiles, %d samples): ours %.0f MiB/s (%.0f-%.0f), "
                "md5sum %.0f MiB/s (%.0f-%.0f), speed-up ours/md5sum %.2f (%.2f-%.2f)%s\n",
                kFiles, mib, kSamples, mib / o.median, mib / o.high, mib / o.low, mib / t.median, mib / t.high,
                mib / t.low, r.median, r.low, r.high, same ? "" : "  (DIGESTS DIFFER)");
}

class Counter : public EventTarget {
public:
    long frames = 0;
    bool closed = false;

    void OnEvent(Event& event) override {
        if (event.kind == EVT_CLIENT_SOCKET_MESSAGE) ++frames;
        if (event.kind == EVT_CLIENT_SOCKET_CLOSED) closed = true;
    }
};

std::string Frame(int32_t code, const std::string& s2, const std::string& payload) {
    int32_t header[6] = {175, code, 0, 0, static_cast<int32_t>(s2.size()), static_cast<int32_t>(payload.size())};
    std::string out(reinterpret_cast<char*>(header), sizeof header);  // little-endian machine
    return out + s2 + payload;
}

// The same stream read by a bare socket: greeting, two frames out, then
// frames in until the host's 1201.
double BareFramesPerSecond(int port, long count) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.2", &where.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) return 0;
    const auto start = Clock::now();
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n') {
    }
    const std::string out = Frame(1, "", "bench\r\n") + Frame(250, "", "missing");
    if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 0;
    std::string buffer;
    std::vector<char> chunk(1 << 16);
    long frames = 0;
    size_t at = 0;
    for (;;) {
        while (buffer.size() - at >= 24) {
            int32_t h[6];
            std::memcpy(h, buffer.data() + at, sizeof h);
            const size_t length = 24 + static_cast<size_t>(h[3]) + h[4] + h[5];
            if (buffer.size() - at < length) break;
            at += length;
            ++frames;
            if (h[1] == 1201) {
                close(fd);
                return frames >= count ? count / Seconds(start) : 0;
            }
        }
        buffer.erase(0, at);
        at = 0;
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got <= 0) break;
        buffer.append(chunk.data(), static_cast<size_t>(got));
    }
    close(fd);
    return 0;
}

// One round: a fresh test host floods a connection, then a bare socket;
// frames per second of each (0 when that side failed).
struct FramesRound {
    double connection = 0;
    double bare = 0;
};

FramesRound FramesOnce(long count, int payloadBytes) {
    FramesRound round;
    std::string line;
    const int host = orvo::bench::StartForFirstLine(
        orvo::bench::Program({std::string(ORVO_BIN_DIR) + "/testhost", "--record", "/dev/null", "--set",
                              "cipher_key=BenchKey16-chars", "--set", "cipher_iv=BenchIV8", "--set",
                              "file.flood=" + std::to_string(count) + ":" + std::to_string(payloadBytes)}),
        &line, -1);
    const int port = std::atoi(line.c_str() + line.rfind(':') + 1);
    if (host <= 0 || port <= 0) return round;

    Counter counter;
    const uint32_t id = EventTargetHandler::Register(&counter);
    const auto start = Clock::now();
    Message request(0, 250, "", "", "missing");
    ClientSocket::Open(id, "", "", "127.0.0.2", std::to_string(port), request, "Bench", {}, {1201});
    while (!counter.closed && Seconds(start) < 120) {
        EventTargetHandler::DeliverPending();
        EventTargetHandler::WaitForPending(100);
    }
    if (counter.frames >= count) round.connection = counter.frames / Seconds(start);
    EventTargetHandler::Unregister(id);
    round.bare = BareFramesPerSecond(port, count);

    orvo::bench::Stop(host);
    return round;
}

void FramesFigure(long count, int payloadBytes) {
    constexpr int kSamples = 5;
    std::vector<double> connection, bare;
    for (int sample = 0; sample < kSamples; ++sample) {
        const FramesRound round = FramesOnce(count, payloadBytes);
        if (round.connection <= 0 || round.bare <= 0) {
            std::printf("frames: the test host did not start or a side read fewer than %ld frames\n", count);
            return;
        }
        connection.push_back(round.connection);
        bare.push_back(round.bare);
    }
    const Spread c = SpreadOf(connection), b = SpreadOf(bare);
    const Spread r = SpreadOf(orvo::bench::RoundRatios(connection, bare));
    std::printf("Frames of %d payload bytes over loopback (%ld frames, %d samples): connection %.0f frames/s "
                "(%.0f-%.0f), bare socket %.0f frames/s (%.0f-%.0f), ratio connection/bare %s\n",
                payloadBytes, count, kSamples, c.median, c.low, c.high, b.median, b.low, b.high,
                orvo::bench::Text(r).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const long frames = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 200000;
    orvo::crypto::LoadDefaultProviders();
    Md5Figure(megabytes);
    FramesFigure(frames, 16);
    FramesFigure(frames / 20, 4096);
    return 0;
}
