/*
 * Turns names given by the page into file-system paths and checks that a name stays under its
 * folder. Text starting with a drive letter and colon, such as "C:\work", goes through the
 * platform's Windows path mapping, and any other text passes unchanged. JoinName always joins with
 * a forward slash.
 */
#include "controls/signing/folder_paths.h"

#include "platform/paths.h"

namespace nimbrex {

namespace {

bool IsDrivePath(const std::string& text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

}  // namespace

std::string FileSystemPath(const std::string& text) {
    return IsDrivePath(text) ? orvo::paths::MapWindowsPath(text) : text;
}

std::string JoinName(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Splits at both slash kinds and rejects any segment that is exactly "..", so "a/..\b" fails at
// its second segment while "a..b" and "a//b" pass. Empty, rooted and drive names fail too, as does
// any name holding a NUL.
bool StaysInFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || IsDrivePath(name)) return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t end = name.find_first_of("/\\", start);
        if (name.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace nimbrex
