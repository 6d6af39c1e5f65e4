#include "tools/pdfhost/signing.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sstream>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "platform/files.h"
#include "platform/pdfviewer/params.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

constexpr char kRangePlaceholder[] = "9999999999";
// The operation the viewer opens a session for when it signs.
constexpr int32_t kSignOperation = 3;

template <class Proc>
Proc SlotProc(uint32_t offset) {
    Viewer& viewer = Viewer::Instance();
    PvHandlerRecord* record = viewer.Record();
    if (!record || offset >= record->slot[0]) return nullptr;
    return reinterpret_cast<Proc>(viewer.ProcOfSlot(record->slot[PvSlotIndex(offset)]));
}

std::string Sha1(const std::string& first, const std::string& second) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    EVP_DigestUpdate(ctx, first.data(), first.size());
    EVP_DigestUpdate(ctx, second.data(), second.size());
    EVP_DigestFinal_ex(ctx, digest, &size);
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(digest), size);
}

std::string HexUpper(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string FixedText(PvFixed value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value / 65536.0);
    return text;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &utc);
    return text;
}

const PvCabinetRec::Entry* CabinetEntry(PvCabinet cabinet, const std::string& key) {
    auto found = cabinet->entries.find(key);
    return found == cabinet->entries.end() ? nullptr : &found->second;
}

QPDFObjectHandle FindSignatureField(QPDFObjectHandle fields, const std::string& name) {
    if (!fields.isArray()) return QPDFObjectHandle::newNull();
    for (int i = 0; i < fields.getArrayNItems(); ++i) {
        QPDFObjectHandle field = fields.getArrayItem(i);
        if (field.isDictionary() && field.getKey("/T").isString() && field.getKey("/T").getUTF8Value() == name &&
            field.getKey("/FT").isName() && field.getKey("/FT").getName() == "/Sig") {
            return field;
        }
    }
    return QPDFObjectHandle::newNull();
}

}  // namespace

int SignFile(const std::string& in, const std::string& out, const SignOptions& options) {
    Viewer& viewer = Viewer::Instance();
    std::string error;
    auto document = Document::Open(in, &error);
    if (!document) {
        viewer.Say("sign: cannot open " + in + ": " + error);
        return 2;
    }
    viewer.SetDocument(std::move(document));
    Document& doc = *viewer.Doc();
    if (options.page < 1 || options.page > doc.PageCount()) {
        viewer.Say("sign: no page " + std::to_string(options.page));
        return 2;
    }
    viewer.SetActivePage(options.page);
    viewer.Say("view page " + std::to_string(options.page) + " rotation " +
               std::to_string(doc.PageRotation(options.page)));

    auto acquire = SlotProc<PvSessionAcquireProc>(kPvSlotSessionAcquire);
    auto properties = SlotProc<PvSignaturePropertiesProc>(kPvSlotSignatureProperties);
    auto imageProc = SlotProc<PvImageXObjectProc>(kPvSlotImageXObject);
    auto valueProc = SlotProc<PvSignatureValueProc>(kPvSlotSignatureValue);
    auto atomProperty = SlotProc<PvAtomPropertyProc>(kPvSlotAtomProperty);
    if (!acquire || !properties || !imageProc || !valueProc || !atomProperty) {
        viewer.Say("sign: no handler");
        return 2;
    }

    QPDF& pdf = doc.Pdf();
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle form = root.getKey("/AcroForm");
    if (!form.isDictionary()) {
        form = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        root.replaceKey("/AcroForm", form);
    }
    if (!form.getKey("/Fields").isArray()) form.replaceKey("/Fields", QPDFObjectHandle::newArray());
    form.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));
    QPDFObjectHandle field = options.unnamed ? QPDFObjectHandle::newNull()
                                             : FindSignatureField(form.getKey("/Fields"), options.field);
    QPDFObjectHandle page = doc.Page(options.page);
    if (field.isNull()) {
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
        dict.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
        if (!options.unnamed) dict.replaceKey("/T", QPDFObjectHandle::newUnicodeString(options.field));
        dict.replaceKey("/F", QPDFObjectHandle::newInteger(4));
        dict.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                     options.rect[0], options.rect[1], options.rect[2], options.rect[3])));
        dict.replaceKey("/P", page);
        field = pdf.makeIndirectObject(dict);
        if (!page.getKey("/Annots").isArray()) page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        page.getKey("/Annots").appendItem(field);
        form.getKey("/Fields").appendItem(field);
        viewer.Say("field " + options.field + " added");
    } else {
        viewer.Say("field " + options.field + " taken");
    }
    const QPDFObjectHandle::Rectangle box = field.getKey("/Rect").getArrayAsRectangle();
    const double width = std::abs(box.urx - box.llx);
    const double height = std::abs(box.ury - box.lly);

    viewer.Say("acquire " + std::to_string(acquire(nullptr, doc.Handle(), kSignOperation, nullptr, nullptr, 1)));

    PvCabinet certificates = viewer.NewCabinet();
    PvCabinet signatureProperties = viewer.NewCabinet();
    PvSigRecord record{sizeof(PvSigRecord), 0, 0, doc.Hand(field), 0, 0,
                       static_cast<PvFixed>(width * 65536), static_cast<PvFixed>(height * 65536), viewer.NewCabinet()};
    PvSigPropParams propertyParams{sizeof(PvSigPropParams), doc.Handle(), 0, 0, 0, 0, 0, 1,
                                   certificates, signatureProperties, 0, 0, &record};
    const int32_t answered = properties(nullptr, &propertyParams);
    viewer.Say("properties " + std::to_string(answered) + " result " + std::to_string(propertyParams.resultCode));
    auto release = [&] {
        viewer.DestroyCabinet(certificates);
        viewer.DestroyCabinet(signatureProperties);
        viewer.DestroyCabinet(record.cabinet);
    };
    if (answered != 1 || propertyParams.resultCode == 0) {
        viewer.Say("cancelled");
        release();
        return 1;
    }

    PvCosObj imageObject{};
    PvImageParams imageParams{sizeof(PvImageParams), 0, doc.Handle()};
    viewer.Say("image " + std::to_string(imageProc(nullptr, &imageObject, &imageParams)));
    QPDFObjectHandle image = doc.Take(imageObject);

    uint8_t noDigest[20] = {};
    PvSigValueParams sizeQuery{sizeof(PvSigValueParams), kPvSigMethodPkcs1, kPvDigestSha1, noDigest, 0, 0,
                               nullptr, 0};
    valueProc(nullptr, &sizeQuery);
    viewer.Say("value size " + std::to_string(sizeQuery.valueSize));
    const size_t reserved = static_cast<size_t>(std::max(sizeQuery.valueSize, 0)) + 32;

    // The appearance: the handwritten signature over the whole field.
    QPDFObjectHandle appearance = QPDFObjectHandle::newStream(&pdf);
    {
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
            draw << "q " << width << " 0 0 " << height << " 0 0 cm /Ink Do Q";
            content = draw.str();
        }
        appearance.replaceStreamData(content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    QPDFObjectHandle appearances = QPDFObjectHandle::newDictionary();
    appearances.replaceKey("/N", appearance);
    field.replaceKey("/AP", appearances);

    const char* handlerName = viewer.AtomString(atomProperty(nullptr, "DigSigHandlerName"));
    QPDFObjectHandle signature = QPDFObjectHandle::newDictionary();
    signature.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
    signature.replaceKey("/Filter", QPDFObjectHandle::newName(std::string("/") + (handlerName ? handlerName : "")));
    signature.replaceKey("/SubFilter", QPDFObjectHandle::newName("/adbe.x509.rsa_sha1"));
    if (const auto* certificate = CabinetEntry(certificates, "0"); certificate && certificate->memory) {
        viewer.Say("certificate " + std::to_string(certificate->size) + " bytes");
        signature.replaceKey("/Cert", QPDFObjectHandle::newString(std::string(
                                          static_cast<const char*>(certificate->memory),
                                          static_cast<size_t>(certificate->size))));
    }
    if (const auto* reason = CabinetEntry(signatureProperties, "Reason"); reason && reason->memory) {
        signature.replaceKey("/Reason",
                             QPDFObjectHandle::newUnicodeString(static_cast<const char*>(reason->memory)));
    }
    signature.replaceKey("/M", QPDFObjectHandle::newString(Now()));
    signature.replaceKey("/Contents", QPDFObjectHandle::newString(std::string(reserved, '\0')));
    QPDFObjectHandle ranges = QPDFObjectHandle::newArray();
    ranges.appendItem(QPDFObjectHandle::newInteger(0));
    for (int i = 0; i < 3; ++i) ranges.appendItem(QPDFObjectHandle::newInteger(9999999999LL));
    signature.replaceKey("/ByteRange", ranges);
    field.replaceKey("/V", pdf.makeIndirectObject(signature));
    release();

    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    std::string bytes(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());

    const std::string placeholder = "<" + std::string(reserved * 2, '0') + ">";
    const size_t contentsAt = bytes.find(placeholder);
    const size_t rangeKey = bytes.find("/ByteRange");
    const size_t firstNumber = rangeKey == std::string::npos ? rangeKey : bytes.find(kRangePlaceholder, rangeKey);
    if (contentsAt == std::string::npos || firstNumber == std::string::npos ||
        bytes.find(placeholder, contentsAt + 1) != std::string::npos) {
        viewer.Say("sign: the written file holds no single signature place");
        return 2;
    }
    const size_t afterContents = contentsAt + placeholder.size();
    const long long numbers[3] = {static_cast<long long>(contentsAt), static_cast<long long>(afterContents),
                                  static_cast<long long>(bytes.size() - afterContents)};
    size_t at = firstNumber;
    for (long long number : numbers) {
        at = bytes.find(kRangePlaceholder, at);
        std::string text = std::to_string(number);
        text.resize(sizeof kRangePlaceholder - 1, ' ');  // fixed width: nothing moves
        bytes.replace(at, text.size(), text);
        at += text.size();
    }
    viewer.Say("byte range 0 " + std::to_string(numbers[0]) + " " + std::to_string(numbers[1]) + " " +
               std::to_string(numbers[2]));

    const std::string digest = Sha1(bytes.substr(0, contentsAt), bytes.substr(afterContents));
    PvSigValueParams valueParams{sizeof(PvSigValueParams), kPvSigMethodPkcs1, kPvDigestSha1,
                                 reinterpret_cast<const uint8_t*>(digest.data()), 0, kPvStageProduceValue,
                                 nullptr, 0};
    const int32_t valueAnswer = valueProc(nullptr, &valueParams);
    viewer.Say("value " + std::to_string(valueAnswer) + " size " + std::to_string(valueParams.valueSize));
    if (valueAnswer != 1 || !valueParams.value || valueParams.valueSize <= 0 ||
        static_cast<size_t>(valueParams.valueSize) > reserved) {
        viewer.Free(valueParams.value);
        viewer.Say("sign: no value");
        return 2;
    }
    const std::string value(static_cast<const char*>(valueParams.value), static_cast<size_t>(valueParams.valueSize));
    viewer.Free(valueParams.value);
    if (options.valueTwice) {
        PvSigValueParams again = valueParams;
        again.value = nullptr;
        again.valueSize = 0;
        const int32_t answer = valueProc(nullptr, &again);
        viewer.Say("second value " + std::to_string(answer) + " size " + std::to_string(again.valueSize) + " " +
                   (again.value ? HexUpper(std::string(static_cast<const char*>(again.value),
                                                       static_cast<size_t>(std::max(again.valueSize, 0))))
                                : std::string("none")));
        viewer.Free(again.value);
    }
    const std::string hex = HexUpper(value);
    bytes.replace(contentsAt + 1, hex.size(), hex);

    if (!orvo::files::WriteFileAtomic(out, bytes)) {
        viewer.Say("sign: cannot write " + out);
        return 2;
    }
    viewer.Say("signed " + out);
    return 0;
}

namespace {

int ValidateOpenedFile(const std::string& path);

}  // namespace

// qpdf reports a file it cannot make sense of (no /Root even after
// reconstructing the cross-reference table, ...) by throwing, at whichever
// access meets the damage: the viewer says so and goes on.
int ValidateFile(const std::string& path) {
    try {
        return ValidateOpenedFile(path);
    } catch (const std::exception& e) {
        Viewer::Instance().Say("validate: cannot read " + path + ": " + e.what());
        return 2;
    }
}

namespace {

int ValidateOpenedFile(const std::string& path) {
    Viewer& viewer = Viewer::Instance();
    std::string error;
    auto document = Document::Open(path, &error);
    if (!document) {
        viewer.Say("validate: cannot open " + path + ": " + error);
        return 2;
    }
    viewer.SetDocument(std::move(document));
    Document& doc = *viewer.Doc();
    std::string raw;
    orvo::files::ReadFile(path, &raw);

    auto validate = SlotProc<PvValidateProc>(kPvSlotValidate);
    auto validityAtom = SlotProc<PvValidityAtomProc>(kPvSlotValidityAtom);
    auto appearanceStream = SlotProc<PvAppearanceStreamProc>(kPvSlotAppearanceStream);
    auto validityText = SlotProc<PvValidityTextProc>(kPvSlotValidityText);
    if (!validate) {
        viewer.Say("validate: no handler");
        return 2;
    }
    QPDFObjectHandle fields = doc.Pdf().getRoot().getKey("/AcroForm").getKey("/Fields");
    int found = 0;
    for (int i = 0; fields.isArray() && i < fields.getArrayNItems(); ++i) {
        QPDFObjectHandle field = fields.getArrayItem(i);
        QPDFObjectHandle signature = field.getKey("/V");
        if (!field.getKey("/FT").isName() || field.getKey("/FT").getName() != "/Sig" || !signature.isDictionary()) {
            continue;
        }
        ++found;
        const std::string name = field.getKey("/T").isString() ? field.getKey("/T").getUTF8Value() : "?";
        QPDFObjectHandle ranges = signature.getKey("/ByteRange");
        long long range[4] = {};
        bool rangesOk = ranges.isArray() && ranges.getArrayNItems() == 4;
        for (int r = 0; rangesOk && r < 4; ++r) {
            rangesOk = ranges.getArrayItem(r).isInteger();
            if (rangesOk) range[r] = ranges.getArrayItem(r).getIntValue();
        }
        const long long size = static_cast<long long>(raw.size());
        rangesOk = rangesOk && range[0] >= 0 && range[1] >= 0 && range[2] >= range[0] + range[1] && range[3] >= 0 &&
                   range[2] + range[3] <= size;
        if (!rangesOk) {
            viewer.Say("signature " + name + " byte range unreadable");
            continue;
        }
        const bool coversAll = range[0] == 0 && range[2] + range[3] == size && range[1] < range[2] &&
                               raw[static_cast<size_t>(range[1])] == '<' &&
                               raw[static_cast<size_t>(range[2] - 1)] == '>';
        viewer.Say("signature " + name + " ranges " + std::to_string(range[1]) + " " + std::to_string(range[2]) + " " +
                   std::to_string(range[3]) + (coversAll ? " whole file" : " partial"));
        const std::string digest = Sha1(raw.substr(static_cast<size_t>(range[0]), static_cast<size_t>(range[1])),
                                        raw.substr(static_cast<size_t>(range[2]), static_cast<size_t>(range[3])));
        std::string value = signature.getKey("/Contents").isString() ? signature.getKey("/Contents").getStringValue()
                                                                      : std::string();
        // The value's own header tells its length; the rest is the reserve.
        if (value.size() >= 4 && static_cast<uint8_t>(value[0]) == 0x04 && static_cast<uint8_t>(value[1]) == 0x82) {
            const size_t declared = 4 + (static_cast<uint8_t>(value[2]) << 8 | static_cast<uint8_t>(value[3]));
            value.resize(std::min(value.size(), declared));
        }
        PvCabinet result = viewer.NewCabinet();
        PvValidateParams params{sizeof(PvValidateParams), kPvSigMethodPkcs1, kPvDigestSha1,
                                reinterpret_cast<const uint8_t*>(digest.data()),
                                reinterpret_cast<const uint8_t*>(value.data()), static_cast<int32_t>(value.size()),
                                0, 0, 0, result};
        const int32_t answer = validate(nullptr, &params);
        std::string described;
        for (const std::string& entry : viewer.DescribeCabinet(result)) described += " " + entry;
        viewer.Say("validate " + std::to_string(answer) + " result" + (described.empty() ? " empty" : described));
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
                           " box " + FixedText(box.left) + " " + FixedText(box.top) + " " + FixedText(box.right) +
                           " " + FixedText(box.bottom));
            }
        }
        if (validityText) {
            for (int type : {8, 9}) {
                PvText text = validityText(0, type, nullptr);
                viewer.Say("text " + std::to_string(type) + " " +
                           (text && viewer.IsLiveText(text) ? Quoted(text->text) : std::string("none")));
                viewer.DestroyText(text);
            }
        }
        viewer.DestroyCabinet(result);
    }
    viewer.Say("signatures " + std::to_string(found));
    return 0;
}

}  // namespace

}  // namespace pdfhost
