/*
 * Copies one file to or from an FTP host in process through libcurl. FtpGet and FtpPut each get an
 * easy handle from Open, which runs libcurl's global setup once and sets the common options in
 * Prepare. Each then attaches its callbacks and error buffer, runs the transfer and turns
 * libcurl's code into an FtpResult through Finish. A fetch is written to a mkstemp file beside the
 * destination, which is flushed, synced and renamed over it only on success and unlinked
 * otherwise. The callbacks record local file errors in their Download or Upload state, so a
 * transfer that libcurl reports as whole can still come back TransferFailed.
 */
#include "controls/signing/ftp_transfer.h"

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

#include "platform/files.h"

namespace nimbrex {

namespace {

void InitCurlOnce() {
    // call_once keeps libcurl's global setup to a single run even when transfers start at the same
    // time on different threads.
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
            // Each other byte becomes two upper-case hex digits, so "my file/x#1" is sent as
            // "my%20file/x%231".
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Codes that mean no session came about (bad address, no connection, odd greeting or a refused
// login) count as ConnectFailed. Every other failing code is a TransferFailed.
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
    FILE* file = nullptr;
    bool failed = false;
};

// Returning fewer bytes than were given makes libcurl end the transfer with a write error. Once
// failed is set, every later chunk also returns 0.
size_t WriteChunk(char* data, size_t size, size_t count, void* context) {
    auto* download = static_cast<Download*>(context);
    const size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, download->file) != bytes) download->failed = true;
    return download->failed ? 0 : bytes;
}

struct Upload {
    FILE* file = nullptr;
    bool failed = false;
};

// At end of file fread returns 0 with no error, which libcurl takes as the end of the upload. A
// read error returns the abort code instead and marks the upload failed.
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
    // The URL is built part by part through libcurl's URL API, so libcurl checks and escapes each
    // part. The path is "/" plus the encoded name, for example "/docs/a%20b.txt" for "docs/a
    // b.txt". Any rejected part gives the one address error.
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
    // libcurl keeps its own copy of string options, so the built URL text can be freed at once.
    curl_free(text);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy, CURLOPT_USERNAME, options.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, options.password.c_str());
    // NOCWD sends the whole path in one RETR or STOR without changing folder first.
    curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
    // ASCII: libcurl itself turns LF into CR LF on the wire and back.
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, options.ascii ? 1L : 0L);
    // Keeps libcurl from using signals, which would reach the whole host process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string turns off any proxy taken from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // "-" selects active mode on the default interface's address; without it libcurl uses passive
    // mode.
    if (!options.passive) curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    return true;
}

// A handle with the transfer's options; null (a failed connection) when
// none could be made.
std::unique_ptr<CURL, EasyDeleter> Open(const FtpOptions& options, const std::string& remoteName, FtpResult* result) {
    InitCurlOnce();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    // When the URL cannot be built the handle is dropped, so the caller sees null together with
    // ConnectFailed and Prepare's error text.
    if (!easy || !Prepare(easy.get(), options, remoteName, &result->error)) {
        result->outcome = FtpOutcome::ConnectFailed;
        easy.reset();
    }
    return easy;
}

// Fills a new result, preferring libcurl's detailed text from the error buffer and falling back to
// the generic text for the code. loginRefused is set only for CURLE_LOGIN_DENIED.
FtpResult Finish(CURLcode code, const char* errorBuffer) {
    FtpResult result;
    if (code == CURLE_OK) {
        result.outcome = FtpOutcome::Done;
        return result;
    }
    result.outcome = IsConnectFailure(code) ? FtpOutcome::ConnectFailed : FtpOutcome::TransferFailed;
    result.loginRefused = code == CURLE_LOGIN_DENIED;
    result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    return result;
}

}  // namespace

FtpResult FtpGet(const FtpOptions& options, const std::string& remoteName, const std::string& localPath) {
    FtpResult result;
    std::unique_ptr<CURL, EasyDeleter> easy = Open(options, remoteName, &result);
    if (!easy) return result;
    // The temporary file sits in the destination's own folder, so the final rename stays within
    // one file system.
    std::string temporary = orvo::files::FolderOf(localPath) + "/.ftp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        result.error = "cannot write beside " + localPath + ": " + std::strerror(errno);
        return result;
    }
    // umask can only be read by setting it, so it is set and put straight back. The temporary
    // file, which mkstemp creates as 0600, then gets the mode a plain 0666 creation would have
    // had.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    Download download;
    std::unique_ptr<FILE, FileCloser> file(::fdopen(fd, "wb"));
    // fdopen failed, so the descriptor still belongs to this code and is closed here, and the
    // empty temporary file is removed.
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
        result.error = "cannot write " + temporary;
        return result;
    }
    download.file = file.get();
    // libcurl writes its failure text here during the transfer. The buffer must outlive
    // curl_easy_perform, which it does as a local of this function.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &WriteChunk);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &download);
    result = Finish(curl_easy_perform(easy.get()), errorBuffer);
    if (result.outcome == FtpOutcome::Done) {
        // The stdio buffer is flushed and the data synced before the rename, so the name localPath
        // only ever points at complete contents.
        const bool written = std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
        if (!written || download.failed || ::rename(temporary.c_str(), localPath.c_str()) != 0) {
            result.outcome = FtpOutcome::TransferFailed;
            result.error = "cannot put the fetched file in place: " + std::string(std::strerror(errno));
        }
    }
    // The file is closed before any unlink. On success it now lives under localPath.
    file.reset();
    if (result.outcome != FtpOutcome::Done) ::unlink(temporary.c_str());
    return result;
}

FtpResult FtpPut(const FtpOptions& options, const std::string& localPath, const std::string& remoteName) {
    FtpResult result;
    std::unique_ptr<CURL, EasyDeleter> easy = Open(options, remoteName, &result);
    if (!easy) return result;
    // The "e" flag (a glibc extension) opens the file close-on-exec, so programs started elsewhere
    // do not inherit it.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(localPath.c_str(), "rbe"));
    if (!file) {
        result.error = "cannot read " + localPath + ": " + std::strerror(errno);
        return result;
    }
    Upload upload;
    upload.file = file.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorBuffer);
    // Upload mode makes the transfer a STOR of the remote name, with its data drawn from
    // ReadChunk.
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, &ReadChunk);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, &upload);
    result = Finish(curl_easy_perform(easy.get()), errorBuffer);
    // A read error noted by the callback turns a reported success into TransferFailed.
    if (result.outcome == FtpOutcome::Done && upload.failed) result.outcome = FtpOutcome::TransferFailed;
    return result;
}

}  // namespace nimbrex
