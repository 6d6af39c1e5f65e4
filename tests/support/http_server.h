// A small HTTP server on loopback for tests of code that downloads: each
// path answers as the test routes it (a body with a status, a delay, a
// connection closed halfway through the body, or a body without end);
// other paths answer 404.
// Every connection is served on a thread of its own; the destructor stops
// the server and waits for them.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::test {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        int delayMs = 0;            // before the reply
        bool closeMidBody = false;  // announce the whole length, send half, close
        bool endless = false;       // no length: the body over and over until the client goes
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, Reply reply);
    std::string Url(const std::string& path) const;
    int Port() const { return port_; }
    // Requests answered so far.
    int Served() const { return served_.load(); }

private:
    void Accept();
    void Serve(int client);

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Reply> routes_;
    std::vector<std::thread> clients_;
    std::thread acceptor_;
    std::atomic<int> served_{0};
};

}  // namespace orvo::test
