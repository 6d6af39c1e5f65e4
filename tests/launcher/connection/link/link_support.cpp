/*
 * Implements the shared link-test helpers: the cipher set-up, the test host's start text and the
 * parsing of its record, and the ReportCollector that turns socket and fetcher events into plain
 * vectors. The host writes one JSON object per line. Record rereads the whole file on each call,
 * so Frames and WaitFor see everything logged up to that moment. ReportCollector registers itself
 * as an event target when it is built. Its waits deliver the queued events on the calling thread,
 * so its fields change only during WaitUntil, DeliverPending or its destructor.
 */
#include "link_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/manifest_fetcher.h"
#include "launcher/connection/message.h"
#include "platform/helpers/crypto.h"
#include "platform/winapi/registry.h"
#include "support/test_env.h"

namespace link_test {

void EnsureCipher() {
    // The static makes the providers load once per process. The registry values below are written
    // again, with the same pair, on every call.
    static const bool loaded = orvo::crypto::LoadDefaultProviders();
    ASSERT_TRUE(loaded);
    orvo::reg::SetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", "ConfigCipherKey", kCipherKey);
    orvo::reg::SetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", "ConfigCipherIV", kCipherIv);
}

void DeliverPending() { EventTargetHandler::DeliverPending(); }

// ---- TestHost ----

bool TestHost::Start(const std::string& scenario, const std::string& filesFolder) {
    // The scenario comes first. The cipher pair and the files folder follow as further "key =
    // value" lines, so the host and the client use the same pair.
    std::string text = scenario + "\ncipher_key = " + kCipherKey + "\ncipher_iv = " + kCipherIv + "\n";
    if (!filesFolder.empty()) text += "files = " + filesFolder + "\n";
    return process_.Start(text);
}

std::vector<RecordLine> TestHost::Record() const {
    std::vector<RecordLine> lines;
    std::ifstream in(process_.RecordPath());
    for (std::string text; std::getline(in, text);) {
        rapidjson::Document json;
        // Lines that fail to parse or are not objects are skipped, so reading the record never
        // fails on a bad line.
        if (json.Parse(text.c_str()).HasParseError() || !json.IsObject()) continue;
        RecordLine line;
        auto text_of = [&json](const char* name) {
            return json.HasMember(name) && json[name].IsString()
                       ? std::string(json[name].GetString(), json[name].GetStringLength())
                       : std::string();
        };
        // The record escapes each byte as \u00XX; back to bytes.
        auto bytes_of = [&text_of](const char* name) {
            const std::string utf8 = text_of(name);
            std::string bytes;
            for (size_t i = 0; i < utf8.size(); ++i) {
                const auto c = static_cast<unsigned char>(utf8[i]);
                // A lead byte of 0xC0 or more is combined with the next byte's low six bits. For
                // example, C3 A9 gives (0x03<<6)|0x29 = 0xE9. Values up to 0xFF need at most two
                // bytes, and bytes below 0xC0 pass through unchanged.
                if (c >= 0xC0 && i + 1 < utf8.size()) {
                    bytes += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
                } else {
                    bytes += static_cast<char>(c);
                }
            }
            return bytes;
        };
        // Lines without a connection number get 0.
        line.conn = json.HasMember("conn") ? json["conn"].GetInt() : 0;
        line.event = text_of("event");
        line.detail = text_of("detail");
        line.dir = text_of("dir");
        if (json.HasMember("code")) line.code = json["code"].GetInt();
        if (json.HasMember("id")) line.id = json["id"].GetInt();
        if (json.HasMember("marker")) line.marker = json["marker"].GetInt();
        line.string1 = bytes_of("string1");
        line.string2 = bytes_of("string2");
        line.payload = bytes_of("payload");
        // plain is set only when the host decrypted the frame. Otherwise it repeats the payload,
        // so tests can read one field in both cases.
        line.decrypted = json.HasMember("plain");
        line.plain = line.decrypted ? bytes_of("plain") : line.payload;
        if (json.HasMember("payload_len")) line.payloadLen = json["payload_len"].GetUint64();
        line.plainMd5 = text_of("plain_md5");
        lines.push_back(line);
    }
    return lines;
}

std::vector<RecordLine> TestHost::Frames(int conn, const std::string& dir) const {
    std::vector<RecordLine> frames;
    for (const RecordLine& line : Record()) {
        // Event lines carry an event name and frame lines carry none, which is what separates the
        // two.
        if (line.conn == conn && line.event.empty() && line.dir == dir) frames.push_back(line);
    }
    return frames;
}

// Polls every 20 ms until the deadline. The record is read at least once, so zero seconds means a
// single look.
bool TestHost::WaitFor(const std::function<bool(const RecordLine&)>& match, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        for (const RecordLine& line : Record()) {
            if (match(line)) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// ---- ReportCollector ----

ReportCollector::ReportCollector() {
    // The cipher settings are in place before any connection this collector watches is opened.
    EnsureCipher();
    id_ = EventTargetHandler::Register(this);
}

ReportCollector::~ReportCollector() {
    EventTargetHandler::Unregister(id_);
    // Queued events are delivered after unregistering, so none of them is left in the queue once
    // this collector is gone.
    DeliverPending();
}

void ReportCollector::OnEvent(Event& event) {
    switch (event.kind) {
    case EVT_MANIFEST_FETCHER_RESPONSE:
        reports.emplace_back(event.code, event.text);
        break;
    case EVT_CLIENT_SOCKET_MESSAGE:
        // TakePayload moves the message out of the event. A message that carries a spool has it
        // kept, so the test can check the spool and later drop its file.
        if (const std::unique_ptr<Message> message = event.TakePayload<Message>()) {
            socketMessages.push_back(message->GetCode());
            if (message->GetSpool()) spools.push_back(message->GetSpool());
        }
        break;
    case EVT_CLIENT_SOCKET_CLOSED:
        ++closed;
        // The close event's code is the reason number, such as ClientSocket::kIdleTimeout. A
        // ConnectionEnd payload, when present, adds the reason text.
        closeReasons.push_back(event.code);
        if (const std::unique_ptr<ConnectionEnd> end = event.TakePayload<ConnectionEnd>()) {
            endReasons.push_back(end->reason);
        }
        break;
    case EVT_CLIENT_SOCKET_CONNECT_FAILED:
        ++connectFailed;
        break;
    default:
        break;
    }
}

bool ReportCollector::WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // Delivering before checking means that events already queued count before any wait.
        // Because the deadline test uses a strict >, one more delivery runs once the bound has
        // passed.
        DeliverPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        EventTargetHandler::WaitForPending(5);
    }
}

bool ReportCollector::WaitForReport(int code, int seconds) {
    return WaitUntil(
        [this, code] {
            for (const auto& report : reports) {
                if (report.first == code) return true;
            }
            return false;
        },
        seconds);
}

bool ReportCollector::WaitForClosed(int seconds) {
    return WaitUntil([this] { return closed > 0; }, seconds);
}

int UnusedPort() {
    // Binding to port 0 (where{} leaves sin_port zero) lets the system choose a free port on
    // 127.0.0.2. getsockname reads the chosen number back.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &where.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where);
    socklen_t length = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
    const int port = ntohs(where.sin_port);
    ::close(fd);  // bound, never listened: connecting is refused
    return port;
}

}  // namespace link_test
