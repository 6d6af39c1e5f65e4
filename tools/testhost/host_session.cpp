/*
 * Runs one client connection of the test host, from greeting to close. Run sends the greeting,
 * reads frames until the first real request, answers it once through AnswerLogin or AnswerFile,
 * and then closes. Receive marks the connection as a login connection once a login code arrives,
 * and from then on it decrypts incoming payloads while Send encrypts replies. The order of frames
 * therefore decides which frames are encrypted. Before the normal reply, each answer runs Prelude
 * and SendFault, which let the scenario add keep-alives, floods and faults or send a fault
 * instead. Known users and passwords live in HostContext under its mutex and are shared by all
 * sessions.
 */
#include "host_session.h"

#include <poll.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <thread>
#include <sstream>
#include <vector>

#include "host_cipher.h"
#include "host_manifest.h"
#include "host_wire.h"

namespace {

// Idle limit for frames from the client, and the drain limit when no greeting is sent.
constexpr int kFrameWaitMs = 30000;
// After a reply, the client has this long to send more or close before the host closes the
// connection.
constexpr int kAfterReplyWaitMs = 10000;
// Each keep-alive waits this long for the client's code 7 answer before the next one goes out.
constexpr int kKeepAliveAnswerWaitMs = 3000;
// How long a misbehaving host keeps up its fault before it gives up itself.
constexpr int kFaultHoldMs = 120000;
// Upper bound on a single sendfile or fread step, which is 1 MiB.
constexpr size_t kFileChunk = 1 << 20;

// Once any of these codes arrives from the client, the connection stays a login connection for the
// rest of the session.
bool IsLoginCode(int32_t code) { return code == 55 || code == 58 || code == 64 || code == 65; }

std::string ReadWholeFile(const std::string& path, bool* ok) {
    struct stat info;
    *ok = false;
    // Only an existing regular file is read. Otherwise ok stays false, so Text can report the
    // failure while still returning an empty string.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream bytes;
    bytes << in.rdbuf();
    *ok = true;
    return bytes.str();
}

// "52 Some text" -> code 52, text "Some text".
bool ParseCodeText(const std::string& value, int32_t* code, std::string* text) {
    if (value.empty()) return false;
    const size_t blank = value.find(' ');
    // stoi takes the leading digits and stops at the first other character, so "52x" still gives
    // 52. A value without a blank gives empty text.
    try {
        *code = std::stoi(value.substr(0, blank));
    } catch (...) {
        return false;
    }
    *text = blank == std::string::npos ? std::string() : value.substr(blank + 1);
    return true;
}

// Holds the state for one connection. wire_ owns the socket, login_ turns on once a login code is
// seen and never turns off, and manifestRequest_ lets fault settings target the manifest fetch
// separately.
class Session {
public:
    Session(HostContext& context, int fd, int number) : context_(context), scenario_(context.scenario), wire_(fd),
                                                        number_(number) {}

    void Run();

private:
    bool Send(int32_t code, int32_t id, const std::string& string1, const std::string& string2,
              const std::string& payload);
    // Reads one frame from the client and records it; false when none came.
    bool Receive(HostFrame* frame, int timeoutMs);
    void ReadUntilClosed(int timeoutMs);
    // Keep-alives, end mark and unknown codes that precede the answers.
    bool Prelude();
    // Fault frames instead of answers; true when one was sent.
    bool SendFault();
    // Faults that hold the connection open: stall, trickle, silence,
    // endless frames, oversized strings.
    bool SendHoldingFault();
    // A 251 whose payload is the served file, read and sent in chunks.
    bool SendFile(const std::string& name, const std::string& path);
    // Waits until the client closes (or the fault's own limit passes).
    void HoldUntilClientCloses();
    void AnswerLogin(const HostFrame& request);
    void AnswerFile(const HostFrame& request);
    std::string Text(const std::string& key, const std::string& fileKey);

    HostContext& context_;
    const Scenario& scenario_;
    HostConnection wire_;
    int number_;
    bool login_ = false;
    bool manifestRequest_ = false;  // this file connection asks for the manifest
};

bool Session::Send(int32_t code, int32_t id, const std::string& string1, const std::string& string2,
                   const std::string& payload) {
    HostFrame frame;
    frame.code = code;
    frame.id = id;
    frame.string1 = string1;
    frame.string2 = string2;
    frame.payload = payload;
    // Empty payloads go out unencrypted even on a login connection, matching Receive's rule for
    // incoming frames.
    const bool encrypt = login_ && !payload.empty();
    if (encrypt && !host_cipher::Encrypt(payload, &frame.payload)) {
        context_.record.Event(number_, "error", "cannot encrypt a reply");
        return false;
    }
    // The record shows the ciphertext as payload and the original text as plain.
    if (context_.record.IsOn()) context_.record.Frame(number_, "out", frame, encrypt, payload);
    return wire_.WriteFrame(frame);
}

bool Session::Receive(HostFrame* frame, int timeoutMs) {
    std::string error;
    switch (wire_.ReadFrame(frame, timeoutMs, &error)) {
    case HostConnection::ReadResult::kFrame:
        break;
    case HostConnection::ReadResult::kClosed:
        context_.record.Event(number_, "eof");
        return false;
    case HostConnection::ReadResult::kTimeout:
        context_.record.Event(number_, "timeout");
        return false;
    case HostConnection::ReadResult::kMalformed:
        context_.record.Event(number_, "malformed", error);
        return false;
    }
    // This is set before decryption, so the login request's own payload is decrypted too.
    if (IsLoginCode(frame->code)) login_ = true;
    // On a login connection every payload but the identity's and the
    // environment values' travels encrypted.
    const bool decrypt = login_ && !frame->payload.empty() && frame->code != 1 && frame->code != 95;
    std::string plain;
    // A payload that fails to decrypt is recorded raw and still returned as a frame, so the caller
    // sees the ciphertext.
    if (decrypt && !host_cipher::Decrypt(frame->payload, &plain)) {
        context_.record.Event(number_, "error", "payload does not decrypt");
        context_.record.Frame(number_, "in", *frame, false, std::string());
        return true;
    }
    if (context_.record.IsOn()) context_.record.Frame(number_, "in", *frame, decrypt, plain);
    // On a login connection, callers only ever see plaintext in frame->payload.
    if (decrypt) frame->payload = plain;
    return true;
}

// Discards frames until the client closes, times out or sends a malformed frame, and Receive still
// records each one.
void Session::ReadUntilClosed(int timeoutMs) {
    HostFrame frame;
    while (Receive(&frame, timeoutMs)) {
    }
}

std::string Session::Text(const std::string& key, const std::string& fileKey) {
    // The file form wins when both keys exist. An unreadable file yields empty text along with an
    // error event.
    if (scenario_.Has(fileKey)) {
        bool ok = false;
        std::string bytes = ReadWholeFile(scenario_.GetPath(fileKey), &ok);
        if (!ok) context_.record.Event(number_, "error", "cannot read " + fileKey);
        return bytes;
    }
    return scenario_.Get(key);
}

bool Session::Prelude() {
    const int keepAlives = scenario_.GetInt(login_ ? "login.keepalives" : "file.keepalives", 0);
    for (int i = 0; i < keepAlives; ++i) {
        // Ids count up from 4242, so each keep-alive is distinct in the record.
        if (!Send(6, 4242 + i, "keep", "alive", "ping")) return false;
        HostFrame answer;
        // Frames other than the code 7 answer are read and dropped. A time-out or a close also
        // ends the wait and moves on to the next keep-alive.
        while (Receive(&answer, kKeepAliveAnswerWaitMs) && answer.code != 7) {
        }
    }
    const std::vector<std::string> flood = SplitList(scenario_.Get(login_ ? "login.flood" : "file.flood"), ':');
    // Both parts of COUNT:BYTES must be present. If either number fails to parse, an error is
    // recorded and count and bytes keep their zero starting values.
    if (flood.size() == 2) {
        // Many frames at once, written in batches and recorded as one event.
        int count = 0;
        size_t bytes = 0;
        try {
            count = std::stoi(flood[0]);
            bytes = static_cast<size_t>(std::stoul(flood[1]));
        } catch (...) {
            context_.record.Event(number_, "error", "flood wants COUNT:BYTES");
        }
        HostFrame frame;
        frame.code = 26;
        frame.payload = std::string(bytes, 'f');
        if (login_ && !frame.payload.empty()) host_cipher::Encrypt(frame.payload, &frame.payload);
        const std::string one = EncodeHostFrame(frame);
        // Each write carries roughly 1 MiB of frames. For example, a 100-byte encoded frame gives
        // 10485 frames per batch, and a frame over 1 MiB gives a batch of one.
        const int perBatch = std::max(1, static_cast<int>((1 << 20) / one.size()));
        std::string batch;
        for (int i = 0; i < perBatch; ++i) batch += one;
        for (int sent = 0; sent < count; sent += perBatch) {
            const int now = std::min(perBatch, count - sent);
            // The last batch is cut to whole frames, so exactly count frames are written.
            if (!wire_.WriteAll(now == perBatch ? batch : batch.substr(0, one.size() * now))) return false;
        }
        context_.record.Event(number_, "flood", std::to_string(count) + " frames of code 26");
    }
    // end_mark adds an empty code 2000 frame and extra_code adds a frame of that code, both ahead
    // of the real answer.
    if (scenario_.GetInt("end_mark", 0) && !Send(2000, 0, "", "", "")) return false;
    const int extra = scenario_.GetInt("extra_code", 0);
    if (extra > 0 && !Send(extra, 0, "", "", "unknown")) return false;
    return true;
}

void Session::HoldUntilClientCloses() {
    // Waiting is bounded by kFaultHoldMs, so a client that never closes still frees this thread
    // eventually.
    wire_.DrainUntilClosed(kFaultHoldMs);
    context_.record.Event(number_, "eof");
}

bool Session::SendHoldingFault() {
    HostFrame answer;
    // Every holding fault imitates the start of the reply the client expects next: code 15010,
    // which AnswerLogin uses for the host message, on a login connection, and a 251 file reply
    // otherwise.
    answer.code = login_ ? 15010 : 251;
    answer.string1 = "partial";
    answer.payload = std::string(256, 'x');
    if (scenario_.FaultHits("fault.stall_mid_frame", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "stall_mid_frame");
        const std::string bytes = EncodeHostFrame(answer);
        // Sending half the encoded frame leaves the client mid-frame, waiting for bytes that never
        // come.
        wire_.WriteAll(bytes.substr(0, bytes.size() / 2));
        HoldUntilClientCloses();
        return true;
    }
    if (scenario_.FaultHits("fault.trickle", login_, manifestRequest_)) {
        // One byte at a time, each well inside any time-out between bytes,
        // so only a limit on the whole reply ends it.
        context_.record.Event(number_, "fault", "trickle");
        const int pauseMs = scenario_.GetInt("fault.trickle_ms", 200);
        const std::string bytes = EncodeHostFrame(answer);
        const auto start = std::chrono::steady_clock::now();
        for (char byte : bytes) {
            if (!wire_.WriteAll(std::string(1, byte))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            // This stops after kFaultHoldMs even if the client is still reading. At the default
            // 200 ms per byte, at most about 600 bytes go out.
            if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kFaultHoldMs)) break;
        }
        HoldUntilClientCloses();
        return true;
    }
    if (scenario_.FaultHits("fault.silence", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "silence");
        HoldUntilClientCloses();
        return true;
    }
    if (scenario_.FaultHits("fault.endless", login_, manifestRequest_)) {
        // Small frames of an ignored code, never the answer.
        context_.record.Event(number_, "fault", "endless");
        HostFrame chatter;
        chatter.code = 26;
        chatter.payload = "chatter";
        if (login_) host_cipher::Encrypt(chatter.payload, &chatter.payload);
        const std::string bytes = EncodeHostFrame(chatter);
        const auto start = std::chrono::steady_clock::now();
        while (wire_.WriteAll(bytes) &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kFaultHoldMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        HoldUntilClientCloses();
        return true;
    }
    if (scenario_.FaultHits("fault.oversized_string", login_, manifestRequest_)) {
        // Three strings of 256 MiB announced, and the bytes sent for as
        // long as the client takes them.
        context_.record.Event(number_, "fault", "oversized_string");
        const int32_t huge = 256 * 1024 * 1024;
        // Only the header carries meaning. Filler 'z' bytes follow toward the announced 3 × 256
        // MiB and stop as soon as a write fails.
        if (wire_.WriteAll(EncodeHostHeader(answer.code, 0, huge, huge, huge))) {
            const std::string chunk(64 * 1024, 'z');
            for (int64_t sent = 0; sent < 3LL * huge && wire_.WriteAll(chunk); sent += chunk.size()) {
            }
        }
        HoldUntilClientCloses();
        return true;
    }
    return false;
}

bool Session::SendFile(const std::string& name, const std::string& path) {
    // The "e" mode flag is glibc's close-on-exec.
    FILE* in = std::fopen(path.c_str(), "rbe");
    if (!in) return false;
    struct stat info {};
    // A length above INT32_MAX cannot fit the frame's 32-bit length field, so such a file is
    // refused before anything is written.
    if (::fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX) {
        std::fclose(in);
        return false;
    }
    const auto length = static_cast<int32_t>(info.st_size);
    // The record keeps the first bytes and the digest; both are skipped
    // when nothing is recorded.
    const bool recording = context_.record.IsOn();
    std::string first;
    HostMd5 md5;
    // Header and name in one write: a second small write would wait for the
    // client's delayed acknowledgement of the first.
    bool ok = wire_.WriteAll(EncodeHostHeader(251, 0, static_cast<int32_t>(name.size()), 0, length) + name);
    int64_t left = length;
    // Nothing to record: the kernel moves the bytes, so the host's CPU (a
    // peer machine's in real use) does not weigh on a benchmark's figures.
    while (ok && !recording && left > 0) {
        const auto want = static_cast<size_t>(std::min<int64_t>(left, kFileChunk));
        // A null offset makes sendfile use and advance the descriptor's own file position.
        const ssize_t sent = ::sendfile(wire_.Fd(), fileno(in), nullptr, want);
        if (sent < 0 && errno == EINTR) continue;
        // On EAGAIN the loop waits up to a second for the socket to take more, then retries
        // instead of spinning.
        if (sent < 0 && errno == EAGAIN) {
            pollfd p{wire_.Fd(), POLLOUT, 0};
            ::poll(&p, 1, 1000);
            continue;
        }
        if (sent <= 0) {
            ok = sent == 0;  // 0: the file shrank under us (below)
            break;
        }
        left -= sent;
    }
    // The buffer is allocated only when recording, since the sendfile path needs none.
    std::string chunk(recording ? kFileChunk : 0, '\0');
    while (ok && recording && left > 0) {
        const size_t got = std::fread(chunk.data(), 1, std::min<int64_t>(left, chunk.size()), in);
        if (got == 0) break;
        md5.Update(chunk.data(), got);
        if (first.size() < HostRecord::kPayloadShown) first.append(chunk.data(), std::min(got, HostRecord::kPayloadShown - first.size()));
        ok = wire_.WriteAll(std::string_view(chunk.data(), got));
        left -= static_cast<int64_t>(got);
    }
    std::fclose(in);
    // The header has already promised length bytes, so the client cannot be given a short body and
    // left reading a sound stream; the connection is closed instead.
    if (left > 0) {
        // The file shrank under us: the frame cannot be finished.
        wire_.Close();
        return false;
    }
    // The frame is recorded only after the whole body has gone out, with the digest of exactly the
    // bytes sent.
    if (recording) context_.record.FileFrame(number_, 251, name, length, first, md5.Hex());
    return ok;
}

bool Session::SendFault() {
    // Holding faults are checked first. When several faults are set, the first match in this order
    // is the one sent.
    if (SendHoldingFault()) return true;
    if (scenario_.FaultHits("fault.close_mid_frame", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "close_mid_frame");
        HostFrame frame;
        frame.code = login_ ? 15010 : 251;
        frame.string1 = "partial";
        frame.payload = std::string(256, 'x');
        const std::string bytes = EncodeHostFrame(frame);
        wire_.WriteAll(bytes.substr(0, bytes.size() / 2));
        wire_.Close();
        return true;
    }
    if (scenario_.FaultHits("fault.oversized_length", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "oversized_length");
        // The header announces a length near INT32_MAX, but only 64 bytes follow. The host then
        // just reads whatever the client sends.
        wire_.WriteAll(EncodeHostHeader(login_ ? 241 : 251, 0, 0, 0, 0x7FFFFFF0));
        wire_.WriteAll(std::string(64, 'y'));
        ReadUntilClosed(kAfterReplyWaitMs);
        return true;
    }
    if (scenario_.FaultHits("fault.negative_length", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "negative_length");
        // The header carries a negative first-string length, and the record then shows how the
        // client responds.
        wire_.WriteAll(EncodeHostHeader(login_ ? 241 : 251, 0, -5, 0, 0));
        ReadUntilClosed(kAfterReplyWaitMs);
        return true;
    }
    if (scenario_.FaultHits("fault.close_before_reply", login_, manifestRequest_)) {
        context_.record.Event(number_, "fault", "close_before_reply");
        wire_.Close();
        return true;
    }
    return false;
}

void Session::AnswerLogin(const HostFrame& request) {
    // "user:password:request:"; the password may itself hold the old
    // password, 0x1C and a new one.
    const std::string& plain = request.payload;
    const size_t first = plain.find(':');
    const size_t last = plain.rfind(':');
    // The request text sits between the last two colons. Everything between the first colon and
    // the second-to-last colon is the password, so a password may hold colons. For example,
    // "ann:a:b:go:" gives the user ann, the password "a:b" and the text "go".
    const size_t beforeLast = last == std::string::npos || last == 0 ? std::string::npos : plain.rfind(':', last - 1);
    std::string user, password, text;
    // With fewer than three colons, user, password and text all stay empty and still go through
    // the checks below.
    if (first != std::string::npos && beforeLast != std::string::npos && beforeLast > first) {
        user = plain.substr(0, first);
        password = plain.substr(first + 1, beforeLast - first - 1);
        text = plain.substr(beforeLast + 1, last - beforeLast - 1);
    }
    context_.record.Event(number_, "login", user + " " + text);

    if (!Prelude() || SendFault()) return;

    int32_t code = 0;
    std::string refusal;
    // A login.reply such as "52 text" replaces the whole login answer and skips the user table.
    if (ParseCodeText(scenario_.Get("login.reply"), &code, &refusal)) {
        Send(code, 0, "", "", refusal);
        ReadUntilClosed(kAfterReplyWaitMs);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(context_.usersLock);
        // An empty user table accepts any user and password.
        if (!context_.users.empty()) {
            std::string oldPassword = password;
            std::string newPassword;
            // 0x1C splits the old password from the new one, and only the old one is checked.
            const size_t separator = password.find('\x1c');
            if (separator != std::string::npos) {
                oldPassword = password.substr(0, separator);
                newPassword = password.substr(separator + 1);
            }
            auto known = context_.users.find(user);
            if (known == context_.users.end() || known->second != oldPassword) {
                Send(52, 0, "", "", scenario_.Get("login.bad_password_text", "Invalid user name or password."));
                ReadUntilClosed(kAfterReplyWaitMs);
                return;
            }
            // The new password is stored only for request code 64, and it lasts for later
            // connections through the shared table.
            if (request.code == 64 && !newPassword.empty()) known->second = newPassword;
        }
    }

    const std::string session = scenario_.Get("session");
    // Each optional reply goes out only when configured, and a failed send ends the answer at
    // once, before the code 20 frame.
    if (!session.empty() && !Send(56, 0, "", "", session)) return;
    const std::string message = scenario_.Get("host_message");
    if (!message.empty() && !Send(15010, 0, "", "", message)) return;
    if (scenario_.Has("host_settings") || scenario_.Has("host_settings.text")) {
        if (!Send(241, 0, "", "", Text("host_settings.text", "host_settings"))) return;
    }
    if (scenario_.Has("user_settings") || scenario_.Has("user_settings.text")) {
        if (!Send(242, 0, user, "", Text("user_settings.text", "user_settings"))) return;
    }
    // The login answer ends with code 20, which names the manifest path and site. Its default path
    // matches the one AnswerFile compares against, so the client's next fetch of it is served as
    // the manifest.
    Send(20, 0, scenario_.Get("manifest.request", "/usr1/manifests/orvo_manifest.xml"),
         scenario_.Get("manifest.name", "testsite"), "");
    ReadUntilClosed(kAfterReplyWaitMs);
}

void Session::AnswerFile(const HostFrame& request) {
    // The requested name ends at the first NUL in the payload, or runs to the end if there is
    // none.
    const std::string name = request.payload.substr(0, request.payload.find('\0'));
    context_.record.Event(number_, "fetch", name);
    // This is set before the prelude and faults because FaultHits uses it to target manifest
    // fetches.
    manifestRequest_ = name == scenario_.Get("manifest.request", "/usr1/manifests/orvo_manifest.xml");
    if (!Prelude() || SendFault()) return;

    int32_t code = 0;
    std::string refusal;
    if (ParseCodeText(scenario_.Get("fault.refuse_file"), &code, &refusal)) {
        Send(code, 0, name, "", refusal);
        ReadUntilClosed(kAfterReplyWaitMs);
        return;
    }
    bool missing = false;
    // fault.missing is a comma-separated list of names to answer as absent, and the manifest path
    // can be among them.
    for (const std::string& item : SplitList(scenario_.Get("fault.missing"), ',')) missing = missing || item == name;

    if (!missing && name == scenario_.Get("manifest.request", "/usr1/manifests/orvo_manifest.xml")) {
        std::string manifest, error;
        if (BuildHostManifest(scenario_, &manifest, &error)) {
            Send(251, 0, name, "", manifest);
        } else {
            context_.record.Event(number_, "error", error);
            Send(1201, 0, name, "", "");
        }
    } else {
        const std::string path = ServedPath(scenario_, name);
        struct stat info {};
        const bool served = !missing && !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        // 1201 is sent only when the file is not found. When SendFile itself fails, nothing
        // further is written.
        if (!served || !SendFile(name, path)) {
            if (!served) Send(1201, 0, name, "", "");
        }
    }
    ReadUntilClosed(kAfterReplyWaitMs);
}

void Session::Run() {
    context_.record.Event(number_, "accept");
    const std::vector<std::string> slow = SplitList(scenario_.Get("fault.slow_read"), ':');
    if (slow.size() == 2) {
        try {
            wire_.SetSlowRead(std::stoi(slow[0]), std::stoi(slow[1]));
        } catch (...) {
            context_.record.Event(number_, "error", "fault.slow_read wants BYTES:MS");
        }
    }

    // With this fault set, no greeting or answer is sent; the host only waits on the connection
    // until it ends.
    if (scenario_.GetInt("fault.no_greeting", 0)) {
        context_.record.Event(number_, "fault", "no_greeting");
        wire_.DrainUntilClosed(kFrameWaitMs);
        context_.record.Event(number_, "closed");
        return;
    }
    std::string greeting = scenario_.Get("greeting", "ORVO test host ready");
    // A newline is added unless greeting_raw is set, so an empty greeting still sends a bare
    // newline.
    if (!scenario_.GetInt("greeting_raw", 0) && (greeting.empty() || greeting.back() != '\n')) greeting += '\n';
    wire_.WriteAll(greeting);
    context_.record.Event(number_, "greeting");

    HostFrame frame;
    while (Receive(&frame, kFrameWaitMs)) {
        // Codes 1, 95, 25 and 7 are read past. The first frame with any other code is the request,
        // which is answered once before the loop ends and the connection closes.
        if (frame.code == 1 || frame.code == 95 || frame.code == 25 || frame.code == 7) continue;
        if (login_) {
            AnswerLogin(frame);
        } else if (frame.code == 250) {
            AnswerFile(frame);
        } else {
            context_.record.Event(number_, "error", "unknown request code " + std::to_string(frame.code));
        }
        break;
    }
    wire_.Close();
    context_.record.Event(number_, "closed");
}

}  // namespace

void ServeConnection(HostContext& context, int fd, int number) {
    Session session(context, fd, number);
    session.Run();
}
