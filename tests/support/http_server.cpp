/*
 * Serves canned HTTP replies on a loopback port. The constructor binds port 0, reads back the port
 * the kernel chose, and starts an acceptor thread, which spawns one thread per connection running
 * Serve. Routes and the client thread list share mutex_, so Route can be called while requests are
 * being served. The destructor shuts the listener down so accept fails and the acceptor returns,
 * then joins every client thread.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orvo::test {

namespace {

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a closed peer give an error instead of SIGPIPE, which is what ends an
        // endless reply once the client goes away.
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 16);
    acceptor_ = std::thread([this] { Accept(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clients.swap(clients_);
    }
    for (std::thread& client : clients) client.join();
}

void LoopbackHttpServer::Route(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(reply);
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Accept() {
    for (;;) {
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.emplace_back([this, client] { Serve(client); });
    }
}

void LoopbackHttpServer::Serve(int client) {
    std::string request;
    char buffer[1024];
    // Reads until the blank line that ends the headers, 64 KiB, or the client closing; any request
    // body is left unread.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        ssize_t got = read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
    }
    // "GET /path HTTP/1.1"
    std::string path;
    size_t first = request.find(' ');
    // The path lies between the first and second spaces; with no second space, find gives npos and
    // substr takes the rest.
    if (first != std::string::npos) path = request.substr(first + 1, request.find(' ', first + 1) - first - 1);
    Reply reply{404, "", 0, false};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = routes_.find(path);
        if (found != routes_.end()) reply = found->second;
    }
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    // Any status other than 200 gets the reason "Failed"; an endless reply has no Content-Length,
    // so only the closed connection marks its end.
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + (reply.status == 200 ? " OK" : " Failed") +
                       (reply.endless ? "" : "\r\nContent-Length: " + std::to_string(reply.body.size())) +
                       "\r\nConnection: close\r\n\r\n";
    SendAll(client, head);
    if (reply.endless) {
        // Without the empty check an empty body would loop forever sending nothing, so it ends at
        // once.
        while (!reply.body.empty() && SendAll(client, reply.body)) {
        }
    } else {
        SendAll(client, reply.closeMidBody ? reply.body.substr(0, reply.body.size() / 2) : reply.body);
    }
    ++served_;
    close(client);
}

}  // namespace orvo::test
