/*
 * Validates a signature's four /ByteRange numbers against the file's size. ReadByteRange checks
 * the array's shape and that each item is an integer, then hands the numbers to CheckByteRange.
 * CheckByteRange bounds each number, then the order of the pieces, then where the range ends, and
 * stops at the first failure with its reason.
 */
#include "tools/pdfhost/byte_range.h"

namespace pdfhost {

std::optional<ByteRange> CheckByteRange(const int64_t numbers[4], int64_t fileSize, std::string* why) {
    for (int i = 0; i < 4; ++i) {
        if (numbers[i] < 0 || numbers[i] > fileSize) {
            *why = "byte range number " + std::to_string(numbers[i]) + " lies outside the file of " +
                   std::to_string(fileSize) + " bytes";
            return std::nullopt;
        }
    }
    // Every number is at most fileSize, so no sum below can overflow.
    const ByteRange range{numbers[0], numbers[1], numbers[2], numbers[3]};
    // E.g. 0 100 90 50: the gap starts at 100, after the second piece's start of 90, so the range
    // is refused; pieces that touch, with GapStart equal to start2, pass.
    if (range.GapStart() > range.start2) {
        *why = "byte range pieces overlap";
        return std::nullopt;
    }
    // E.g. a file of 200 bytes with 0 100 150 80: every number fits, but End is 230.
    if (range.End() > fileSize) {
        *why = "byte range ends at " + std::to_string(range.End()) + ", after the file's " +
               std::to_string(fileSize) + " bytes";
        return std::nullopt;
    }
    return range;
}

std::optional<ByteRange> ReadByteRange(QPDFObjectHandle array, int64_t fileSize, std::string* why) {
    if (!array.isArray() || array.getArrayNItems() != 4) {
        *why = "byte range is not an array of four numbers";
        return std::nullopt;
    }
    int64_t numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = array.getArrayItem(i);
        if (!item.isInteger()) {
            *why = "byte range holds something else than integers";
            return std::nullopt;
        }
        numbers[i] = item.getIntValue();
    }
    return CheckByteRange(numbers, fileSize, why);
}

}  // namespace pdfhost
