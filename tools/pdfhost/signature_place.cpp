/*
 * Checks that a signature's dictionary sits inside the bytes it signs and that the range leaves
 * out exactly its /Contents value. ReadSignaturePlace finds the object's offset through qpdf's
 * cross-reference table. It then reads the raw file bytes with ObjectTokens, a tokenizer bounded
 * by the range's end, rather than qpdf's parsed object. Each failed check returns a place carrying
 * only a reason. Only when every check passes is the hex value decoded into place.value and sound
 * set.
 */
#include "tools/pdfhost/signature_place.h"

#include <memory>
#include <optional>

#include <qpdf/QPDFTokenizer.hh>

#include "platform/helpers/text.h"
#include "tools/pdfhost/file_source.h"

namespace pdfhost {
namespace {

using Token = QPDFTokenizer::Token;

// Only why is set here; sound is set to true only on the success path at the end.
SignaturePlace Unsound(std::string why) {
    SignaturePlace place;
    place.why = std::move(why);
    return place;
}

// The tokens of one object in the file, read where the cross-references
// put it, never past `limit`.
class ObjectTokens {
public:
    ObjectTokens(int fd, int64_t fileSize, int64_t at, int64_t limit)
        : source_(std::make_shared<FileSource>(fd, fileSize, "signature dictionary")), limit_(limit) {
        // The first token read is then the object number, which ReadSignaturePlace checks.
        source_->seek(at, SEEK_SET);
    }

    // A bad token, the file's end or a token past the limit read as tt_bad.
    Token Next() {
        Token token = tokenizer_.readToken(source_, "signature dictionary", true);
        // tell is taken after the token, so a token that merely ends past the limit is refused
        // too: with limit 1000, a token spanning 998 to 1003 reads as bad.
        if (token.getType() == QPDFTokenizer::tt_eof || source_->tell() > limit_) {
            return Token(QPDFTokenizer::tt_bad, "");
        }
        return token;
    }
    // Start is where the last token began and End is where it stopped; together they mark the
    // /Contents value's extent.
    int64_t Start() const { return source_->getLastOffset(); }
    int64_t End() { return source_->tell(); }
    void Back(int64_t to) { source_->seek(to, SEEK_SET); }

    // Skips the rest of a value that began with `first`; false when it does not end.
    bool SkipValue(const Token& first) {
        switch (first.getType()) {
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open: {
            // depth counts nesting. Reading stops at the close that brings it back to 0, and fails
            // at a bad token or at the limit.
            int depth = 1;
            while (depth > 0) {
                const Token token = Next();
                switch (token.getType()) {
                case QPDFTokenizer::tt_bad: return false;
                case QPDFTokenizer::tt_array_open:
                case QPDFTokenizer::tt_dict_open: ++depth; break;
                case QPDFTokenizer::tt_array_close:
                case QPDFTokenizer::tt_dict_close: --depth; break;
                default: break;
                }
            }
            return true;
        }
        case QPDFTokenizer::tt_integer: {
            // "N G R" is one value; a lone integer is one too.
            const int64_t after = End();
            const Token generation = Next();
            if (generation.getType() == QPDFTokenizer::tt_integer && Next().isWord("R")) return true;
            Back(after);
            return true;
        }
        case QPDFTokenizer::tt_bad:
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close:
        case QPDFTokenizer::tt_brace_open:
        // A close or a brace cannot begin a value, so the dictionary counts as unreadable.
        case QPDFTokenizer::tt_brace_close: return false;
        default: return true;
        }
    }

private:
    std::shared_ptr<FileSource> source_;
    QPDFTokenizer tokenizer_;
    int64_t limit_;
};

}  // namespace

SignaturePlace ReadSignaturePlace(QPDF& pdf, QPDFObjectHandle signature, int fd, int64_t fileSize,
                                  const ByteRange& range) {
    // The range must start at byte 0, so that everything before the gap is signed.
    if (range.start1 != 0) return Unsound("its byte range does not begin at the file's first byte");
    if (!signature.isIndirect()) return Unsound("its dictionary is no object of its own: no signed bytes hold it");
    const auto table = pdf.getXRefTable();
    const auto entry = table.find(signature.getObjGen());
    if (entry == table.end()) return Unsound("its dictionary is in none of the file's cross-references");
    // Type 1 entries give a plain offset in the file; any other type is refused here.
    if (entry->second.getType() != 1) {
        return Unsound("its dictionary lies in an object stream, outside the bytes it signs");
    }
    // The table's offset is shifted by HeaderOffset(fd) to give a position in the file.
    const int64_t at = HeaderOffset(fd) + entry->second.getOffset();
    // An offset inside the gap from GapStart to start2, or at or after End, is refused: with a gap
    // of 500 to 9000, an object at 600 fails.
    if (at < 0 || (at >= range.GapStart() && at < range.start2) || at >= range.End()) {
        return Unsound("its dictionary lies outside the bytes it signs");
    }

    ObjectTokens tokens(fd, fileSize, at, range.End());
    const Token number = tokens.Next();
    const Token generation = tokens.Next();
    // The token texts are compared, so "07 0 obj" for object 7 does not match.
    if (!number.isInteger() || number.getValue() != std::to_string(signature.getObjectID()) ||
        !generation.isInteger() || generation.getValue() != std::to_string(signature.getGeneration()) ||
        !tokens.Next().isWord("obj") || tokens.Next().getType() != QPDFTokenizer::tt_dict_open) {
        return Unsound("its dictionary is not where the cross-references put it");
    }
    int contents = 0;
    int64_t valueStart = -1;
    int64_t valueEnd = -1;
    for (;;) {
        const Token key = tokens.Next();
        if (key.getType() == QPDFTokenizer::tt_dict_close) break;
        // A key that is not a name is refused below without its value being read.
        const Token value = key.getType() == QPDFTokenizer::tt_name ? tokens.Next() : Token();
        if (key.getType() != QPDFTokenizer::tt_name || value.getType() == QPDFTokenizer::tt_bad) {
            return Unsound("its dictionary cannot be read inside the bytes it signs");
        }
        if (key.getValue() == "/Contents") {
            ++contents;
            // The extent recorded is that of the value token itself; the span of a later duplicate
            // overwrites an earlier one.
            valueStart = tokens.Start();
            valueEnd = tokens.End();
        }
        if (!tokens.SkipValue(value)) return Unsound("its dictionary cannot be read inside the bytes it signs");
    }
    // Both a missing /Contents and a duplicate one fail here.
    if (contents != 1) return Unsound("its dictionary holds " + std::to_string(contents) + " /Contents values, not one");
    if (valueStart != range.GapStart() || valueEnd != range.start2) {
        // The gap counts as wider when the value starts at GapStart but ends before start2,
        // leaving extra bytes unsigned.
        const bool wider = valueStart == range.GapStart() && valueEnd < range.start2;
        return Unsound(wider ? "the bytes it leaves out hold more than its /Contents value"
                             : "the bytes it leaves out are not its /Contents value");
    }
    const std::string gap = BytesAt(fd, range.GapStart(), range.start2 - range.GapStart());
    if (gap.size() < 2 || gap.front() != '<' || gap.back() != '>') {
        return Unsound("its /Contents value is no string of hexadecimal digits");
    }
    // An odd last digit is followed by 0, as readers take it.
    std::string digits = gap.substr(1, gap.size() - 2);
    // For example, "<ABC>" gives the digits "ABC0", which decode to the two bytes AB and C0.
    if (digits.size() % 2) digits += '0';
    const std::optional<std::string> value = orvo::text::Unhex(digits);
    if (!value) return Unsound("its /Contents value is no string of hexadecimal digits");
    SignaturePlace place;
    place.value = *value;
    place.sound = true;
    return place;
}

}  // namespace pdfhost
