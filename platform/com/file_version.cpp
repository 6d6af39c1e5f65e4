/*
 * Reads a four-part version from a named section of a 64-bit little-endian ELF file using
 * positioned reads, without loading or mapping it. ReadFileVersion checks the header, reads the
 * section header table and its name table, finds the section by name and hands its bytes to
 * ParseVersionText. FormatFileVersion turns the four numbers back into dotted text.
 */
#include "platform/com/file_version.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvo::com {

namespace {

constexpr const char* kSectionName = ".orvo_version";
constexpr std::string_view kPrefix = "ORVO-FILEVERSION ";
constexpr size_t kMaxSection = 256;

class File {
public:
    explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Loops because pread may return fewer bytes than asked. A zero return (end of file) or an
    // error fails the whole read, so a truncated file never yields partly filled data.
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const {
        auto* out = static_cast<char*>(buffer);
        while (size > 0) {
            ssize_t n = pread(fd_, out, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            out += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

bool ParseVersionText(std::string_view text, FileVersion* version) {
    if (text.substr(0, kPrefix.size()) != kPrefix) return false;
    text.remove_prefix(kPrefix.size());
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    uint16_t parts[4] = {};
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
            // Checked after every digit, so a long run of digits fails before the 32-bit value can
            // overflow.
            if (value > 0xFFFF) return false;
            ++digits;
        }
        if (digits == 0) return false;
        parts[i] = static_cast<uint16_t>(value);
        text.remove_prefix(digits);
        if (i < 3) {
            if (text.empty() || text[0] != '.') return false;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return false;
    *version = FileVersion{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

}  // namespace

bool ReadFileVersion(const std::string& path, FileVersion* version) {
    File file(path);
    if (!file.ok()) return false;
    Elf64_Ehdr header{};
    if (!file.ReadAt(0, &header, sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!file.ReadAt(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return false;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    // Caps the name table at 1 MiB before allocating anything for it.
    if (names.sh_size == 0 || names.sh_size > (1u << 20)) return false;
    // The extra zero byte ends the last name, so strcmp cannot run off the table.
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!file.ReadAt(names.sh_offset, nameTable.data(), names.sh_size)) return false;
    for (const Elf64_Shdr& section : sections) {
        // Any name offset outside the table is skipped, so a damaged entry cannot be looked up.
        if (section.sh_name >= names.sh_size || std::strcmp(&nameTable[section.sh_name], kSectionName) != 0) continue;
        // The first section with the name decides the result; an empty, oversized or NOBITS one
        // fails instead of falling through to a later section.
        if (section.sh_type == SHT_NOBITS || section.sh_size == 0 || section.sh_size > kMaxSection) return false;
        std::string contents(section.sh_size, '\0');
        if (!file.ReadAt(section.sh_offset, contents.data(), contents.size())) return false;
        return ParseVersionText(contents, version);
    }
    return false;
}

std::string FormatFileVersion(const FileVersion& v) {
    // The widest output, "65535.65535.65535.65535", needs 24 bytes with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", v.major, v.minor, v.build, v.revision);
    return text;
}

}  // namespace orvo::com
