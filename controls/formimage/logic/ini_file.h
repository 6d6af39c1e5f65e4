// cInifile: one key of an ini file addressed by path, section and key, read
// and written through Value with the platform's private-profile functions;
// key and section lists; a window's position and size stored and restored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plenvo {

// The window that SaveFormPosition and LoadFormPosition work on, in twips.
class FormWindow {
public:
    virtual ~FormWindow() = default;
    enum State { kNormal = 0, kMinimised = 1, kMaximised = 2 };
    virtual int WindowState() const = 0;
    virtual void SetWindowState(int state) = 0;
    virtual int32_t Left() const = 0;
    virtual int32_t Top() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    // The screen's size and its twips per pixel.
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
    virtual int32_t TwipsPerPixelX() const { return 15; }
    virtual int32_t TwipsPerPixelY() const { return 15; }
};

class IniFile {
public:
    std::string path;
    std::string section;
    std::string key;
    std::string defaultText;

    int32_t LastReturnCode() const { return lastReturnCode_; }
    bool Success() const { return lastReturnCode_ != 0; }

    std::string Value() const;
    // Every NUL is removed from `value` first (the caller's text changes too).
    void SetValue(std::string* value);
    void DeleteKey();
    void DeleteSection();
    std::string INISection() const;
    // Removes the current section; `text` itself is not written.
    void SetINISection(const std::string& text);
    std::string Sections() const;
    // Every piece, empty ones included.
    void EnumerateCurrentSection(std::vector<std::string>* keys) const;
    // Empty pieces skipped.
    void EnumerateAllSections(std::vector<std::string>* sections) const;

    void SaveFormPosition(const FormWindow& window);
    // Without both minimums nothing changes and the last return code is 0.
    void LoadFormPosition(FormWindow& window, const int32_t* minWidth, const int32_t* minHeight);

    static int32_t CLngDefault(const std::string& text, int32_t fallback = 0);

private:
    void Write(const char* sectionName, const char* keyName, const char* value);
    int32_t lastReturnCode_ = 0;
};

}  // namespace plenvo
