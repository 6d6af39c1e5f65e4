/*
 * Turns an address into bytes: http and https through libcurl, file: URLs and plain paths through
 * a bounded read of a regular file. Any failure leaves bytes empty and a short reason in error.
 * Fetch does the work synchronously. Read runs it on one new thread per request and posts the
 * completion to the event loop behind a shared flag, which the destructor clears before joining
 * the workers.
 */
#include "platform/com/data_path.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

// Replaces each "%" followed by two hex digits with the byte they spell, so "a%20b" becomes "a b";
// a "%" without two hex digits after it is copied as is.
std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Write target for Collect; over records that the cap, not the network, ended the transfer.
struct Body {
    std::string* bytes;
    size_t limit;
    bool over = false;
};

// A body past the stated size ends the transfer (curl takes the short count
// as a write error).
size_t Collect(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const size_t n = size * count;
    // bytes only grows when a chunk fits, so its size never passes limit and this subtraction
    // cannot wrap; with limit 10 and 8 bytes held, a 3-byte chunk fails.
    if (n > body->limit - body->bytes->size()) {
        body->over = true;
        return 0;
    }
    body->bytes->append(data, n);
    return n;
}

std::string OverLimit(size_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

DataResult FetchHttp(const std::string& url, size_t limit) {
    // Runs once per process, since several workers may get here together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    DataResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "no transfer handle";
        return result;
    }
    char message[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed and redirects are not followed, so a response cannot lead
    // the transfer to another scheme or host.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // NOSIGNAL keeps libcurl's timeouts from using signals, which worker threads need.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    Body body{&result.bytes, limit};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    // A length the server states beyond the limit ends the transfer at once.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<size_t>(limit, INT64_MAX)));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    // The limit check comes first because Collect's short count makes curl report a write error,
    // which would otherwise surface as a generic failure.
    if (body.over || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = OverLimit(limit);
        result.bytes.clear();
    } else if (code != CURLE_OK) {
        result.error = message[0] ? message : curl_easy_strerror(code);
        result.bytes.clear();
    } else if (result.status < 200 || result.status > 299) {
        result.error = "http status " + std::to_string(result.status);
        result.bytes.clear();
    } else {
        result.ok = true;
    }
    return result;
}

}  // namespace

std::string LocalPathOfUrl(const std::string& url) {
    if (text::StartsWithNoCase(url, "file:")) {
        std::string rest = url.substr(5);
        if (rest.compare(0, 2, "//") == 0) {
            size_t slash = rest.find('/', 2);
            std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && !text::EqualsNoCase(host, "localhost")) return std::string();
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        rest = PercentDecoded(rest);
        // "file:///C:/x" names a drive path.
        if (rest.size() > 3 && rest[0] == '/' && std::isalpha(static_cast<unsigned char>(rest[1])) && rest[2] == ':') {
            rest = rest.substr(1);
        }
        return paths::MapWindowsPath(rest);
    }
    size_t colon = url.find("://");
    if (colon != std::string::npos) return std::string();
    return paths::MapWindowsPath(url);
}

DataResult DataPath::Fetch(const std::string& url, size_t limit) {
    if (text::StartsWithNoCase(url, "http://") || text::StartsWithNoCase(url, "https://")) {
        return FetchHttp(url, limit);
    }
    DataResult result;
    std::string path = LocalPathOfUrl(url);
    if (path.empty()) {
        result.error = "unsupported address";
        return result;
    }
    // Missing and NotRegular both read as "no such file", so a path that is not a regular file
    // looks the same as an absent one.
    switch (files::ReadFileWithin(path, limit, &result.bytes)) {
        case files::BoundedRead::Ok:
            result.ok = true;
            break;
        case files::BoundedRead::Missing:
        case files::BoundedRead::NotRegular:
            result.error = "no such file";
            break;
        case files::BoundedRead::TooLarge:
            result.error = OverLimit(limit);
            break;
        case files::BoundedRead::Refused:
        case files::BoundedRead::Failed:
            result.error = "cannot read";
            break;
    }
    // Bytes are cleared on every failure so a partial read never reaches the caller.
    if (!result.ok) result.bytes.clear();
    return result;
}

DataPath::DataPath(EventLoop& loop) : loop_(loop), alive_(std::make_shared<bool>(true)) {}

// The flag is cleared before the join so completions already posted, or posted by workers still
// finishing, find it false and skip done; the workers are then joined outside the lock.
DataPath::~DataPath() {
    *alive_ = false;  // completions still queued on the loop are dropped
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& worker : workers) worker.join();
}

void DataPath::Read(const std::string& url, size_t limit, std::function<void(const DataResult&)> done) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::shared_ptr<bool> alive = alive_;
    EventLoop* loop = &loop_;
    workers_.emplace_back([url, limit, done = std::move(done), alive, loop] {
        auto result = std::make_shared<DataResult>(Fetch(url, limit));
        loop->Post([result, done, alive] {
            // done runs on the loop, once per Read, and only while the flag is still true.
            if (*alive) done(*result);
        });
    });
}

}  // namespace orvo::com
