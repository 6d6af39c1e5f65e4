/*
 * Reserves temporary names by creating each file exclusively under a random name, and derives a
 * PDF name from a temporary one.
 */
#include "scanner/output/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace imbrel {

namespace {

bool CreateExclusive(const std::string& path) {
    // O_EXCL fails on an existing name and O_NOFOLLOW refuses a symbolic link; the empty 0600 file
    // is closed at once, keeping the name taken.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

std::string CreateTemporaryName(const std::string& folder, const std::string& suffix) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Names are img, 8 of 36 characters and the suffix; only EEXIST leads to another of up to 1000
    // tries.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string name = "img";
        for (int i = 0; i < 8; ++i) name += letters[random() % (sizeof letters - 1)];
        name += suffix;
        if (CreateExclusive(folder + "/" + name)) return name;
        if (errno != EEXIST) return "";
    }
    return "";
}

std::string PdfNameFor(const std::string& tmpPath) {
    // Shorter names get .pdf appended: ab becomes ab.pdf.
    if (tmpPath.size() < 4) return tmpPath + ".pdf";
    return tmpPath.substr(0, tmpPath.size() - 4) + ".pdf";
}

}  // namespace imbrel
