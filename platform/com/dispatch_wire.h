// The bytes of dispatch calls between a container and an out-of-process
// server: frames of a 32-bit little-endian length and a body, variants
// tagged by type. Readers never trust a length: frames, strings and arrays
// are capped before anything is allocated, and nesting is limited.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/variant.h"

namespace orvo::com::wire {

constexpr uint32_t kMaxFrame = 256u << 20;

class Writer {
public:
    void U8(uint8_t value) { bytes_ += static_cast<char>(value); }
    void U32(uint32_t value);
    void I64(int64_t value);
    void F64(double value);
    void Text(const std::string& text);
    // A dispatch reference travels as null: objects stay in their process
    // (a local server hands out a call's object result as a handle instead).
    void Value(const Variant& value);
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool U8(uint8_t* value);
    bool U32(uint32_t* value);
    bool I32(int32_t* value);
    bool I64(int64_t* value);
    bool F64(double* value);
    bool Text(std::string* text);
    bool Value(Variant* value, int depth = 0);

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// Whole frames over a stream socket; false on a closed peer or an error.
bool SendFrame(int fd, const std::string& body);
bool ReceiveFrame(int fd, std::string* body);

}  // namespace orvo::com::wire
