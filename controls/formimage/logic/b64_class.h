// clsB64: Base64 (standard alphabet, "=" fill, no line breaks) between byte
// arrays, its lines, files and text, one byte per character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/formimage/logic/control_error.h"

namespace plenvo {

using Bytes = std::vector<uint8_t>;


class ClsB64 {
public:
    void Init();

    // False with the error set when the file cannot be opened or read. Its
    // files are pictures: only a regular file of at most kMaxPictureBytes is
    // read (a pipe or a device named by the page cannot hold or feed it).
    bool Load(const std::string& path, Bytes* out, ControlError* error = nullptr);
    // Writes the bytes at the start of the file (created when missing); a
    // longer file keeps its tail.
    bool Save(const Bytes& bytes, const std::string& path, ControlError* error = nullptr);

    static void StrToAry(const std::string& text, Bytes* out) { out->assign(text.begin(), text.end()); }
    static void AryToStr(const Bytes& bytes, std::string* text) { text->assign(bytes.begin(), bytes.end()); }

    // Both fail (false, "Subscript out of range") on an empty input or before Init.
    bool Encode(const Bytes& in, Bytes* out, ControlError* error = nullptr) const;
    // A last group of fewer than four characters is dropped; nothing past
    // the input is read.
    bool Decode(const Bytes& in, Bytes* out, ControlError* error = nullptr) const;

    // A line length below 1 becomes 76 (written back).
    static void Span(const Bytes& in, std::vector<std::string>* lines, int16_t* lineLength,
                     const std::string& lineEnd);
    // False when the lines do not fit the line length.
    static bool Unspan(const std::vector<std::string>& lines, Bytes* out, int16_t* lineLength,
                       const std::string& lineEnd, ControlError* error = nullptr);

private:
    char encode_[64] = {};
    uint8_t decode_[256] = {};
    bool ready_ = false;
};

}  // namespace plenvo
