// testhost: plays the site's host on loopback.
//
//   testhost --scenario FILE [--record FILE] [--port N] [--address A]
//            [--files DIR] [--cipher-key K --cipher-iv V] [--port-file F]
//            [--set key=value]...
//
// Prints "testhost listening on ADDRESS:PORT" once it accepts connections,
// then serves until it is killed. See README.md for the scenario keys.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host_cipher.h"
#include "host_session.h"
#include "platform/helpers/text.h"
#include "scenario.h"
#include "platform/helpers/reused_threads.h"

namespace {

// Writes the message to stderr and returns 2, the exit status for every setup failure; main
// returns this result directly.
int Fail(const std::string& text) {
    std::fprintf(stderr, "testhost: %s\n", text.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    HostContext context;
    Scenario& scenario = context.scenario;
    std::string recordPath, portFile;
    std::string error;

    // Options apply in order. Scenario values are added rather than reset, so a --scenario given
    // after --port or --set overwrites those keys, while one given before them is overridden by
    // them.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option in the last position has no value and falls through to the unknown-argument
        // error.
        const bool hasValue = i + 1 < argc;
        if (arg == "--scenario" && hasValue) {
            if (!scenario.Load(argv[++i], &error)) return Fail(error);
        } else if (arg == "--record" && hasValue) {
            recordPath = argv[++i];
        } else if (arg == "--port" && hasValue) {
            scenario.Set("port", argv[++i]);
        } else if (arg == "--address" && hasValue) {
            scenario.Set("address", argv[++i]);
        } else if (arg == "--files" && hasValue) {
            // A folder given here is taken from the current folder.
            std::string files = argv[++i];
            // Resolves a relative folder against the working directory, not the scenario folder.
            // If getcwd fails, the relative text is kept.
            if (!files.empty() && files[0] != '/') {
                char here[4096];
                if (::getcwd(here, sizeof here)) files = std::string(here) + "/" + files;
            }
            scenario.Set("files", files);
        } else if (arg == "--cipher-key" && hasValue) {
            scenario.Set("cipher_key", argv[++i]);
        } else if (arg == "--cipher-iv" && hasValue) {
            scenario.Set("cipher_iv", argv[++i]);
        } else if (arg == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (arg == "--set" && hasValue) {
            const std::string pair = argv[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos) return Fail("--set needs key=value");
            // Only the key is trimmed. The value is kept exactly as given and is not unescaped as
            // scenario file values are.
            scenario.Set(orvo::text::Trim(pair.substr(0, equals)), pair.substr(equals + 1));
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: testhost --scenario FILE [--record FILE] [--port N] [--address A] [--files DIR]\n"
                        "                [--cipher-key K --cipher-iv V] [--port-file F] [--set key=value]...\n"
                        "The scenario keys and the record: tools/testhost/README.md\n");
            return 0;
        } else {
            return Fail("unknown argument " + arg + " (see tools/testhost/README.md)");
        }
    }
    // Without --record, the scenario's record key decides: the literal none passes through
    // unchanged, and any other value is resolved against the scenario's folder.
    if (recordPath.empty()) recordPath = scenario.Get("record") == "none" ? "none" : scenario.GetPath("record");
    if (!context.record.Open(recordPath)) return Fail("cannot open record " + recordPath);

    if (!host_cipher::Init()) return Fail("the cryptographic library has no Blowfish (legacy provider)");
    if (!host_cipher::SetKey(scenario.Get("cipher_key"), scenario.Get("cipher_iv"))) {
        return Fail("cipher_key (16 characters) and cipher_iv (8 characters) are required");
    }
    // users holds comma-separated name:password pairs. A pair without a colon is skipped, the
    // password is everything after the first colon, and a repeated name keeps its last password.
    for (const std::string& pair : SplitList(scenario.Get("users"), ',')) {
        const size_t colon = pair.find(':');
        if (colon != std::string::npos) context.users[pair.substr(0, colon)] = pair.substr(colon + 1);
    }

    // With the default port 0 the kernel picks a free port, which getsockname reads back below.
    const std::string address = scenario.Get("address", "127.0.0.2");
    const int port = scenario.GetInt("port", 0);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return Fail(std::string("socket: ") + std::strerror(errno));
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (scenario.Has("fault.slow_read")) {
        // A small window makes the client's writes come back partial.
        const int small = 4096;
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) return Fail("bad address " + address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        return Fail("bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno));
    }
    if (::listen(listener, 64) != 0) return Fail(std::string("listen: ") + std::strerror(errno));
    socklen_t length = sizeof where;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    // The actual port, for example 41873 when 0 was asked for; the port file, stdout and the
    // record all report this value.
    const int bound = ntohs(where.sin_port);

    if (!portFile.empty()) {
        std::ofstream(portFile) << bound << "\n";
    }
    // stdout is fully buffered when it is not a terminal, so without the flush this line could
    // stay in the buffer.
    std::printf("testhost listening on %s:%d\n", address.c_str(), bound);
    std::fflush(stdout);
    // Connection numbers start at 1, so 0 marks this as a host-level event.
    context.record.Event(0, "listening", address + ":" + std::to_string(bound));

    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A client that vanished before accept (ECONNABORTED) or an interrupted call is
            // retried; any other error ends the host with status 2.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return Fail(std::string("accept: ") + std::strerror(errno));
        }
        // Each frame is written whole: nothing gains by waiting for more.
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Pre-incrementing the atomic gives each connection a distinct number, starting at 1, in
        // accept order.
        const int number = ++context.connections;
        // Connections come by the thousand in a benchmark: their threads are
        // kept for the next one instead of being made and unmade each time.
        if (!orvo::threads::RunDetached([&context, fd, number] { ServeConnection(context, fd, number); })) {
            // If the reused-thread pool declines the task, a fresh detached thread serves the
            // connection instead.
            std::thread([&context, fd, number] { ServeConnection(context, fd, number); }).detach();
        }
    }
}
