/*
 * Drives one login attempt: Fetch opens the login connection, a located-manifest reply opens a
 * second connection to fetch that manifest, and each reply becomes a coded report posted to the
 * target. live_ counts connections opened, each closed event counts one down, and the last one
 * sends the done report exactly once. pending_ is raised for the login and cleared by its first
 * message; a close or connect failure while it is still raised is reported as a connection failure
 * with the address and reason. Socket events reach the fetcher through OnEvent under the id it
 * registered.
 */
#include "launcher/connection/manifest_fetcher.h"

#include <memory>

#include "launcher/app/connection.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "launcher/connection/client_socket.h"
#include "launcher/connection/message.h"
#include "launcher/connection/update_hashing.h"
#include "platform/winapi/debug_output.h"
#include "platform/helpers/paths.h"

namespace {

constexpr int kDefaultPort = 4000;
constexpr int kCompat = 2056;
constexpr const char* kConnectFailedText = "Failed to connect to remote host.";
constexpr const char* kManifestMissingText = "Failed to locate manifest on server.";
constexpr const char* kBadManifestNameText = "The host named an invalid manifest.";

}  // namespace

ManifestFetcher::ManifestFetcher(uint32_t targetId, RunnerOptions* options, const std::string& label)
    : target_(targetId), options_(options), label_(label) {
    // The registered id is what both connections address their events to; the destructor releases
    // it.
    id_ = EventTargetHandler::Register(this);
}

ManifestFetcher::~ManifestFetcher() { EventTargetHandler::Unregister(id_); }

const std::vector<int32_t>& ManifestFetcher::AwaitedCodes() {
    static const std::vector<int32_t> codes = {msgcode::kFetched,   msgcode::kNotFound,  msgcode::kManifestLocated,
                                               msgcode::kRefused58, msgcode::kRefused57, msgcode::kRefused52};
    return codes;
}

std::string ManifestFetcher::RequestText(const std::string& wr) {
    // Example: wr "abc" gives "zi5sandbox abc systemUpdate compat=2056"; an empty wr gives "
    // systemUpdate compat=2056" with a leading space.
    const std::string prefix = wr.empty() ? std::string() : "zi5sandbox " + wr;
    return prefix + " systemUpdate compat=" + std::to_string(kCompat);
}

std::string ManifestFetcher::PortText(int port) { return std::to_string(port > 0 ? port : kDefaultPort); }

void ManifestFetcher::Fetch(const Connection* connection, bool newPassword) {
    std::string host, user, password, wr;
    if (connection) {
        user = connection->GetValue("user");
        password = connection->GetValue("password");
        host = connection->GetValue("host");
    }
    // The options' WR takes precedence; the connection's "wr" is used only when the options give
    // none or are absent.
    if (options_) wr = options_->GetWR();
    if (wr.empty() && connection) wr = connection->GetValue("wr");
    // Without options the port is 0, which PortText turns into the default.
    Fetch(host, user, password, options_ ? options_->GetPort() : 0, wr, newPassword);
}

void ManifestFetcher::Fetch(const std::string& host, const std::string& user, const std::string& password, int port,
                            const std::string& wr, bool newPassword) {
    // A second call only writes to debug output and returns, leaving the first login's state
    // untouched.
    if (started_) {
        orvo::debug::Output("ERROR: can only use Fetch() once. Use new instance of MainfestFetcher...");
        return;
    }
    started_ = true;
    host_ = host;
    user_ = user;
    password_ = password;
    portText_ = PortText(port);

    Message request(0, newPassword ? msgcode::kLoginChangePassword : msgcode::kLogin, "", "", RequestText(wr));
    // Counted before opening, so the closed-event countdown includes the login connection.
    ++live_;
    pending_ = true;
    // Only the login socket's handle is kept, to recognise its first message and clear pending_.
    loginSocket_ = ClientSocket::Open(id_, user_, password_, host_, portText_, request, "Manifest Socket", {},
                                      AwaitedCodes());
    // The manifest this login brings is checked against the cache at once.
    PrepareFileDigests();
}

void ManifestFetcher::FetchManifest(const std::string& hostName) {
    Message request(0, msgcode::kFetch, "", "", hostName);
    // The session from an earlier session reply is attached; if none has arrived it is still
    // empty.
    request.SetSessionString(session_);
    ++live_;
    // This handle is not kept: the connection is tracked only through live_.
    ClientSocket::Open(id_, user_, password_, host_, portText_, request, "Resource Socket", {}, AwaitedCodes());
}

void ManifestFetcher::Report(int code, const std::string& text) {
    EventTargetHandler::PostResult(target_, EVT_MANIFEST_FETCHER_RESPONSE, code, text, -1, this);
}

void ManifestFetcher::OnEvent(Event& event) {
    switch (event.kind) {
    case EVT_CLIENT_SOCKET_MESSAGE:
        OnSocketMessage(event);
        break;
    case EVT_CLIENT_SOCKET_CLOSED:
    case EVT_CLIENT_SOCKET_CONNECT_FAILED:
        OnSocketGone(event);
        break;
    default:
        break;
    }
}

void ManifestFetcher::OnSocketMessage(Event& event) {
    const std::unique_ptr<Message> message = event.TakePayload<Message>();
    if (!message) return;
    // Any message from the login connection, whatever its code, ends the pending state, so later
    // failures are not reported as a failed connect.
    if (event.producer == loginSocket_) pending_ = false;
    HandleMessage(*message);
}

void ManifestFetcher::HandleMessage(const Message& message) {
    const int32_t code = message.GetCode();
    switch (code) {
    case msgcode::kFetched:
        Report(kManifest, message.GetPayloadText());
        break;
    case msgcode::kManifestLocated: {
        // The name becomes a folder beside the program: it must be one plain name.
        const std::string& name = message.GetString2();
        // An empty name passes this check and is still reported and fetched.
        if (!name.empty() && !orvo::paths::IsPlainFileName(name)) {
            orvo::debug::Output("ERROR: refused manifest name from host: " + name + "\n");
            Report(kRefused, kBadManifestNameText);
            break;
        }
        // The checked string2 is what the target receives as the manifest name, while the fetch
        // request carries string1.
        Report(kManifestName, name);
        FetchManifest(message.GetString1());
        break;
    }
    case msgcode::kSession:
        session_ = message.GetPayloadText();
        Report(kSession, session_);
        break;
    case msgcode::kHostMessage:
        Report(kHostMessage, message.GetPayloadText());
        break;
    case msgcode::kHostSettings:
        Report(kHostSettings, message.GetPayloadText());
        break;
    case msgcode::kUserSettings:
        Report(kUserSettings, label_ + "~" + message.GetString1() + "@" + message.GetPayloadText());
        break;
    case msgcode::kRefused52:
        Report(kRefused, message.GetPayloadText());
        break;
    case msgcode::kRefused57:
        Report(kConnectFailed, message.GetPayloadText());
        break;
    case msgcode::kRefused58:
        Report(kPasswordExpired, message.GetPayloadText());
        break;
    case msgcode::kNotFound:
        // The host's payload is dropped and the fixed text is reported instead.
        Report(kManifestMissing, kManifestMissingText);
        break;
    case msgcode::kIgnored26:
    case msgcode::kIgnored51:
    // These codes are consumed silently; any code not listed only goes to debug output.
    case msgcode::kEnvironmentValue:
    case msgcode::kEndMark:
        break;
    default:
        orvo::debug::Output("Received " + std::to_string(code) + "\n");
        break;
    }
}

void ManifestFetcher::OnSocketGone(Event& event) {
    if (pending_) {
        pending_ = false;
        // Names the address tried and why it failed, after the text the
        // form has always shown.
        std::string text = kConnectFailedText;
        // Example: address "h:4000" with reason "Connection refused" gives "Failed to connect to
        // remote host. h:4000: Connection refused"; with no payload the fixed text goes alone.
        if (const std::unique_ptr<ConnectionEnd> end = event.TakePayload<ConnectionEnd>()) {
            text += " " + end->address;
            if (!end->reason.empty()) text += ": " + end->reason;
        }
        Report(kConnectFailed, text);
    }
    // Every connection ends with exactly one closed event (after a
    // connect-failed one when it never got through): only that one counts.
    if (event.kind != EVT_CLIENT_SOCKET_CLOSED || finished_) return;
    // finished_ keeps the done report to one, even if more closed events arrive than connections
    // were counted.
    if (--live_ <= 0) {
        finished_ = true;
        Report(kDone, std::string());
    }
}
