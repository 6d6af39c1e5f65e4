/*
 * Derives the names of a document's side files and reads the first line of a results file without
 * following links. It also builds the results file's two lines and picks the toolbar code.
 */
#include "controls/signing/logic/side_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::text::Lower;
using orvo::text::Upper;

std::optional<std::string> SideFileName(const std::string& fileName, const std::string& extension) {
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    // Only the name part is lower-cased, so ".RTF" matches too while the folder keeps its case.
    std::string name = Lower(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
    bool replaced = false;
    // The search resumes after the inserted extension: "x.rtf.rtf" with ".tmp" becomes
    // "x.tmp.tmp", then "X.TMP.TMP".
    for (size_t at = name.find(".rtf"); at != std::string::npos; at = name.find(".rtf", at + extension.size())) {
        name.replace(at, 4, extension);
        replaced = true;
    }
    if (!replaced) return std::nullopt;
    return folder + Upper(name);
}

std::string ReadUserAction(const std::string& path) {
    // Never through a link, as the write refuses one: it would hand the page
    // the first line of whatever file the link points at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[200];
    size_t have = 0;
    // A read may return fewer bytes than asked, so reading continues until 200 bytes, end of file
    // or an error.
    while (have < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + have, sizeof buffer - have);
        if (n <= 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // Only the `have` bytes actually read go into the line, so a short file adds nothing else.
    std::string line(buffer, have);
    const size_t end = line.find_first_of("\r\n");
    // With no CR or LF in the bytes read, all of them are the action.
    return end == std::string::npos ? line : line.substr(0, end);
}

std::string ResultsFileText(const std::string& title, const std::string& toolbarCode) {
    return title + "\r\n" + toolbarCode + "\r\n";
}

std::string ToolbarCode(const std::string& itemToolbar, const std::string& docAction) {
    if (!itemToolbar.empty()) return itemToolbar;
    return docAction == "VIEW" ? "4" : "Y";
}

}  // namespace nimbrex
