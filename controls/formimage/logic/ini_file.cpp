/*
 * Wraps the platform's private-profile calls for one ini key, addressed by the public path,
 * section and key fields, and stores a window's position under keys of the current section. Every
 * write goes through Write, which records 1 or 0 as the last return code; reads leave that code
 * alone. SaveFormPosition and LoadFormPosition point the key field (and for loading, the default
 * text) at each value in turn. They restore both at the end, so the caller's settings are
 * unchanged afterwards.
 */
#include "controls/formimage/logic/ini_file.h"

#include <algorithm>
#include <vector>

#include "controls/formimage/logic/marker_text.h"
#include "platform/winapi/private_profile.h"

namespace plenvo {

namespace {

// Splits a NUL-separated list into pieces. "a\0\0b" gives "a", "" and "b", but a trailing NUL adds
// no empty last piece: "a\0b\0" gives only "a" and "b".
std::vector<std::string> Pieces(const std::string& list) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < list.size()) {
        size_t nul = list.find('\0', start);
        if (nul == std::string::npos) nul = list.size();
        pieces.push_back(list.substr(start, nul - start));
        start = nul + 1;
    }
    return pieces;
}

}  // namespace

std::string IniFile::Value() const {
    char buffer[255];
    // The 255-byte buffer bounds how much of the value is read back.
    uint32_t n = orvo::ini::GetPrivateProfileString(section.c_str(), key.c_str(), defaultText.c_str(), buffer,
                                                    sizeof buffer, path);
    return std::string(buffer, n);
}

void IniFile::Write(const char* sectionName, const char* keyName, const char* value) {
    lastReturnCode_ = orvo::ini::WritePrivateProfileString(sectionName, keyName, value, path) ? 1 : 0;
}

void IniFile::SetValue(std::string* value) {
    // The value is passed on as a C string, where an embedded NUL would end it. Removing the NULs
    // keeps the text that follows them.
    value->erase(std::remove(value->begin(), value->end(), '\0'), value->end());
    Write(section.c_str(), key.c_str(), value->c_str());
}

// A null value asks the profile call to remove this key.
void IniFile::DeleteKey() { Write(section.c_str(), key.c_str(), nullptr); }

// A null key name together with a null value asks for the whole section to be removed.
void IniFile::DeleteSection() { Write(section.c_str(), nullptr, nullptr); }

std::string IniFile::INISection() const {
    std::vector<char> buffer(8192);
    // A null key name asks for the section's key names as one NUL-separated list, read into at
    // most 8192 bytes.
    uint32_t n = orvo::ini::GetPrivateProfileString(section.c_str(), nullptr, "", buffer.data(),
                                                    static_cast<uint32_t>(buffer.size()), path);
    return std::string(buffer.data(), n);
}

void IniFile::SetINISection(const std::string&) { Write(section.c_str(), nullptr, nullptr); }

std::string IniFile::Sections() const {
    std::vector<char> buffer(8192);
    uint32_t n = orvo::ini::GetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                                    static_cast<uint32_t>(buffer.size()), path);
    return std::string(buffer.data(), n);
}

void IniFile::EnumerateCurrentSection(std::vector<std::string>* keys) const {
    keys->clear();
    const std::string text = INISection();
    // Unlike Pieces, a trailing NUL yields an empty last key: "a\0b\0" gives "a", "b" and "".
    if (text.empty()) return;
    // Cut at each NUL; the piece after the last one counts too.
    size_t start = 0;
    while (true) {
        size_t nul = text.find('\0', start);
        keys->push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
}

void IniFile::EnumerateAllSections(std::vector<std::string>* sections) const {
    sections->clear();
    for (const std::string& piece : Pieces(Sections())) {
        if (!piece.empty()) sections->push_back(piece);
    }
}

int32_t IniFile::CLngDefault(const std::string& text, int32_t fallback) {
    int64_t value = 0;
    // ReadWholeNumber is given the int32_t limits, so the cast cannot narrow; any text it refuses
    // yields the fallback.
    return ReadWholeNumber(text, INT32_MIN, INT32_MAX, &value) ? static_cast<int32_t>(value) : fallback;
}

void IniFile::SaveFormPosition(const FormWindow& window) {
    const std::string keptKey = key;
    const int state = window.WindowState();
    // A minimised window stores nothing, so the last normal position survives. A maximised one
    // stores only the flag, keeping the earlier size and place.
    if (state != FormWindow::kMinimised) {
        // Takes the text by value because SetValue edits its argument in place.
        auto put = [this](const char* name, std::string text) {
            key = name;
            SetValue(&text);
        };
        put("Maximised", state == FormWindow::kMaximised ? "1" : "0");
        if (state != FormWindow::kMaximised) {
            put("Left", std::to_string(window.Left()));
            put("Top", std::to_string(window.Top()));
            put("Width", std::to_string(window.Width()));
            put("Height", std::to_string(window.Height()));
        }
    }
    key = keptKey;
}

void IniFile::LoadFormPosition(FormWindow& window, const int32_t* minWidth, const int32_t* minHeight) {
    const std::string keptKey = key, keptDefault = defaultText;
    if (!minWidth || !minHeight) {
        lastReturnCode_ = 0;
        return;
    }
    // A missing key then reads back as "FAIL", so CLngDefault falls back to the window's current
    // value.
    defaultText = "FAIL";
    auto read = [this](const char* name, int32_t fallback) {
        key = name;
        return CLngDefault(Value(), fallback);
    };
    int64_t left = read("Left", window.Left());
    int64_t top = read("Top", window.Top());
    // Stored sizes are raised to the minimums before fitting: a stored width of 2000 with a
    // minimum of 3000 becomes 3000.
    int64_t width = std::max<int64_t>(read("Width", window.Width()), *minWidth);
    int64_t height = std::max<int64_t>(read("Height", window.Height()), *minHeight);
    // Keeps the span inside the screen with a margin on each side: it moves the start first and
    // shrinks the size only when the size alone is too big. With screen 19200, margin 60, start
    // 18000 and size 3000, the start becomes 19200 - 60 - 3000 = 16140.
    auto fit = [](int64_t* start, int64_t* size, int64_t screen, int64_t margin) {
        if (*start < margin) *start = margin;
        if (*start + *size > screen - margin) *start = screen - margin - *size;
        if (*start < margin) *start = margin;
        if (*start + *size > screen - margin) *size = screen - *start - margin;
    };
    // The margin is four pixels in twips, 60 at the default 15 twips per pixel.
    fit(&left, &width, window.ScreenWidth(), 4 * window.TwipsPerPixelX());
    fit(&top, &height, window.ScreenHeight(), 4 * window.TwipsPerPixelY());
    // On a small screen fitting can shrink the size below a minimum; then the window is not moved
    // at all.
    if (width >= *minWidth && height >= *minHeight) {
        window.Move(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(width),
                    static_cast<int32_t>(height));
    }
    // Applied even when the move was skipped; a missing key reads as 0.
    if (read("Maximised", 0) != 0) window.SetWindowState(FormWindow::kMaximised);
    // The early return above comes before any change, so only this path needs to restore the key
    // and default text.
    key = keptKey;
    defaultText = keptDefault;
}

}  // namespace plenvo
