/*
 * Checks every signed signature field of a PDF. For each one it hashes the two byte ranges with
 * SHA-1, passes the digest and the stored value to the registered handler's validate slot, and
 * then asks the optional atom, appearance and validity-text slots about the result. A valid
 * signature is then judged by the revisions appended after its range. Each step is said as a line
 * through the viewer, and the totals decide the returned code. The document is handed to the
 * viewer before any slot runs, so the document callbacks in the tables can reach it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/pdfviewer/params.h"
#include "tools/pdfhost/byte_range.h"
#include "tools/pdfhost/file_digest.h"
#include "tools/pdfhost/form_fields.h"
#include "tools/pdfhost/handler_slots.h"
#include "tools/pdfhost/later_revisions.h"
#include "tools/pdfhost/say_format.h"
#include "tools/pdfhost/signature_place.h"
#include "tools/pdfhost/signing.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// The validity texts each outcome shows: the statement and the handler's
// name for a valid signature, only the name otherwise.
constexpr int kValidTexts[] = {8, 9};
constexpr int kOtherTexts[] = {10};

// What part of the file a byte range that starts at its first byte covers:
// all of it, a revision that ended where the range ends (updates were
// appended after it), or part of a revision.
std::string Coverage(int fd, const ByteRange& range, int64_t fileSize) {
    if (range.End() == fileSize) return "whole file";
    return EndsRevision(fd, range.End()) ? "earlier revision" : "partial";
}

// The stored value without the reserve after it: its own header tells its length.
std::string StoredValue(std::string value) {
    // Trims only when the value starts with bytes 0x04 0x82; bytes 2 and 3 then give a big-endian
    // length. Example: the header 04 82 01 00 keeps 4 + 256 = 260 bytes, and a value shorter than
    // that is kept whole.
    if (value.size() >= 4 && static_cast<uint8_t>(value[0]) == 0x04 && static_cast<uint8_t>(value[1]) == 0x82) {
        const size_t declared = 4 + (static_cast<uint8_t>(value[2]) << 8 | static_cast<uint8_t>(value[3]));
        value.resize(std::min(value.size(), declared));
    }
    return value;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    // Puts "; " between items and nothing before the first, so {a, b} gives "a; b".
    for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
    return text;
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
    // The file is opened a second time as a raw descriptor, only when the document opened, for
    // byte reads and for its size.
    const int fd = document ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (!document || fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) close(fd);
        viewer.Say("validate: cannot open " + path + (error.empty() ? "" : ": " + error));
        return kValidateFailed;
    }
    // Closes the descriptor on every later return, and also when an exception leaves for
    // ValidateFile.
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
    // Only the validate slot is required; the other slots are checked for null where they are
    // used.
    if (!validate) {
        viewer.Say("validate: no handler");
        return kValidateFailed;
    }
    int found = 0;
    int valid = 0;
    int changed = 0;
    for (FormField& field : SignatureFields(doc.Pdf())) {
        QPDFObjectHandle signature = field.field.getKey("/V");
        // A field whose value is not a dictionary is unsigned and is not counted.
        if (!signature.isDictionary()) continue;
        ++found;
        const std::string name = field.named ? field.name : "?";
        // A range that cannot be read counts toward found but not toward valid, and the loop moves
        // on.
        const auto range = ReadByteRange(signature.getKey("/ByteRange"), size, &error);
        if (!range) {
            viewer.Say("signature " + name + " not valid: " + error);
            continue;
        }
        const SignaturePlace place = ReadSignaturePlace(doc.Pdf(), signature, fd, size, *range);
        if (!place.sound) {
            viewer.Say("signature " + name + " not valid: " + place.why);
            continue;
        }
        viewer.Say("signature " + name + " ranges " + std::to_string(range->length1) + " " +
                   std::to_string(range->start2) + " " + std::to_string(range->length2) + " " +
                   Coverage(fd, *range, size));
        // One SHA-1 runs over the first range and then the second, so the bytes between them are
        // left out of the digest.
        Sha1 sha1;
        if (!AddFileBytes(fd, range->start1, range->length1, &sha1) ||
            !AddFileBytes(fd, range->start2, range->length2, &sha1)) {
            viewer.Say("signature " + name + " not valid: its bytes cannot be read");
            continue;
        }
        const std::string digest = sha1.Finish();
        const std::string value = StoredValue(place.value);
        PvCabinet result = viewer.NewCabinet();
        PvValidateParams params{sizeof(PvValidateParams), kPvSigMethodPkcs1, kPvDigestSha1,
                                reinterpret_cast<const uint8_t*>(digest.data()),
                                reinterpret_cast<const uint8_t*>(value.data()), static_cast<int32_t>(value.size()),
                                0, 0, 0, result};
        // The validate slot gets a null engine and writes its findings into the result cabinet.
        const int32_t answer = validate(nullptr, &params);
        std::string described;
        for (const std::string& entry : viewer.DescribeCabinet(result)) described += " " + entry;
        viewer.Say("validate " + std::to_string(answer) + " result" + (described.empty() ? " empty" : described));
        const auto digestEntry = result->entries.find("digest");
        // A missing digest entry counts as outcome 0, which is never valid. Valid needs answer 1
        // and outcome 4, 5 or 7, so answer 1 with outcome 3 is not valid.
        const int32_t outcome = digestEntry == result->entries.end() ? 0 : digestEntry->second.value;
        const bool isValid = answer == 1 && (outcome == 4 || outcome == 5 || outcome == 7);
        if (validityAtom) {
            // The appearance slot is asked only when the atom slot exists, because it takes that
            // atom.
            const PvAtom atom = validityAtom(result, 1);
            const char* atomText = viewer.AtomString(atom);
            viewer.Say(std::string("atom ") + (atomText ? Quoted(atomText) : "null"));
            if (appearanceStream) {
                const char* stream = nullptr;
                PvFixedRect box{};
                appearanceStream(atom, &stream, &box);
                // Only the first line of the mark stream is said.
                const std::string text = stream ? stream : "";
                viewer.Say("mark " + (stream ? Quoted(text.substr(0, text.find('\n'))) : std::string("none")) +
                           " box " + BoxText(box));
            }
        }
        if (validityText) {
            auto say = [&](int type) {
                // The caller owns each returned text and destroys it after saying it; for a null
                // text, DestroyText returns at once.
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
        // The cabinet is destroyed before the validity branch so both paths release it;
        // DestroyCabinet also frees each entry's memory.
        viewer.DestroyCabinet(result);
        if (!isValid) {
            viewer.Say("signature " + name + " not valid");
            continue;
        }
        ++valid;
        // Valid says only that the signed bytes are unchanged: what was
        // appended after them is judged revision by revision.
        const LaterRevisions later = ReadLaterRevisions(fd, size, range->End());
        // Listed changes are said and counted. A nonzero count with no changes means the later
        // revisions only added signatures.
        if (!later.changes.empty()) {
            ++changed;
            viewer.Say("signature " + name + " valid, changed after signing: " + Joined(later.changes));
        } else if (later.count > 0) {
            viewer.Say("signature " + name + " valid, later revisions add signatures only");
        } else {
            viewer.Say("signature " + name + " valid");
        }
    }
    viewer.Say("signatures " + std::to_string(found) + " valid " + std::to_string(valid) +
               (changed ? " changed after signing " + std::to_string(changed) : ""));
    // Order of precedence: no signatures, then any not valid, then changed. Example: found 3,
    // valid 3, changed 1 gives kValidateChangedAfterSigning; found 3, valid 2 gives
    // kValidateNotValid whatever the changed count.
    if (found == 0) return kValidateUnsigned;
    if (valid != found) return kValidateNotValid;
    return changed ? kValidateChangedAfterSigning : kValidateAllValid;
}

}  // namespace

}  // namespace pdfhost
