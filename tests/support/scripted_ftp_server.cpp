/*
 * Runs an FTP server on a background thread that serves one loopback control connection at a time.
 * It answers either from a list of canned reply lines or as a simple host with an optional fault.
 * Start binds the listener and creates a self-pipe before launching Serve. Stop writes one byte to
 * that pipe, which every blocking wait watches, then joins the thread and closes the descriptors.
 * Session records each command line and the last STOR payload under mutex_, and Stored and
 * Commands copy them out on the test's thread.
 */
#include "scripted_ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/helpers/text.h"

namespace orvo::test {

namespace {

int Listen(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL keeps a client that hung up from raising SIGPIPE in the test process; a
        // short send just loops for the rest.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Verb(const std::string& line) {
    // The verb is the text before the first space, upper-cased, so "retr f" and "RETR f" match
    // alike; with no space the whole line is taken.
    return orvo::text::Upper(line.substr(0, line.find(' ')));
}

void Close(int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

}  // namespace

bool ScriptedFtpServer::Start(const Script& script) {
    // Stop comes first, so a second Start joins the old thread and closes the old descriptors
    // before new ones are made.
    Stop();
    script_ = script;
    listener_ = Listen(&port_);
    if (listener_ < 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
        Stop();
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void ScriptedFtpServer::Stop() {
    // Nothing ever reads this byte, so the pipe stays readable and every later WaitForStop in the
    // thread sees it too.
    if (stopPipe_[1] >= 0) (void)!::write(stopPipe_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    Close(&listener_);
    Close(&stopPipe_[0]);
    Close(&stopPipe_[1]);
}

std::string ScriptedFtpServer::Stored() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
}

std::vector<std::string> ScriptedFtpServer::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

// True when `fd` became readable within the time (-1: no limit); false on
// Stop or time-out.
bool ScriptedFtpServer::WaitForStop(int fd, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs);
    // A pending stop wins even when fd is also ready; POLLHUP and POLLERR count as ready so that
    // the following read or accept sees the end.
    return n > 0 && !(fds[1].revents & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

void ScriptedFtpServer::Serve() {
    while (WaitForStop(listener_, -1)) {
        const int control = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept just waits again instead of ending the loop.
        if (control < 0) continue;
        Session(control);
        ::close(control);
    }
}

void ScriptedFtpServer::Session(int control) {
    std::string buffer;
    bool closed = false;
    // The next command line; "" after `timeoutMs` without one; closed on
    // the client's end or Stop.
    auto readLine = [&](int timeoutMs, std::string* line) {
        for (;;) {
            const size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                *line = buffer.substr(0, end);
                // Strips the CR of a CRLF ending, so commands_ holds lines without either
                // terminator.
                if (!line->empty() && line->back() == '\r') line->pop_back();
                buffer.erase(0, end + 1);
                std::lock_guard<std::mutex> lock(mutex_);
                commands_.push_back(*line);
                return true;
            }
            if (!WaitForStop(control, timeoutMs)) {
                line->clear();
                return false;
            }
            char chunk[4096];
            const ssize_t n = ::read(control, chunk, sizeof chunk);
            if (n <= 0) {
                closed = true;
                return false;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    };
    // Holds the session until the client goes or the server stops.
    auto hold = [&] {
        char chunk[4096];
        while (WaitForStop(control, -1) && ::read(control, chunk, sizeof chunk) > 0) {
        }
    };
    int dataListener = -1;
    auto passive = [&](const std::string& verb) {
        Close(&dataListener);
        int dataPort = 0;
        dataListener = Listen(&dataPort);
        // Each EPSV or PASV replaces the previous data listener. PASV splits the port into high
        // and low bytes: port 50000 gives 195,80 (195*256+80).
        if (verb == "EPSV") return "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)\r\n";
        return "227 Entering Passive Mode (127,0,0,1," + std::to_string(dataPort >> 8) + "," +
               std::to_string(dataPort & 255) + ")\r\n";
    };
    auto acceptData = [&](int timeoutMs) {
        if (dataListener < 0 || !WaitForStop(dataListener, timeoutMs)) return -1;
        return ::accept4(dataListener, nullptr, nullptr, SOCK_CLOEXEC);
    };

    if (!script_.replies.empty()) {
        SendAll(control, script_.replies[0] + "\r\n");
        size_t next = 1;
        std::string line;
        while (!closed) {
            // Waits only 20 ms for a command, so a client that waits for a reply before sending
            // anything still gets the next scripted line; in that case verb is empty.
            const bool got = readLine(20, &line);
            if (closed) break;
            const std::string verb = got ? Verb(line) : "";
            if (verb == "EPSV" || verb == "PASV") {
                SendAll(control, passive(verb));
                continue;
            }
            // With every scripted reply sent, the session ends and Serve closes the control
            // connection.
            if (next >= script_.replies.size()) break;
            const std::string& reply = script_.replies[next++];
            SendAll(control, reply + "\r\n");
            // A scripted 1xx reply to RETR or STOR accepts a data connection for up to 200 ms;
            // RETR gets the whole file, while data sent for STOR is not read.
            if ((verb == "RETR" || verb == "STOR") && !reply.empty() && reply[0] == '1') {
                int data = acceptData(200);
                if (data >= 0 && verb == "RETR") SendAll(data, script_.file);
                Close(&data);
            }
        }
        Close(&dataListener);
        return;
    }

    // Sends nothing and holds the connection until the client leaves or Stop runs.
    if (script_.fault == Fault::SilentGreeting) {
        hold();
        return;
    }
    SendAll(control, "220 scripted server ready\r\n");
    std::string line;
    while (readLine(-1, &line)) {
        const std::string verb = Verb(line);
        if (verb == "USER") {
            SendAll(control, "331 password please\r\n");
        } else if (verb == "PASS") {
            SendAll(control, "230 logged in\r\n");
        } else if (verb == "TYPE" || verb == "MODE" || verb == "STRU") {
            SendAll(control, "200 ok\r\n");
        } else if (verb == "PWD") {
            SendAll(control, "257 \"/\"\r\n");
        } else if (verb == "EPSV" || verb == "PASV") {
            SendAll(control, passive(verb));
        } else if (verb == "RETR" || verb == "STOR") {
            // The client must connect to the passive port within 5 s, otherwise it gets 425 and
            // the session goes on.
            int data = acceptData(5000);
            if (data < 0) {
                SendAll(control, "425 no data connection\r\n");
                continue;
            }
            SendAll(control, "150 opening data connection\r\n");
            if (script_.fault == Fault::StallData) {
                if (verb == "RETR") SendAll(data, script_.file.substr(0, script_.stallAfter));
                hold();
                Close(&data);
                break;
            }
            if (verb == "RETR") {
                SendAll(data, script_.file);
            } else {
                std::string received;
                char chunk[65536];
                ssize_t n = 0;
                // The upload ends when the client closes the data connection.
                while (WaitForStop(data, -1) && (n = ::read(data, chunk, sizeof chunk)) > 0) {
                    received.append(chunk, static_cast<size_t>(n));
                }
                std::lock_guard<std::mutex> lock(mutex_);
                stored_ = received;
            }
            Close(&data);
            if (script_.fault == Fault::NoFinalReply) {
                hold();
                break;
            }
            SendAll(control, "226 transfer complete\r\n");
        } else if (verb == "QUIT") {
            SendAll(control, "221 bye\r\n");
            break;
        } else {
            SendAll(control, "502 not implemented\r\n");
        }
    }
    Close(&dataListener);
}

}  // namespace orvo::test
