/*
 * Signs a PDF file through the loaded handler's slots and writes the result as an incremental
 * update. SignOpenedFile first does every check that can refuse the file: opening it, reading
 * every object, the page, the handler's five slots and the field. Only then does it ask the
 * handler for properties, an image and the size of its value. It builds the appearance and the
 * signature dictionary, has IncrementalUpdate write the new section with a zero-filled /Contents
 * gap, fills in the byte range, digests the input plus the section without the gap, and puts the
 * handler's value into the gap. The output is read back before it is committed, and SignFile turns
 * any exception into status 2.
 */
#include "tools/pdfhost/signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <sstream>

#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "platform/com/class_registration.h"
#include "platform/com/pad_ids.h"
#include "platform/helpers/files.h"
#include "platform/pdfviewer/params.h"
#include "platform/helpers/text.h"
#include "tools/pdfhost/file_digest.h"
#include "tools/pdfhost/file_source.h"
#include "tools/pdfhost/form_fields.h"
#include "tools/pdfhost/handler_slots.h"
#include "tools/pdfhost/incremental_update.h"
#include "tools/pdfhost/say_format.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// The operation the viewer opens a session for when it signs.
constexpr int32_t kSignOperation = 3;
// A value's header holds its length in two bytes.
constexpr int32_t kLongestValue = 0xFFFF + 4;
// Fixed-width places for the byte range, filled once the offsets are known.
constexpr char kRangePlace[] = "0000000000";

// Each control a capture needs, with a name for messages and its class id; SayMissingControls
// walks all of them after a cancelled capture.
constexpr struct {
    const char* what;
    const char* clsid;
} kControls[] = {
    {"signature capture control", orvo::pad::kCaptureClassId},
    {"signature pad control", orvo::pad::kPadClassId},
};

// The current UTC time in the form D:YYYYMMDDHHMMSSZ, which is 17 characters, so the 32-byte
// buffer always holds it; it becomes the signature's /M.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

// Returns a pointer into the cabinet's own map, or null when the key is absent. The pointer is
// valid only while the cabinet lives, and SignOpenedFile reads entries before its cabinets are
// released.
const PvCabinetRec::Entry* CabinetEntry(PvCabinet cabinet, const std::string& key) {
    auto found = cabinet->entries.find(key);
    return found == cabinet->entries.end() ? nullptr : &found->second;
}

// The unsigned field of that full name, if the form has one.
std::optional<FormField> FindSignatureField(QPDF& pdf, const std::string& name) {
    // Only named fields can match, and the first match in SignatureFields' order wins.
    for (FormField& field : SignatureFields(pdf)) {
        if (field.named && field.name == name) return field;
    }
    return std::nullopt;
}

// Says which of the controls a capture needs is not registered, and how to.
void SayMissingControls() {
    Viewer& viewer = Viewer::Instance();
    for (const auto& control : kControls) {
        std::string module;
        // A class that resolves to a server module counts as registered and is skipped; each of
        // the others gets its own message.
        if (orvo::com::ServerModuleOfClass(control.clsid, &module) == orvo::com::kOk) continue;
        viewer.Say(std::string("sign: the ") + control.what + " " + control.clsid +
                   " is not registered; register the pad stand-ins first: "
                   "echo \"register BUILD/lib/padcontrol.so\" | BUILD/bin/comhost -");
    }
}

// The indirect object a change to `object` is written with: the object
// itself, or the one that holds it directly.
QPDFObjectHandle Holder(QPDFObjectHandle object, QPDFObjectHandle owner) {
    // A direct object has no object number of its own, so the update must rewrite the indirect
    // object that holds it. Callers nest Holder calls when the owner may itself be direct.
    return object.isIndirect() ? object : owner;
}

// A reader that honours /NeedAppearances draws every field anew, and draws a
// signature field as nothing: the other fields get their appearances now
// and the flag goes, so every reader shows what was there and the signature.
void SettleAppearances(QPDF& pdf, QPDFObjectHandle form, QPDFObjectHandle formOwner, IncrementalUpdate& update) {
    // Anything but a true boolean, including a missing key, leaves the form untouched.
    QPDFObjectHandle need = form.getKey("/NeedAppearances");
    if (!need.isBool() || !need.getBoolValue()) return;
    QPDFAcroFormDocumentHelper helper(pdf);
    helper.generateAppearancesIfNeeded();
    helper.setNeedAppearances(false);
    // After regeneration any field or widget may carry a new /AP, so each one is told to the
    // update; a direct widget is written through its field.
    update.Changed(formOwner);
    for (QPDFFormFieldObjectHelper& field : helper.getFormFields()) {
        QPDFObjectHandle object = field.getObjectHandle();
        update.Changed(object);
        for (QPDFAnnotationObjectHelper& widget : helper.getAnnotationsForField(field)) {
            update.Changed(Holder(widget.getObjectHandle(), object));
        }
    }
}

// Where a field shows: its widget's /Rect, four numbers making an area.
std::optional<QPDFObjectHandle::Rectangle> FieldBox(QPDFObjectHandle widget) {
    QPDFObjectHandle rect = widget.getKey("/Rect");
    if (!rect.isRectangle()) return std::nullopt;
    const QPDFObjectHandle::Rectangle box = rect.getArrayAsRectangle();
    // A rectangle whose two x edges or two y edges are equal has no area. Corners given in either
    // order still pass, which is why callers take the absolute width and height.
    if (box.llx == box.urx || box.lly == box.ury) return std::nullopt;
    return box;
}

// The field to sign: the named signature field, or a new one on the page.
// Every object it changes is told to the update. Nothing, with the reason,
// when the named field cannot take a signature.
std::optional<FormField> PrepareField(Document& doc, const SignOptions& options, IncrementalUpdate& update,
                                           std::string* why) {
    Viewer& viewer = Viewer::Instance();
    QPDF& pdf = doc.Pdf();
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle form = root.getKey("/AcroForm");
    // A missing or non-dictionary /AcroForm is replaced by a new indirect one, and the catalog,
    // which now points to it, is rewritten.
    if (!form.isDictionary()) {
        form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        root.replaceKey("/AcroForm", form);
        update.Changed(root);
    }
    // A direct form belongs to the catalog, direct fields to the form.
    QPDFObjectHandle formOwner = Holder(form, root);
    if (!form.getKey("/Fields").isArray()) {
        form.replaceKey("/Fields", QPDFObjectHandle::newArray());
        update.Changed(formOwner);
    }
    // Any value other than exactly 3 is overwritten, so the form is only rewritten here when its
    // flags differ.
    if (!form.getKey("/SigFlags").isInteger() || form.getKey("/SigFlags").getIntValue() != 3) {
        form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
        update.Changed(formOwner);
    }
    // This runs before a new field is appended to /Fields, so a new signature field is never part
    // of the regeneration.
    SettleAppearances(pdf, form, formOwner, update);
    QPDFObjectHandle fields = form.getKey("/Fields");
    // With unnamed set, no lookup is done and a new field is always made. Otherwise a matching
    // field is reused only when it holds no /V dictionary and has a usable /Rect.
    if (auto found = options.unnamed ? std::nullopt : FindSignatureField(pdf, options.field)) {
        if (found->field.getKey("/V").isDictionary()) {
            *why = "field " + options.field + " already holds a signature; sign another field (--field NAME)";
            return std::nullopt;
        }
        if (!FieldBox(found->widget)) {
            *why = "field " + options.field + " has no /Rect of four numbers making an area: it cannot show a signature";
            return std::nullopt;
        }
        // A direct field belongs to the form's list; a direct widget to its field.
        update.Changed(Holder(found->field, Holder(fields, formOwner)));
        update.Changed(Holder(found->widget, Holder(found->field, Holder(fields, formOwner))));
        viewer.Say("field " + options.field + " taken");
        return found;
    }
    // A new field is one indirect dictionary that is both field and widget, which is why the
    // FormField returned below uses it for both.
    QPDFObjectHandle page = doc.Page(options.page);
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    dict.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
    if (!options.unnamed) dict.replaceKey("/T", QPDFObjectHandle::newUnicodeString(options.field));
    dict.replaceKey("/F", QPDFObjectHandle::newInteger(4));
    dict.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                 options.rect[0], options.rect[1], options.rect[2], options.rect[3])));
    dict.replaceKey("/P", page);
    QPDFObjectHandle field = pdf.makeIndirectObject(dict);
    // A page without an /Annots array gets a new direct one, which makes the page itself the
    // object Holder hands to the update.
    if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
    QPDFObjectHandle annots = page.getKey("/Annots");
    annots.appendItem(field);
    update.Changed(Holder(annots, page));
    fields.appendItem(field);
    update.Changed(Holder(fields, formOwner));
    viewer.Say("field " + options.field + " added");
    return FormField{field, field, options.field, !options.unnamed, "/Sig"};
}

// The appearance: the handwritten signature over the whole field.
QPDFObjectHandle MakeAppearance(QPDF& pdf, QPDFObjectHandle image, double width, double height) {
    // A form XObject whose /BBox is the field's size at the origin. Without an image stream the
    // content stays empty, so the field shows a blank appearance.
    QPDFObjectHandle appearance = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = appearance.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, width, height)));
    std::string content;
    if (image.isStream()) {
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Ink", image);
        resources.replaceKey("/XObject", xobjects);
        dict.replaceKey("/Resources", resources);
        std::ostringstream draw;
        // An image XObject fills the unit square, so scaling by width and height stretches the ink
        // over the whole box: a 200-by-60 field gives "q 200 0 0 60 0 0 cm /Ink Do Q".
        draw << "q " << width << " 0 0 " << height << " 0 0 cm /Ink Do Q";
        content = draw.str();
    }
    // The null filter and null decode parameters store the short content unfiltered.
    appearance.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return appearance;
}

// Writes `number` into a fixed-width place, padded with blanks: nothing moves.
void FillPlace(std::string& bytes, size_t at, int64_t number) {
    std::string text = std::to_string(number);
    // For example, 1108 becomes "1108" followed by six blanks, the same ten bytes as the
    // placeholder, so no offset after it shifts.
    text.resize(sizeof kRangePlace - 1, ' ');
    bytes.replace(at, text.size(), text);
}

// Returns 0 when signed, 1 when the capture was cancelled and 2 on any failure. Nothing is
// committed for 1 or 2.
int SignOpenedFile(const std::string& in, const std::string& out, const SignOptions& options) {
    Viewer& viewer = Viewer::Instance();
    std::string error;
    auto document = Document::Open(in, &error);
    if (!document) {
        viewer.Say("sign: cannot open " + in + ": " + error);
        return 2;
    }
    // A separate descriptor on the input feeds both IncrementalUpdate and the later copy. The
    // input's size at this point is the offset that every new byte is counted from.
    const int inFd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat inStat {};
    if (inFd < 0 || fstat(inFd, &inStat) != 0) {
        if (inFd >= 0) close(inFd);
        viewer.Say("sign: cannot read " + in);
        return 2;
    }
    // Closes inFd on every return below, whether it succeeds or fails.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{inFd};
    const int64_t inSize = inStat.st_size;

    // The viewer takes ownership of the document; doc and pdf refer into it for the rest of the
    // call.
    viewer.SetDocument(std::move(document));
    Document& doc = *viewer.Doc();
    QPDF& pdf = doc.Pdf();
    // Everything that can refuse the file is done before the person is
    // asked to sign: qpdf reads objects when first used, so every object is
    // read now and any damage shows here, not after the capture.
    auto update = IncrementalUpdate::Begin(pdf, inFd, inSize, &error);
    if (!update) {
        viewer.Say("sign: " + in + " cannot take a signature: " + error);
        return 2;
    }
    if (options.page < 1 || options.page > doc.PageCount()) {
        viewer.Say("sign: no page " + std::to_string(options.page));
        return 2;
    }
    // Any turn that is not a multiple of 90 is refused here, before any handler call.
    if (const auto turn = doc.PageTurn(options.page); turn % 90 != 0) {
        viewer.Say("sign: " + in + " cannot take a signature: page " + std::to_string(options.page) + " turns by " +
                   std::to_string(turn) + " degrees, and only multiples of 90 are valid");
        return 2;
    }

    auto acquire = SlotProc<PvSessionAcquireProc>(kPvSlotSessionAcquire);
    auto properties = SlotProc<PvSignaturePropertiesProc>(kPvSlotSignatureProperties);
    auto imageProc = SlotProc<PvImageXObjectProc>(kPvSlotImageXObject);
    auto valueProc = SlotProc<PvSignatureValueProc>(kPvSlotSignatureValue);
    auto atomProperty = SlotProc<PvAtomPropertyProc>(kPvSlotAtomProperty);
    // All five slots must be present before the field is touched, so a missing handler changes
    // nothing.
    if (!acquire || !properties || !imageProc || !valueProc || !atomProperty) {
        viewer.Say("sign: no handler");
        return 2;
    }

    // PrepareField only changes objects in memory; nothing reaches a file until Write.
    const auto prepared = PrepareField(doc, options, *update, &error);
    if (!prepared) {
        viewer.Say("sign: " + error);
        return 2;
    }
    for (const std::string& note : update->TakeNotes()) viewer.Say("sign: note: " + note);
    QPDFObjectHandle field = prepared->field;
    QPDFObjectHandle widget = prepared->widget;
    const QPDFObjectHandle::Rectangle box = *FieldBox(widget);
    const double width = std::abs(box.urx - box.llx);
    const double height = std::abs(box.ury - box.lly);
    viewer.SetActivePage(options.page);
    viewer.Say("view page " + std::to_string(options.page) + " rotation " +
               std::to_string(doc.PageRotation(options.page)));

    // The session's answer is only reported; a failed acquire does not stop the signing.
    viewer.Say("acquire " + std::to_string(acquire(nullptr, doc.Handle(), kSignOperation, nullptr, nullptr, 1)));

    PvCabinet certificates = viewer.NewCabinet();
    PvCabinet signatureProperties = viewer.NewCabinet();
    // Width and height go to the handler in fixed point, multiplied by 65536: a 200-point width
    // becomes 13107200. The record carries the field's handle and a third cabinet of its own.
    PvSigRecord record{sizeof(PvSigRecord), 0, 0, doc.Hand(field), 0, 0,
                       static_cast<PvFixed>(width * 65536), static_cast<PvFixed>(height * 65536), viewer.NewCabinet()};
    PvSigPropParams propertyParams{sizeof(PvSigPropParams), doc.Handle(), 0, 0, 0, 0, 0, 1,
                                   certificates, signatureProperties, 0, 0, &record};
    const int32_t answered = properties(nullptr, &propertyParams);
    viewer.Say("properties " + std::to_string(answered) + " result " + std::to_string(propertyParams.resultCode));
    // Because it is declared after the call, the releaser frees all three cabinets on every later
    // return, including the successful one.
    struct CabinetsRelease {
        std::vector<PvCabinet> cabinets;
        ~CabinetsRelease() {
            for (PvCabinet cabinet : cabinets) Viewer::Instance().DestroyCabinet(cabinet);
        }
    } release{{certificates, signatureProperties, record.cabinet}};
    // A refused call and a zero result code both count as a cancel; the missing-controls notice
    // can explain a capture that never started.
    if (answered != 1 || propertyParams.resultCode == 0) {
        viewer.Say("cancelled");
        SayMissingControls();
        return 1;
    }

    PvCosObj imageObject{};
    PvImageParams imageParams{sizeof(PvImageParams), 0, doc.Handle()};
    viewer.Say("image " + std::to_string(imageProc(nullptr, &imageObject, &imageParams)));
    // The handler's object is taken into the document as a qpdf handle. If it is not a stream,
    // MakeAppearance draws nothing.
    QPDFObjectHandle image = doc.Take(imageObject);

    uint8_t noDigest[20] = {};
    // The size query passes stage 0 and a digest of 20 zero bytes. Only valueSize is used from the
    // answer, to reserve the gap before the real digest exists.
    PvSigValueParams sizeQuery{sizeof(PvSigValueParams), kPvSigMethodPkcs1, kPvDigestSha1, noDigest, 0, 0,
                               nullptr, 0};
    const int32_t sizeAnswer = valueProc(nullptr, &sizeQuery);
    viewer.Say("value size " + std::to_string(sizeQuery.valueSize));
    if (sizeAnswer != 1 || sizeQuery.valueSize < 4) {
        viewer.Say("sign: the handler tells no value size: " + HandlerError());
        return 2;
    }
    // kLongestValue is 0xFFFF + 4 = 65539 bytes; a larger value cannot be reserved.
    if (sizeQuery.valueSize > kLongestValue) {
        viewer.Say("sign: the captured signature is too long: its value takes " + std::to_string(sizeQuery.valueSize) +
                   " bytes, a value holds at most " + std::to_string(kLongestValue) +
                   " (a signature string of at most 131070 hexadecimal characters)");
        return 2;
    }
    // A value's header alone holds no signature: it would never validate.
    if (sizeQuery.valueSize <= 4) {
        viewer.Say("sign: the capture gave no signature: nothing is signed");
        return 2;
    }
    // Accepted sizes therefore run from 5 to 65539 bytes, and each reserved byte takes two
    // hexadecimal zeros in the file.
    const size_t reserved = static_cast<size_t>(sizeQuery.valueSize);

    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    appearances.replaceKey("/N", MakeAppearance(pdf, image, width, height));
    widget.replaceKey("/AP", appearances);

    // The handler's name atom becomes /Filter; a null atom string leaves a bare "/" name.
    const char* handlerName = viewer.AtomString(atomProperty(nullptr, "DigSigHandlerName"));
    QPDFObjectHandle signature = QPDFObjectHandle::newDictionary();
    signature.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
    signature.replaceKey("/Filter", QPDFObjectHandle::newName(std::string("/") + (handlerName ? handlerName : "")));
    signature.replaceKey("/SubFilter", QPDFObjectHandle::newName("/adbe.x509.rsa_sha1"));
    // Only the certificate entry with key "0" is stored; without it the signature has no /Cert.
    if (const auto* certificate = CabinetEntry(certificates, "0"); certificate && certificate->memory) {
        viewer.Say("certificate " + std::to_string(certificate->size) + " bytes");
        signature.replaceKey("/Cert", QPDFObjectHandle::newString(std::string(
                                          static_cast<const char*>(certificate->memory),
                                          static_cast<size_t>(certificate->size))));
    }
    // The reason's memory is read as text that ends at its first NUL.
    if (const auto* reason = CabinetEntry(signatureProperties, "Reason"); reason && reason->memory) {
        signature.replaceKey("/Reason",
                             QPDFObjectHandle::newUnicodeString(static_cast<const char*>(reason->memory)));
    }
    signature.replaceKey("/M", QPDFObjectHandle::newString(Now()));
    // Made indirect so the dictionary has its own object number, which AppendKeys and objectAt
    // both use.
    signature = pdf.makeIndirectObject(signature);
    field.replaceKey("/V", signature);
    // The byte range and the value's place come last, written as they stand.
    const std::string rangeKeys = std::string("/ByteRange [0 ") + kRangePlace + " " + kRangePlace + " " +
                                  kRangePlace + "] /Contents ";
    // These keys are appended as raw text so their widths stay fixed: three ten-digit
    // placeholders, then a gap made of '<', reserved*2 zeros and '>'.
    update->AppendKeys(signature.getObjGen(), rangeKeys + "<" + std::string(reserved * 2, '0') + ">");

    UpdateSection section = update->Write();
    for (const std::string& note : update->TakeNotes()) viewer.Say("sign: note: " + note);
    std::string& bytes = section.bytes;
    // The search starts at the signature object's offset in the section, so the same text
    // appearing earlier cannot be taken.
    const size_t keysAt = bytes.find(rangeKeys, section.objectAt[signature.getObjGen()]);
    if (keysAt == std::string::npos) {
        viewer.Say("sign: the update holds no signature place");
        return 2;
    }
    // Worked example: input of 1000 bytes, keysAt 50, rangeKeys 58 bytes and reserved 128. Then
    // contentsAt is 108, afterContents is 366, the gap runs from 1108 to 1366, and a 500-byte
    // section ends the file at 1500.
    const size_t contentsAt = keysAt + rangeKeys.size();
    const size_t afterContents = contentsAt + 2 + reserved * 2;
    const int64_t gapStart = inSize + static_cast<int64_t>(contentsAt);
    const int64_t gapEnd = inSize + static_cast<int64_t>(afterContents);
    const int64_t fileEnd = inSize + static_cast<int64_t>(bytes.size());
    size_t place = keysAt + std::string("/ByteRange [0 ").size();
    // The placeholders are 11 bytes apart: ten digits plus the blank between them. The example
    // gives [0 1108 1366 134], and the gap covers '<', the hex digits and '>'.
    for (int64_t number : {gapStart, gapEnd, fileEnd - gapEnd}) {
        FillPlace(bytes, place, number);
        place += sizeof kRangePlace;
    }
    viewer.Say("byte range 0 " + std::to_string(gapStart) + " " + std::to_string(gapEnd) + " " +
               std::to_string(fileEnd - gapEnd));

    // The file's bytes go to the new file and into the digest in one pass.
    orvo::files::AtomicFile written(out);
    // The output is a temporary file until Commit; any return before Commit leaves it uncommitted.
    Sha1 digest;
    if (!written.ok() || !CopyAndDigest(inFd, written.fd(), inSize, &digest)) {
        viewer.Say("sign: cannot write " + out);
        return 2;
    }
    // The digest covers the input, then the section up to '<', then everything after '>', which
    // are exactly the bytes the range names, in file order.
    digest.Add(bytes.data(), contentsAt);
    digest.Add(bytes.data() + afterContents, bytes.size() - afterContents);
    const std::string digestBytes = digest.Finish();

    // The second call uses the produce-value stage and the real 20-byte SHA-1 digest.
    PvSigValueParams valueParams{sizeof(PvSigValueParams), kPvSigMethodPkcs1, kPvDigestSha1,
                                 reinterpret_cast<const uint8_t*>(digestBytes.data()), 0, kPvStageProduceValue,
                                 nullptr, 0};
    const int32_t valueAnswer = valueProc(nullptr, &valueParams);
    viewer.Say("value " + std::to_string(valueAnswer) + " size " + std::to_string(valueParams.valueSize));
    // A value larger than the reservation could not fit in the gap. On any failure, whatever the
    // handler returned is still freed.
    if (valueAnswer != 1 || !valueParams.value || valueParams.valueSize < 4 ||
        static_cast<size_t>(valueParams.valueSize) > reserved) {
        viewer.Free(valueParams.value);
        const std::string why = valueAnswer != 1 ? HandlerError() : "";
        viewer.Say("sign: no value" + (why.empty() ? std::string() : ": " + why));
        return 2;
    }
    // Copied before the handler's block is freed.
    const std::string value(static_cast<const char*>(valueParams.value), static_cast<size_t>(valueParams.valueSize));
    viewer.Free(valueParams.value);
    // The second answer is only reported; the file receives the first value.
    if (options.valueTwice) {
        PvSigValueParams again = valueParams;
        again.value = nullptr;
        again.valueSize = 0;
        const int32_t answer = valueProc(nullptr, &again);
        viewer.Say("second value " + std::to_string(answer) + " size " + std::to_string(again.valueSize) + " " +
                   (again.value ? orvo::text::Hex(std::string(static_cast<const char*>(again.value),
                                                       static_cast<size_t>(std::max(again.valueSize, 0))))
                                : std::string("none")));
        viewer.Free(again.value);
    }
    const std::string hex = orvo::text::Hex(value);
    // The hex digits go right after '<'. A value shorter than the reservation leaves zeros at the
    // end of the gap, so the byte range stays correct.
    bytes.replace(contentsAt + 1, hex.size(), hex);

    // The section follows the copied input, so the file's size matches fileEnd.
    if (!orvo::files::WriteAll(written.fd(), bytes)) {
        viewer.Say("sign: cannot write " + out);
        return 2;
    }
    // Read back as a reader will: a file that would need repair is never
    // called signed, and never replaces the output.
    if (!ReadWhole(written.fd(), inSize + static_cast<int64_t>(bytes.size()), out, &error)) {
        viewer.Say("sign: the signed file would need repair, so nothing is written: " + error);
        return 2;
    }
    if (!written.Commit()) {
        viewer.Say("sign: cannot write " + out);
        return 2;
    }
    viewer.Say("signed " + out);
    return 0;
}

}  // namespace

// qpdf reads objects when they are first used and reports damage it meets
// there (a page tree without pages, a catalog that is no dictionary, ...)
// by throwing: the viewer says so, and the temporary file of an output not
// yet committed is removed on the way out.
int SignFile(const std::string& in, const std::string& out, const SignOptions& options) {
    // An exception thrown by qpdf or reaching here from any call ends in status 2.
    try {
        return SignOpenedFile(in, out, options);
    } catch (const std::exception& e) {
        Viewer::Instance().Say("sign: cannot read " + in + ": " + e.what());
        return 2;
    }
}

}  // namespace pdfhost
