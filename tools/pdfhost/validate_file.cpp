#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pdfviewer/params.h"
#include "tools/pdfhost/byte_range.h"
#include "tools/pdfhost/file_digest.h"
#include "tools/pdfhost/form_fields.h"
#include "tools/pdfhost/handler_slots.h"
#include "tools/pdfhost/say_format.h"
#include "tools/pdfhost/signing.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// The validity texts each outcome shows: the statement and the handler's
// name for a valid signature, only the name otherwise.
constexpr int kValidTexts[] = {8, 9};
constexpr int kOtherTexts[] = {10};

std::string BytesAt(int fd, int64_t offset, size_t count) {
    std::string bytes(count, '\0');
    const ssize_t n = pread(fd, bytes.data(), count, offset);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// What part of the file a byte range covers: all of it, a revision that
// ended where the range ends (a later update was appended), or some part.
std::string Coverage(int fd, const ByteRange& range, int64_t fileSize) {
    if (range.start1 != 0) return "partial";
    if (range.End() == fileSize) return "whole file";
    const int64_t from = std::max<int64_t>(0, range.End() - 8);
    std::string end = BytesAt(fd, from, static_cast<size_t>(range.End() - from));
    while (!end.empty() && (end.back() == '\n' || end.back() == '\r')) end.pop_back();
    return end.size() >= 5 && end.compare(end.size() - 5, 5, "%%EOF") == 0 ? "earlier revision" : "partial";
}

// The stored value without the reserve after it: its own header tells its length.
std::string StoredValue(QPDFObjectHandle signature) {
    QPDFObjectHandle contents = signature.getKey("/Contents");
    std::string value = contents.isString() ? contents.getStringValue() : std::string();
    if (value.size() >= 4 && static_cast<uint8_t>(value[0]) == 0x04 && static_cast<uint8_t>(value[1]) == 0x82) {
        const size_t declared = 4 + (static_cast<uint8_t>(value[2]) << 8 | static_cast<uint8_t>(value[3]));
        value.resize(std::min(value.size(), declared));
    }
    return value;
}

int ValidateOpenedFile(const std::string& path);

}  // namespace

// qpdf reports a file it cannot make sense of (no /Root even after it
// rebuilt the cross-reference table, ...) by throwing, at whichever access
// meets the damage: the viewer says so instead of ending.
int ValidateFile(const std::string& path) {
    try {
        return ValidateOpenedFile(path);
    } catch (const std::exception& e) {
        Viewer::Instance().Say("validate: cannot read " + path + ": " + e.what());
        return kValidateFailed;
    }
}

namespace {

int ValidateOpenedFile(const std::string& path) {
    Viewer& viewer = Viewer::Instance();
    std::string error;
    auto document = Document::Open(path, &error);
    const int fd = document ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (!document || fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        viewer.Say("validate: cannot open " + path + (error.empty() ? "" : ": " + error));
        return kValidateFailed;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    const int64_t size = st.st_size;
    viewer.SetDocument(std::move(document));
    Document& doc = *viewer.Doc();

    auto validate = SlotProc<PvValidateProc>(kPvSlotValidate);
    auto validityAtom = SlotProc<PvValidityAtomProc>(kPvSlotValidityAtom);
    auto appearanceStream = SlotProc<PvAppearanceStreamProc>(kPvSlotAppearanceStream);
    auto validityText = SlotProc<PvValidityTextProc>(kPvSlotValidityText);
    if (!validate) {
        viewer.Say("validate: no handler");
        return kValidateFailed;
    }
    int found = 0;
    int valid = 0;
    int notWhole = 0;
    for (SignatureField& field : SignatureFields(doc.Pdf())) {
        QPDFObjectHandle signature = field.field.getKey("/V");
        if (!signature.isDictionary()) continue;
        ++found;
        const std::string name = field.named ? field.name : "?";
        const auto range = ReadByteRange(signature.getKey("/ByteRange"), size, &error);
        if (!range) {
            viewer.Say("signature " + name + " not valid: " + error);
            continue;
        }
        const bool valueBetween = range->GapStart() < range->start2 && BytesAt(fd, range->GapStart(), 1) == "<" &&
                                  BytesAt(fd, range->start2 - 1, 1) == ">";
        const std::string coverage = Coverage(fd, *range, size);
        viewer.Say("signature " + name + " ranges " + std::to_string(range->length1) + " " +
                   std::to_string(range->start2) + " " + std::to_string(range->length2) + " " + coverage +
                   (valueBetween ? "" : ", the gap holds no value"));
        Sha1 sha1;
        if (!AddFileBytes(fd, range->start1, range->length1, &sha1) ||
            !AddFileBytes(fd, range->start2, range->length2, &sha1)) {
            viewer.Say("signature " + name + " not valid: its bytes cannot be read");
            continue;
        }
        const std::string digest = sha1.Finish();
        const std::string value = StoredValue(signature);
        PvCabinet result = viewer.NewCabinet();
        PvValidateParams params{sizeof(PvValidateParams), kPvSigMethodPkcs1, kPvDigestSha1,
                                reinterpret_cast<const uint8_t*>(digest.data()),
                                reinterpret_cast<const uint8_t*>(value.data()), static_cast<int32_t>(value.size()),
                                0, 0, 0, result};
        const int32_t answer = validate(nullptr, &params);
        std::string described;
        for (const std::string& entry : viewer.DescribeCabinet(result)) described += " " + entry;
        viewer.Say("validate " + std::to_string(answer) + " result" + (described.empty() ? " empty" : described));
        const auto digestEntry = result->entries.find("digest");
        const int32_t outcome = digestEntry == result->entries.end() ? 0 : digestEntry->second.value;
        const bool isValid = answer == 1 && (outcome == 4 || outcome == 5 || outcome == 7);
        if (validityAtom) {
            const PvAtom atom = validityAtom(result, 1);
            const char* atomText = viewer.AtomString(atom);
            viewer.Say(std::string("atom ") + (atomText ? Quoted(atomText) : "null"));
            if (appearanceStream) {
                const char* stream = nullptr;
                PvFixedRect box{};
                appearanceStream(atom, &stream, &box);
                const std::string text = stream ? stream : "";
                viewer.Say("mark " + (stream ? Quoted(text.substr(0, text.find('\n'))) : std::string("none")) +
                           " box " + BoxText(box));
            }
        }
        if (validityText) {
            auto say = [&](int type) {
                PvText text = validityText(0, type, nullptr);
                viewer.Say("text " + std::to_string(type) + " " +
                           (text && viewer.IsLiveText(text) ? Quoted(text->text) : std::string("none")));
                viewer.DestroyText(text);
            };
            if (isValid) {
                for (int type : kValidTexts) say(type);
            } else {
                for (int type : kOtherTexts) say(type);
            }
        }
        viewer.DestroyCabinet(result);
        if (!isValid) {
            viewer.Say("signature " + name + " not valid");
            continue;
        }
        ++valid;
        // Valid says only that the covered bytes are unchanged: whatever
        // lies outside them (an update appended later) is not vouched for.
        if (coverage == "whole file") {
            viewer.Say("signature " + name + " valid");
        } else {
            ++notWhole;
            viewer.Say("signature " + name + " valid, not the whole file: " +
                       std::to_string(size - range->End() + range->start1) + " bytes are outside what it signed");
        }
    }
    viewer.Say("signatures " + std::to_string(found) + " valid " + std::to_string(valid) +
               (notWhole ? " not the whole file " + std::to_string(notWhole) : ""));
    if (found == 0) return kValidateUnsigned;
    if (valid != found) return kValidateNotValid;
    return notWhole ? kValidateNotWholeFile : kValidateAllValid;
}

}  // namespace

}  // namespace pdfhost
