// Structured-storage (compound) files through libgsf: the document stream
// lives in the stream "Contents".
#pragma once

#include <string>

namespace imbrel {

extern const char kCompoundSignature[8];  // D0 CF 11 E0 A1 B1 1A E1

bool HasCompoundSignature(const std::string& firstBytes);

// The bytes of the stream `name` of a compound file held in memory.
bool ReadCompoundStream(const std::string& fileBytes, const std::string& name, std::string* stream,
                        std::string* error = nullptr);

// A compound file in memory holding one stream `name`.
bool BuildCompoundFile(const std::string& name, const std::string& stream, std::string* fileBytes);

}  // namespace imbrel
