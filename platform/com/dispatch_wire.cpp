/*
 * Encodes variants for a socket and moves them in length-prefixed frames. Writer appends
 * little-endian fields to a string; Reader walks a received body with a cursor, checking before
 * each field that enough bytes remain. Value writes a VarType tag byte and then the payload:
 * integers widened to 8 bytes, reals as doubles, and arrays as element type, lower bound and
 * either one byte string or a count of tagged items. A frame is a 4-byte little-endian length, at
 * most kMaxFrame, then the body.
 */
#include "platform/com/dispatch_wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvo::com::wire {

namespace {

// Limit on the depth argument of Reader::Value; each nested array adds one.
constexpr int kMaxDepth = 8;

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a call
        // interrupted by a signal is retried.
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool ReceiveAll(int fd, char* data, size_t size) {
    while (size > 0) {
        ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR) continue;
        // read returning 0 means the peer closed; a frame cut short that way is a failure.
        if (got <= 0) return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

void Writer::U32(uint32_t value) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(value >> (8 * i)));
}

void Writer::I64(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
}

void Writer::F64(double value) {
    int64_t bits = 0;
    // The double's bit pattern is sent as an integer, so the value round-trips exactly.
    std::memcpy(&bits, &value, sizeof bits);
    I64(bits);
}

void Writer::Text(const std::string& text) {
    // A 32-bit length, then the raw bytes, with no terminator.
    U32(static_cast<uint32_t>(text.size()));
    bytes_ += text;
}

void Writer::Value(const Variant& in) {
    const Variant value = in.Dereferenced();
    VarType type = value.type();
    // An object reference cannot cross the wire; it goes out as an Empty tag with no payload.
    if (type == VarType::Dispatch) type = VarType::Empty;
    U8(static_cast<uint8_t>(type));
    switch (type) {
        case VarType::I2: I64(value.i2()); break;
        case VarType::I4: I64(value.i4()); break;
        case VarType::I1: I64(value.i1()); break;
        case VarType::UI1: I64(value.ui1()); break;
        case VarType::UI2: I64(value.ui2()); break;
        case VarType::UI4: I64(value.ui4()); break;
        case VarType::I8: I64(value.i8()); break;
        case VarType::UI8: I64(static_cast<int64_t>(value.ui8())); break;
        case VarType::Cy: I64(value.cy()); break;
        case VarType::Error: I64(value.error()); break;
        case VarType::R8: F64(value.r8()); break;
        // R4 goes as a double and is narrowed back to float on reading.
        case VarType::R4: F64(value.r4()); break;
        case VarType::Date: F64(value.date()); break;
        case VarType::Bool: U8(value.IsTrue() ? 1 : 0); break;
        case VarType::BStr: Text(value.bstr()); break;
        case VarType::Array: {
            const SafeArray* array = value.array();
            U8(static_cast<uint8_t>(array->elementType()));
            I64(array->lowerBound());
            // A byte array goes as one length-prefixed string instead of one tagged item per byte.
            if (array->elementType() == VarType::UI1) {
                Text(array->bytes());
                break;
            }
            // Other arrays send a count, then each element as a full tagged value, from lowerBound
            // upward.
            U32(static_cast<uint32_t>(array->Count()));
            for (size_t i = 0; i < array->Count(); ++i) {
                Variant item;
                array->Get(array->lowerBound() + static_cast<int32_t>(i), &item);
                Value(item);
            }
            break;
        }
        default: break;  // Empty, Null, Missing: the tag says it all
    }
}

bool Reader::U8(uint8_t* value) {
    if (at_ >= bytes_.size()) return false;
    *value = static_cast<uint8_t>(bytes_[at_++]);
    return true;
}

bool Reader::U32(uint32_t* value) {
    // at_ never passes the size, since every advance follows a check, so this subtraction cannot
    // wrap.
    if (bytes_.size() - at_ < 4) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_++])) << (8 * i);
    return true;
}

bool Reader::I32(int32_t* value) {
    uint32_t bits = 0;
    if (!U32(&bits)) return false;
    *value = static_cast<int32_t>(bits);
    return true;
}

bool Reader::I64(int64_t* value) {
    if (bytes_.size() - at_ < 8) return false;
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_++])) << (8 * i);
    *value = static_cast<int64_t>(bits);
    return true;
}

bool Reader::F64(double* value) {
    int64_t bits = 0;
    if (!I64(&bits)) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

bool Reader::Text(std::string* text) {
    uint32_t size = 0;
    // The length is checked against the bytes left before anything is copied.
    if (!U32(&size) || size > bytes_.size() - at_) return false;
    text->assign(bytes_, at_, size);
    at_ += size;
    return true;
}

bool Reader::Value(Variant* value, int depth) {
    uint8_t tag = 0;
    // Tags above Array's are refused, as is nesting deeper than kMaxDepth.
    if (depth > kMaxDepth || !U8(&tag) || tag > static_cast<uint8_t>(VarType::Array)) return false;
    const VarType type = static_cast<VarType>(tag);
    int64_t integer = 0;
    double real = 0;
    switch (type) {
        case VarType::Empty: *value = Variant(); return true;
        case VarType::Null: *value = Variant::Null(); return true;
        case VarType::Missing: *value = Variant::Missing(); return true;
        // Integers arrive as 8 bytes and are narrowed to the tag's width by a plain cast, with no
        // range check.
        case VarType::I2: if (!I64(&integer)) return false; *value = Variant::I2(static_cast<int16_t>(integer)); return true;
        case VarType::I4: if (!I64(&integer)) return false; *value = Variant::I4(static_cast<int32_t>(integer)); return true;
        case VarType::I1: if (!I64(&integer)) return false; *value = Variant::I1(static_cast<int8_t>(integer)); return true;
        case VarType::UI1: if (!I64(&integer)) return false; *value = Variant::UI1(static_cast<uint8_t>(integer)); return true;
        case VarType::UI2: if (!I64(&integer)) return false; *value = Variant::UI2(static_cast<uint16_t>(integer)); return true;
        case VarType::UI4: if (!I64(&integer)) return false; *value = Variant::UI4(static_cast<uint32_t>(integer)); return true;
        case VarType::I8: if (!I64(&integer)) return false; *value = Variant::I8(integer); return true;
        case VarType::UI8: if (!I64(&integer)) return false; *value = Variant::UI8(static_cast<uint64_t>(integer)); return true;
        case VarType::Cy: if (!I64(&integer)) return false; *value = Variant::Cy(integer); return true;
        case VarType::Error: if (!I64(&integer)) return false; *value = Variant::Error(static_cast<int32_t>(integer)); return true;
        case VarType::R8: if (!F64(&real)) return false; *value = Variant::R8(real); return true;
        case VarType::R4: if (!F64(&real)) return false; *value = Variant::R4(static_cast<float>(real)); return true;
        case VarType::Date: if (!F64(&real)) return false; *value = Variant::Date(real); return true;
        case VarType::Bool: {
            uint8_t flag = 0;
            if (!U8(&flag)) return false;
            *value = Variant::Bool(flag != 0);
            return true;
        }
        case VarType::BStr: {
            std::string text;
            if (!Text(&text)) return false;
            *value = Variant::BStr(std::move(text));
            return true;
        }
        case VarType::Array: {
            uint8_t element = 0;
            int64_t lower = 0;
            // Element types above Error are refused and the lower bound must fit an int32_t.
            if (!U8(&element) || element > static_cast<uint8_t>(VarType::Error) || !I64(&lower) ||
                lower < INT32_MIN || lower > INT32_MAX) {
                return false;
            }
            const VarType elementType = static_cast<VarType>(element);
            if (elementType == VarType::UI1) {
                std::string bytes;
                if (!Text(&bytes)) return false;
                *value = Variant::Array(SafeArray::Bytes(std::move(bytes), static_cast<int32_t>(lower)));
                return true;
            }
            uint32_t count = 0;
            // Every element takes at least its tag byte.
            if (!U32(&count) || count > bytes_.size() - at_) return false;
            SafeArray array(elementType, static_cast<int32_t>(lower), count);
            // Each item is read one level deeper, and a Put the array refuses fails the whole
            // value.
            for (uint32_t i = 0; i < count; ++i) {
                Variant item;
                if (!Value(&item, depth + 1)) return false;
                if (Failed(array.Put(static_cast<int32_t>(lower + i), item))) return false;
            }
            *value = Variant::Array(std::move(array));
            return true;
        }
        default: return false;
    }
}

// Too large bodies are refused before any byte is sent, so the peer never sees a partial header.
bool SendFrame(int fd, const std::string& body) {
    if (body.size() > kMaxFrame) return false;
    char header[4];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    return SendAll(fd, header, 4) && SendAll(fd, body.data(), body.size());
}

bool ReceiveFrame(int fd, std::string* body) {
    unsigned char header[4];
    if (!ReceiveAll(fd, reinterpret_cast<char*>(header), 4)) return false;
    // The top byte is widened to uint32_t before the shift so shifting by 24 does not run into an
    // int's sign bit.
    uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    // The size is checked before the buffer is allocated.
    if (size > kMaxFrame) return false;
    body->assign(size, '\0');
    return ReceiveAll(fd, body->data(), size);
}

}  // namespace orvo::com::wire
