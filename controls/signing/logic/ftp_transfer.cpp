#include "controls/signing/logic/ftp_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/helpers/files.h"

namespace nimbrex {

namespace {

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Every byte but the unreserved ones and "/" as %XX, so a name reaches the
// server exactly as given.
std::string EncodePath(const std::string& name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

bool IsConnectFailure(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_FTP_WEIRD_PASS_REPLY:
        case CURLE_LOGIN_DENIED:
            return true;
        default:
            return false;
    }
}

struct Download {
    int fd = -1;
    bool failed = false;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* context) {
    auto* download = static_cast<Download*>(context);
    const size_t bytes = size * count;
    if (!orvo::files::WriteAll(download->fd, data, bytes)) download->failed = true;
    return download->failed ? 0 : bytes;
}

struct Upload {
    FILE* file = nullptr;
    bool failed = false;
};

size_t ReadChunk(char* buffer, size_t size, size_t count, void* context) {
    auto* upload = static_cast<Upload*>(context);
    const size_t n = std::fread(buffer, 1, size * count, upload->file);
    if (n == 0 && std::ferror(upload->file)) {
        upload->failed = true;
        return CURL_READFUNC_ABORT;
    }
    return n;
}

// The transfer's common options; false when the URL cannot be built.
bool Prepare(CURL* easy, const FtpOptions& options, const std::string& remoteName, std::string* error) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    char* text = nullptr;
    if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, options.host.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, std::to_string(options.port).c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, ("/" + EncodePath(remoteName)).c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) {
        *error = "the host name or port cannot form an address";
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_URL, text);
    curl_free(text);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, options.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, options.password.c_str());
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // ASCII: libcurl itself turns LF into CR LF on the wire and back.
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, options.ascii ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (!options.passive) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    // A host that stops answering or sending must not hold the page's
    // thread for ever.
    const FtpTimeouts& t = options.timeouts;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.connectSeconds));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(t.replySeconds));
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(t.replySeconds) * 1000L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.idleSeconds));
    return true;
}

// A handle with the transfer's options; null (a failed connection) when
// none could be made.
std::unique_ptr<CURL, EasyDeleter> Open(const FtpOptions& options, const std::string& remoteName, FtpResult* result) {
    InitCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy || !Prepare(easy.get(), options, remoteName, &result->error)) {
        result->outcome = FtpOutcome::ConnectFailed;
        easy.reset();
    }
    return easy;
}

// What the server said so far: whether the login went through.
struct Session {
    bool loggedIn = false;
};

int WatchReplies(CURL*, curl_infotype type, char* data, size_t size, void* context) {
    if (type == CURLINFO_HEADER_IN && size >= 3 && std::string(data, 3) == "230") {
        static_cast<Session*>(context)->loggedIn = true;
    }
    return 0;
}

// Runs the transfer; a time-out is told in words, naming the wait that ran
// out, and one before the login is a failed connection.
FtpResult Perform(CURL* easy, const FtpOptions& options) {
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Session session;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &WatchReplies);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);  // feeds WatchReplies only
    const CURLcode code = curl_easy_perform(easy);
    // The handle outlives this frame: closing it must not reach the two.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    FtpResult result;
    if (code == CURLE_OK) {
        result.outcome = FtpOutcome::Done;
        return result;
    }
    result.outcome = IsConnectFailure(code) ? FtpOutcome::ConnectFailed : FtpOutcome::TransferFailed;
    result.loginRefused = code == CURLE_LOGIN_DENIED;
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_FTP_ACCEPT_TIMEOUT) {
        const FtpTimeouts& t = options.timeouts;
        result.timedOut = true;
        if (!session.loggedIn) {
            result.outcome = FtpOutcome::ConnectFailed;
            // Before the login the shorter of the two waits applies.
            result.error = "the host did not complete the login within " +
                           std::to_string(std::min(t.connectSeconds, t.replySeconds)) + " seconds";
        } else if (result.error.find("too slow") != std::string::npos) {
            result.error = "no data moved for " + std::to_string(t.idleSeconds) + " seconds";
        } else {
            result.error = "the host sent no reply for " + std::to_string(t.replySeconds) + " seconds";
        }
    }
    return result;
}

}  // namespace

const char kFtpTempPrefix[] = ".ftp-";

FtpResult FtpGet(const FtpOptions& options, const std::string& remoteName, const std::string& localPath) {
    FtpResult result;
    std::unique_ptr<CURL, EasyDeleter> easy = Open(options, remoteName, &result);
    if (!easy) return result;
    const std::string tempPattern = std::string(kFtpTempPrefix) + "XXXXXX";
    orvo::files::AtomicFile file(localPath, tempPattern);
    if (!file.ok()) {
        result.error = "cannot write beside " + localPath + ": " + std::strerror(errno);
        return result;
    }
    Download download;
    download.fd = file.fd();
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &WriteChunk);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &download);
    result = Perform(easy.get(), options);
    if (result.outcome == FtpOutcome::Done && (download.failed || !file.Commit())) {
        result.outcome = FtpOutcome::TransferFailed;
        result.error = "cannot put the fetched file in place: " + std::string(std::strerror(errno));
    }
    // Fetches into this folder that were killed left their temporary
    // files; a fetch that got through clears them away.
    if (result.outcome == FtpOutcome::Done) {
        orvo::files::SweepAbandonedFiles(orvo::files::FolderOf(localPath), tempPattern);
    }
    return result;  // an uncommitted temporary file goes with `file`
}

FtpResult FtpPut(const FtpOptions& options, const std::string& localPath, const std::string& remoteName) {
    FtpResult result;
    std::unique_ptr<CURL, EasyDeleter> easy = Open(options, remoteName, &result);
    if (!easy) return result;
    // A link is not followed: what leaves is the file the name stands for.
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::unique_ptr<FILE, FileCloser> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        if (fd >= 0) ::close(fd);
        result.error = "cannot read " + localPath + ": " + std::strerror(errno);
        return result;
    }
    Upload upload;
    upload.file = file.get();
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, &upload);
    result = Perform(easy.get(), options);
    if (result.outcome == FtpOutcome::Done && upload.failed) result.outcome = FtpOutcome::TransferFailed;
    return result;
}

}  // namespace nimbrex
