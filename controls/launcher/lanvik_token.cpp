#include "controls/launcher/lanvik_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "controls/launcher/lanvik_ciphers.h"
#include "platform/identity.h"
#include "platform/paths.h"

namespace lanvik {

namespace {

constexpr size_t kMaxErrorText = 255;

size_t Hash(const std::string& key) {
    size_t hash = 0;
    for (unsigned char c : key) hash = (hash << 5) + hash + c;
    return hash;
}

std::string ErrorMessage(int error) { return std::string(std::strerror(error)).substr(0, kMaxErrorText); }

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

LaunchToken::LaunchToken() {
    SetValue("created", std::to_string(static_cast<long long>(std::time(nullptr))));
    SetValue("createdby", GetLoginName());
}

void LaunchToken::SetValue(const std::string& key, const std::string& value) {
    std::vector<Entry>& bucket = buckets_[Hash(key) % kBuckets];
    for (Entry& entry : bucket) {
        if (entry.key == key) {
            entry.value = value;
            return;
        }
    }
    bucket.insert(bucket.begin(), Entry{key, value});
}

size_t LaunchToken::Size() const {
    size_t count = 0;
    for (const auto& bucket : buckets_) count += bucket.size();
    return count;
}

std::string LaunchToken::ToText() const {
    std::string text;
    for (const auto& bucket : buckets_) {
        for (const Entry& entry : bucket) {
            text += entry.key;
            text += '\x1C';
            text += entry.value;
            text += '\x1E';
        }
    }
    return text;
}

std::string LaunchToken::Save() {
    valid_ = false;
    const std::string text = ToText();
    const std::string folder = GetTokenFolder();
    std::string cipher;
    if (!LanvikCiphers::EncryptToken(text, &cipher)) {
        // An empty token file would only fail in kelvor as an invalid token.
        errorText_ = "Could not create token";
        return std::string();
    }
    // The first number whose file does not exist. The file is created
    // exclusively, so two writers racing for one number never share a file:
    // the later one moves on to the next number.
    int fd = -1;
    int number = 1;
    std::string path;
    for (;; ++number) {
        path = folder + "tkn." + std::to_string(number);
        if (access(path.c_str(), F_OK) == 0) continue;
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        errorText_ = "Could not create token";
        return std::string();
    }
    bool written = WriteAll(fd, cipher) && fsync(fd) == 0;
    int writeError = errno;
    if (close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        // A partial token carries part of a login and loads as nothing.
        unlink(path.c_str());
        errorText_ = ErrorMessage(writeError);
        return std::string();
    }
    id_ = std::to_string(number);
    valid_ = true;
    return id_;
}

std::string GetTokenFolder() {
    const std::string profile = orvo::paths::ProfileFolder();
    mkdir(profile.c_str(), 0750);
    mkdir((profile + "/orvo").c_str(), 0750);
    mkdir((profile + "/orvo/tmp").c_str(), 0750);
    return profile + "/orvo/tmp/";
}

std::string GetLoginName() { return orvo::identity::LoginName(); }

}  // namespace lanvik
