// orvo_sftp_relay SERVER [ARGS...]
//
// The SFTP subsystem of the test sshd: runs SERVER behind a pair of pipes
// and passes the client's requests on only while fewer than kInFlight of
// them wait for their answers.
//
// Why: the sftp-server reads up to 16 KB per turn of its loop but handles
// one request per turn. pscp uploads in 4 KB writes, so without pacing the
// server's input queue grows by about three requests a turn, to tens of MB
// over a 200 MB upload, and that queue is copied whole each time it grows:
// uploads slowed quadratically with the file's size. Each request gets
// exactly one answer (SFTP v3), so counting answers bounds the queue.
//
// Its own stdin pipe is widened so that sshd can hand over everything it
// read from the network in one write instead of queueing it in a buffer
// that it, too, copies whole as it grows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

constexpr int kInFlight = 64;
constexpr size_t kReadSize = 256 * 1024;
// Past this much unsent input the relay stops reading and sshd holds back.
constexpr size_t kMaxQueued = 4 * 1024 * 1024;

// Bytes read but not yet written on; consumed from the front without
// moving the rest each time.
class Queue {
public:
    size_t Size() const { return data_.size() - head_; }
    const char* Front() const { return data_.data() + head_; }
    void Consume(size_t n) {
        head_ += n;
        if (head_ == data_.size()) {
            data_.clear();
            head_ = 0;
        } else if (head_ > data_.size() / 2) {
            data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    // Reads once from `fd`: false on end of file or error.
    bool ReadFrom(int fd) {
        static char buffer[kReadSize];
        ssize_t n;
        do {
            n = ::read(fd, buffer, sizeof buffer);
        } while (n < 0 && errno == EINTR);
        if (n > 0) data_.insert(data_.end(), buffer, buffer + n);
        return n > 0;
    }
    // Length of the SFTP message at `offset` bytes from the front (its
    // 4-byte length included), or 0 when its length is not all here yet.
    size_t MessageAt(size_t offset) const {
        if (Size() < offset + 4) return 0;
        const auto* p = reinterpret_cast<const unsigned char*>(Front() + offset);
        return 4 + (static_cast<size_t>(p[0]) << 24 | static_cast<size_t>(p[1]) << 16 |
                    static_cast<size_t>(p[2]) << 8 | static_cast<size_t>(p[3]));
    }

private:
    std::vector<char> data_;
    size_t head_ = 0;
};

// Writes what `fd` takes now; false on error.
bool WriteSome(int fd, Queue& queue, size_t limit) {
    const ssize_t n = ::write(fd, queue.Front(), limit);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    queue.Consume(static_cast<size_t>(n));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvo_sftp_relay SERVER [ARGS...]\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(0, F_SETPIPE_SZ, 1 << 20);  // best effort: the limit may be lower
    int toServer[2];
    int fromServer[2];
    if (::pipe2(toServer, O_CLOEXEC) != 0 || ::pipe2(fromServer, O_CLOEXEC) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
    pid_t server = -1;
    const int spawned = ::posix_spawn(&server, argv[1], &actions, nullptr, argv + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toServer[0]);
    ::close(fromServer[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "orvo_sftp_relay: cannot start %s\n", argv[1]);
        return 1;
    }
    int toFd = toServer[1];
    const int fromFd = fromServer[0];
    ::fcntl(toFd, F_SETFL, O_NONBLOCK);
    ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);

    Queue requests;         // from the client, not yet passed on
    Queue answers;          // from the server, not yet passed back
    size_t unsent = 0;      // bytes of the current request still to pass on
    size_t counted = 0;     // bytes at the front of `answers` already counted
    size_t answerLeft = 0;  // bytes of the answer being counted still to come
    int inFlight = 0;
    bool clientOpen = true;
    bool serverOpen = true;
    bool ok = true;
    while (ok && (serverOpen || counted > 0)) {
        // The next request goes on only when it is whole and few wait.
        const size_t next = requests.MessageAt(0);
        if (unsent == 0 && inFlight < kInFlight && next > 0 && requests.Size() >= next) {
            unsent = next;
            ++inFlight;
        }
        // Nothing more can reach the server: let it finish.
        if (!clientOpen && unsent == 0 && toFd >= 0 && (next == 0 || requests.Size() < next)) {
            ::close(toFd);
            toFd = -1;
        }
        pollfd fds[4] = {{clientOpen && requests.Size() < kMaxQueued ? 0 : -1, POLLIN, 0},
                         {unsent > 0 ? toFd : -1, POLLOUT, 0},
                         {serverOpen ? fromFd : -1, POLLIN, 0},
                         {counted > 0 ? 1 : -1, POLLOUT, 0}};
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) clientOpen = requests.ReadFrom(0);
        if (fds[1].revents) {
            const size_t before = requests.Size();
            ok = WriteSome(toFd, requests, unsent);
            unsent -= before - requests.Size();
        }
        if (fds[2].revents) serverOpen = answers.ReadFrom(fromFd);
        // Count the answers that came in whole; only counted bytes go back.
        while (counted < answers.Size()) {
            if (answerLeft == 0) {
                answerLeft = answers.MessageAt(counted);
                if (answerLeft == 0) break;  // its length is not all here
            }
            const size_t here = answers.Size() - counted;
            const size_t take = here < answerLeft ? here : answerLeft;
            counted += take;
            answerLeft -= take;
            if (answerLeft == 0) --inFlight;
        }
        if (fds[3].revents) {
            const size_t before = answers.Size();
            ok = WriteSome(1, answers, counted);
            counted -= before - answers.Size();
        }
    }
    if (toFd >= 0) ::close(toFd);
    ::close(fromFd);
    int status = 0;
    ::waitpid(server, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
