/*
 * Judges the bytes appended after a signed PDF revision, one update at a time, and names every
 * change that does more than add a signature. ReadLaterRevisions locates each revision end in the
 * tail by its "startxref N %%EOF" line and reads the signed revision and each later one whole. It
 * then hands each pair of consecutive revisions to a Comparison. Comparison first learns the roles
 * of the earlier revision's objects: the catalog, form, field list, pages, annotation lists,
 * fields, unsigned signature fields, and numbers that are referred to but not held. It then passes
 * only the edits a signature needs: lists that grow by new signature fields or widgets, and an
 * unsigned field given its value and appearance.
 */
#include "tools/pdfhost/later_revisions.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "tools/pdfhost/file_source.h"
#include "tools/pdfhost/form_fields.h"

namespace pdfhost {
namespace {

// The characters PDF treats as white space, including NUL and form feed.
bool IsBlank(char ch) { return ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t' || ch == '\f' || ch == '\0'; }

// `from` is clamped to the size, so an offset at or past the end, or an empty string, counts as
// all blank.
bool OnlyBlanks(const std::string& bytes, size_t from) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(from, bytes.size())), bytes.end(),
                       IsBlank);
}

// Where revisions end in `tail`, which begins at `from` in the file: after
// each "startxref N %%EOF" and the end of its line.
std::vector<int64_t> RevisionEnds(const std::string& tail, int64_t from) {
    // Each "%%EOF" is checked by walking backwards: blanks, then the offset's digits, then at
    // least one blank, then "startxref" directly before. For example, in
    // "startxref\n1234\n%%EOF\r\n" the end recorded lies just past the "\r\n".
    std::vector<int64_t> ends;
    // The search resumes past the marker just checked, so each "%%EOF" is considered once.
    for (size_t at = tail.find("%%EOF"); at != std::string::npos; at = tail.find("%%EOF", at + 5)) {
        size_t i = at;
        while (i > 0 && IsBlank(tail[i - 1])) --i;
        const size_t digitsEnd = i;
        while (i > 0 && std::isdigit(static_cast<unsigned char>(tail[i - 1]))) --i;
        // The check needs at least one digit, and a blank before the digits. Digits that reach the
        // start of `tail` leave no room for "startxref".
        if (i == digitsEnd || i == 0 || !IsBlank(tail[i - 1])) continue;
        while (i > 0 && IsBlank(tail[i - 1])) --i;
        // Fewer than nine bytes left cannot hold "startxref".
        if (i < 9 || tail.compare(i - 9, 9, "startxref") != 0) continue;
        size_t end = at + 5;
        // Only one line end (CR, LF or CRLF) joins the revision. Any further blank lines stay in
        // the tail, where OnlyBlanks accepts them.
        if (end < tail.size() && tail[end] == '\r') ++end;
        if (end < tail.size() && tail[end] == '\n') ++end;
        ends.push_back(from + static_cast<int64_t>(end));
    }
    return ends;
}

// A missing key reads as null, which is no name, so it compares false.
bool IsName(QPDFObjectHandle object, const char* name) { return object.isName() && object.getName() == name; }

// One revision against the one before it.
class Comparison {
public:
    // Free entries (type 0) are left out, so an object only counts as held when it has an offset
    // or an object stream slot. The tables must be filled before LearnRoles, because FindDangling
    // reads `beforeTable_`.
    Comparison(QPDF& before, QPDF& after) : before_(before), after_(after) {
        for (const auto& [objGen, entry] : before.getXRefTable()) {
            if (entry.getType() != 0) beforeTable_[objGen] = entry;
        }
        for (const auto& [objGen, entry] : after.getXRefTable()) {
            if (entry.getType() != 0) afterTable_[objGen] = entry;
        }
        LearnRoles();
    }

    // The trailer keys are compared as text, so a reference to the same number passes here. That
    // object's content is judged in the loop over entries below.
    std::vector<std::string> Changes() {
        std::vector<std::string> changes;
        QPDFObjectHandle trailerBefore = before_.getTrailer();
        QPDFObjectHandle trailerAfter = after_.getTrailer();
        for (const char* key : {"/Root", "/Info", "/Encrypt"}) {
            if (trailerBefore.getKey(key).unparse() != trailerAfter.getKey(key).unparse()) {
                changes.push_back(std::string("the trailer's ") + key);
            }
        }
        // A number with an in-use entry in the earlier revision but none in the later one.
        for (const auto& [objGen, entry] : beforeTable_) {
            if (!afterTable_.count(objGen)) changes.push_back(Name(objGen) + " removed");
        }
        for (const auto& [objGen, entry] : afterTable_) {
            if (!beforeTable_.count(objGen)) {
                // A new object is only reached through changed ones, which
                // are judged below, unless the signed revision already
                // referred to the number it now takes.
                if (dangling_.count(objGen)) {
                    changes.push_back(Name(objGen) + ", which the earlier revision refers to, added");
                }
                continue;
            }
            // The two revisions read the same file, the earlier one up to a shorter end. The same
            // entry therefore means the same bytes, and the object needs no parsing.
            if (SameEntry(objGen)) continue;
            QPDFObjectHandle was = before_.getObjectByObjGen(objGen);
            QPDFObjectHandle is = after_.getObjectByObjGen(objGen);
            // An object rewritten at a new place but with unchanged text passes.
            if (Same(was, is)) continue;
            const std::vector<std::string> keys = Disallowed(objGen, was, is);
            if (keys.empty()) continue;
            std::string said = Name(objGen) + ":";
            for (const std::string& key : keys) said += " " + key;
            changes.push_back(said);
        }
        // A list takes in a new signature field whole, but its kids may be
        // fields of their own: each field this revision adds must hold a
        // signature itself.
        for (FormField& field : FormFields(after_)) {
            // Fields the earlier revision had are skipped, and so are new signature fields that
            // hold a dictionary /V. A new unsigned signature field, or a new field of any other
            // type, is reported.
            if (!IsNewField(field) || (field.type == "/Sig" && field.field.getKey("/V").isDictionary())) continue;
            std::string said = "field " + (field.named ? field.name : std::string("without a name"));
            if (field.field.isIndirect()) said += " (object " + std::to_string(field.field.getObjGen().getObj()) + ")";
            changes.push_back(said + " added, which holds no signature");
        }
        return changes;
    }

private:
    // What each object of the earlier revision is, for the rules and the names.
    void LearnRoles() {
        // form_ and fieldList_ are set only when those objects are indirect. A direct form is
        // judged as part of the catalog through its /AcroForm key.
        QPDFObjectHandle root = before_.getRoot();
        catalog_ = root.getObjGen();
        names_[catalog_] = "catalog";
        QPDFObjectHandle form = root.getKey("/AcroForm");
        if (form.isIndirect()) {
            form_ = form.getObjGen();
            names_[form_] = "form";
        }
        if (QPDFObjectHandle fields = form.getKey("/Fields"); fields.isIndirect()) {
            fieldList_ = fields.getObjGen();
            names_[fieldList_] = "form's field list";
        }
        // Pages are numbered from 1 in page-tree order. /Contents may be one stream or an array:
        // each item is named, and so is the array when it is an object of its own.
        const auto pages = QPDFPageDocumentHelper(before_).getAllPages();
        for (size_t i = 0; i < pages.size(); ++i) {
            QPDFObjectHandle page = pages[i].getObjectHandle();
            const std::string number = std::to_string(i + 1);
            pages_.insert(page.getObjGen());
            names_[page.getObjGen()] = "page " + number;
            QPDFObjectHandle contents = page.getKey("/Contents");
            for (int j = 0; contents.isArray() && j < contents.getArrayNItems(); ++j) {
                Learn(contents.getArrayItem(j), "contents of page " + number);
            }
            Learn(contents, "contents of page " + number);
            // Only an indirect /Annots gets an entry of its own. A direct one is judged as a key
            // of its page, through ListKept.
            if (QPDFObjectHandle annots = page.getKey("/Annots"); annots.isIndirect()) {
                annotLists_.insert(annots.getObjGen());
                names_[annots.getObjGen()] = "annotations of page " + number;
            }
        }
        // Fields that are objects are remembered by number. Direct fields are remembered by name,
        // which IsNewField uses to match them.
        for (FormField& field : FormFields(before_)) {
            const std::string name = "field " + (field.named ? field.name : std::string("without a name"));
            Learn(field.field, name);
            if (field.field.isIndirect()) {
                earlierFields_.insert(field.field.getObjGen());
            } else {
                earlierDirectFields_.insert(field.name);
            }
            // A field merged with its widget is one object and gets one name.
            if (field.widget.getObjGen() != field.field.getObjGen()) Learn(field.widget, "widget of " + name);
            // Only signature fields without a dictionary /V (not yet signed) are recorded as
            // fillable. Their widget is recorded separately when it is a distinct object.
            if (field.type != "/Sig" || field.field.getKey("/V").isDictionary()) continue;
            if (field.field.isIndirect()) emptySignatureFields_.insert(field.field.getObjGen());
            if (field.widget.isIndirect() && field.widget.getObjGen() != field.field.getObjGen()) {
                emptySignatureWidgets_.insert(field.widget.getObjGen());
            }
        }
        FindDangling();
    }

    // emplace keeps the first name given. Pages, the catalog, the form and the lists are assigned
    // before any Learn call, so those names win over content and field names.
    void Learn(QPDFObjectHandle object, const std::string& name) {
        if (object.isIndirect()) names_.emplace(object.getObjGen(), name);
    }

    // Numbers the earlier revision refers to but does not hold.
    void FindDangling() {
        // Walks each object's direct contents depth first, using a stream's dictionary and never
        // its data. References are recorded, not followed, so the walk stays inside one object and
        // cannot loop.
        std::vector<QPDFObjectHandle> pending;
        for (QPDFObjectHandle object : before_.getAllObjects()) {
            pending.push_back(object.isStream() ? object.getDict() : object);
            while (!pending.empty()) {
                QPDFObjectHandle item = pending.back();
                pending.pop_back();
                if (item.isArray()) {
                    for (int i = 0; i < item.getArrayNItems(); ++i) Visit(item.getArrayItem(i), &pending);
                } else if (item.isDictionary()) {
                    for (const std::string& key : item.getKeys()) Visit(item.getKey(key), &pending);
                }
            }
        }
    }

    void Visit(QPDFObjectHandle item, std::vector<QPDFObjectHandle>* pending) {
        if (item.isIndirect()) {
            // A reference to a number with no in-use entry in the earlier revision; a later update
            // that fills that number changes what the signed revision points to.
            if (!beforeTable_.count(item.getObjGen())) dangling_.insert(item.getObjGen());
        } else if (item.isArray() || item.isDictionary()) {
            pending->push_back(item);
        }
    }

    // Gives, for example, "page 2 (object 14)", or "object 14" for an object with no role. The
    // generation is not shown.
    std::string Name(QPDFObjGen objGen) const {
        const std::string number = "object " + std::to_string(objGen.getObj());
        const auto name = names_.find(objGen);
        return name == names_.end() ? number : name->second + " (" + number + ")";
    }

    // The same bytes in both: the entry points to the same place, and an
    // object stream holding it is the same stream.
    bool SameEntry(QPDFObjGen objGen) const {
        const QPDFXRefEntry& was = beforeTable_.at(objGen);
        const QPDFXRefEntry& is = afterTable_.at(objGen);
        if (was.getType() != is.getType()) return false;
        // Any type other than 1 is treated here as a slot in an object stream.
        if (was.getType() == 1) return was.getOffset() == is.getOffset();
        if (was.getObjStreamNumber() != is.getObjStreamNumber() || was.getObjStreamIndex() != is.getObjStreamIndex()) {
            return false;
        }
        const QPDFObjGen stream(was.getObjStreamNumber(), 0);
        // The slot only means the same bytes if the object stream holding it is itself unchanged,
        // which is checked through its own entry.
        return beforeTable_.count(stream) && afterTable_.count(stream) && SameEntry(stream);
    }

    // Compares the raw, still-encoded bytes. A read failure counts as a difference, so it is
    // reported instead of thrown.
    static bool SameData(QPDFObjectHandle was, QPDFObjectHandle is) {
        try {
            const std::shared_ptr<Buffer> a = was.getRawStreamData();
            const std::shared_ptr<Buffer> b = is.getRawStreamData();
            return a->getSize() == b->getSize() && std::equal(a->getBuffer(), a->getBuffer() + a->getSize(), b->getBuffer());
        } catch (const std::exception&) {
            return false;
        }
    }

    static bool Same(QPDFObjectHandle was, QPDFObjectHandle is) {
        if (was.isStream() != is.isStream()) return false;
        if (!was.isStream()) return was.unparseResolved() == is.unparseResolved();
        // /Length is never compared for streams (see ChangedKeys), so a stream with the same data
        // and only a new /Length counts as the same.
        return ChangedKeys(was, is, {}).empty();
    }

    // Keys whose values differ, `allowed` left out; "its data" for a
    // stream's bytes, "its value" for what is no dictionary.
    static std::vector<std::string> ChangedKeys(QPDFObjectHandle was, QPDFObjectHandle is,
                                                const std::set<std::string>& allowed) {
        std::vector<std::string> keys;
        const bool streams = was.isStream() && is.isStream();
        QPDFObjectHandle a = streams ? was.getDict() : was;
        QPDFObjectHandle b = streams ? is.getDict() : is;
        // A stream against a non-stream, or anything that is no dictionary, yields the single
        // entry "its value".
        if (!a.isDictionary() || !b.isDictionary() || was.isStream() != is.isStream()) {
            if (a.unparseResolved() != b.unparseResolved()) keys.push_back("its value");
            return keys;
        }
        std::set<std::string> all = a.getKeys();
        for (const std::string& key : b.getKeys()) all.insert(key);
        for (const std::string& key : all) {
            if (allowed.count(key) || (streams && key == "/Length")) continue;
            if (a.getKey(key).unparse() != b.getKey(key).unparse()) keys.push_back(key);
        }
        if (streams && !SameData(was, is)) keys.push_back("its data");
        return keys;
    }

    bool IsNew(QPDFObjectHandle object) const {
        // A direct object is never new.
        return object.isIndirect() && !beforeTable_.count(object.getObjGen());
    }

    // A terminal field the earlier revision did not have.
    bool IsNewField(const FormField& field) const {
        return field.field.isIndirect() ? !earlierFields_.count(field.field.getObjGen())
                                        : !earlierDirectFields_.count(field.name);
    }

    // A field this revision adds that holds a signature.
    bool IsNewSignatureField(QPDFObjectHandle item) const {
        // Requires a dictionary /V, so only a signed field passes.
        return IsNew(item) && item.isDictionary() && IsName(item.getKey("/FT"), "/Sig") &&
               item.getKey("/V").isDictionary();
    }

    // A widget this revision adds that shows a signature field.
    bool IsNewSignatureWidget(QPDFObjectHandle item) const {
        if (!IsNew(item) || !item.isDictionary() || !IsName(item.getKey("/Subtype"), "/Widget")) return false;
        // A widget that is also a field has its own type; only one without
        // takes its parent's.
        return IsName(item.hasKey("/FT") ? item.getKey("/FT") : item.getKey("/Parent").getKey("/FT"), "/Sig");
    }

    enum class ListKind { kFields, kAnnotations };

    // The earlier list's items, in order, with new signature fields (or
    // their widgets) among them: nothing taken away, nothing else added.
    bool OnlyGrows(QPDFObjectHandle was, QPDFObjectHandle is, ListKind kind) const {
        if (!is.isArray()) return false;
        const int count = was.isArray() ? was.getArrayNItems() : 0;
        int next = 0;
        for (int i = 0; i < is.getArrayNItems(); ++i) {
            QPDFObjectHandle item = is.getArrayItem(i);
            if (next < count && item.unparse() == was.getArrayItem(next).unparse()) {
                ++next;
                continue;
            }
            if (kind == ListKind::kFields ? IsNewSignatureField(item) : IsNewSignatureWidget(item)) continue;
            return false;
        }
        return next == count;
    }

    // A list held under `key` of both: kept as it is (its own object judged
    // on its own), or a grown copy of it.
    bool ListKept(QPDFObjectHandle was, QPDFObjectHandle is, const char* key, ListKind kind) const {
        QPDFObjectHandle a = was.isDictionary() ? was.getKey(key) : QPDFObjectHandle::newNull();
        QPDFObjectHandle b = is.getKey(key);
        // A list that is the same reference in both passes here, and that list object is judged at
        // its own entry.
        if (a.unparse() == b.unparse()) return true;
        // A changed list must be direct, or an object the update adds; reusing an existing object
        // as the list fails.
        return (!b.isIndirect() || IsNew(b)) && OnlyGrows(a, b, kind);
    }

    // A form's changes that are no later signature: only its field list
    // and its flags may change.
    std::vector<std::string> FormChanges(QPDFObjectHandle was, QPDFObjectHandle is) const {
        // A form the update creates is compared against an empty dictionary, so it may hold only
        // /Fields and /SigFlags.
        QPDFObjectHandle before = was.isDictionary() ? was : QPDFObjectHandle::newDictionary();
        std::vector<std::string> keys = ChangedKeys(before, is, {"/Fields", "/SigFlags"});
        if (!ListKept(before, is, "/Fields", ListKind::kFields)) keys.push_back("/Fields");
        return keys;
    }

    std::vector<std::string> Disallowed(QPDFObjGen objGen, QPDFObjectHandle was, QPDFObjectHandle is) const {
        if (was.isStream() || is.isStream() || !was.isDictionary() || !is.isDictionary()) {
            // The indirect field list and annotation lists may only grow. Any other change to a
            // non-dictionary, or to a stream, is reported in full.
            if ((objGen == fieldList_ || annotLists_.count(objGen)) && was.isArray()) {
                const ListKind kind = objGen == fieldList_ ? ListKind::kFields : ListKind::kAnnotations;
                if (OnlyGrows(was, is, kind)) return {};
            }
            return ChangedKeys(was, is, {});
        }
        if (objGen == catalog_) {
            std::vector<std::string> keys = ChangedKeys(was, is, {"/AcroForm"});
            QPDFObjectHandle a = was.getKey("/AcroForm");
            QPDFObjectHandle b = is.getKey("/AcroForm");
            // A changed /AcroForm passes only when it is a dictionary that is direct or new, and
            // FormChanges finds nothing. An unchanged reference to the form leaves it to be judged
            // at form_.
            if (a.unparse() != b.unparse() &&
                !(b.isDictionary() && (!b.isIndirect() || IsNew(b)) && FormChanges(a, b).empty())) {
                keys.push_back("/AcroForm");
            }
            return keys;
        }
        if (objGen == form_) return FormChanges(was, is);
        if (pages_.count(objGen)) {
            std::vector<std::string> keys = ChangedKeys(was, is, {"/Annots"});
            if (!ListKept(was, is, "/Annots", ListKind::kAnnotations)) keys.push_back("/Annots");
            return keys;
        }
        // An unsigned signature field may gain /V and /AP, but its /V must end as a dictionary.
        if (emptySignatureFields_.count(objGen)) {
            std::vector<std::string> keys = ChangedKeys(was, is, {"/V", "/AP"});
            if (!is.getKey("/V").isDictionary()) keys.push_back("/V");
            return keys;
        }
        if (emptySignatureWidgets_.count(objGen)) return ChangedKeys(was, is, {"/AP"});
        // Objects with no role may not change at all.
        return ChangedKeys(was, is, {});
    }

    QPDF& before_;
    QPDF& after_;
    std::map<QPDFObjGen, QPDFXRefEntry> beforeTable_;
    std::map<QPDFObjGen, QPDFXRefEntry> afterTable_;
    QPDFObjGen catalog_;
    QPDFObjGen form_;
    QPDFObjGen fieldList_;
    std::set<QPDFObjGen> pages_;
    std::set<QPDFObjGen> annotLists_;
    std::set<QPDFObjGen> earlierFields_;            // its terminal fields
    std::set<std::string> earlierDirectFields_;     // the names of those that are no object of their own
    std::set<QPDFObjGen> emptySignatureFields_;
    std::set<QPDFObjGen> emptySignatureWidgets_;
    // Numbers the earlier revision refers to without holding them.
    std::set<QPDFObjGen> dangling_;
    std::map<QPDFObjGen, std::string> names_;
};

}  // namespace

bool EndsRevision(int fd, int64_t end) {
    // Reads at most 64 bytes before `end`. Only trailing CR and LF are stripped, so a space after
    // "%%EOF" fails the check.
    const int64_t from = std::max<int64_t>(0, end - 64);
    std::string last = BytesAt(fd, from, end - from);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    return last.size() >= 5 && last.compare(last.size() - 5, 5, "%%EOF") == 0;
}

LaterRevisions ReadLaterRevisions(int fd, int64_t fileSize, int64_t signedEnd) {
    LaterRevisions later;
    // Nothing after the signed bytes: no later revision and no change.
    if (signedEnd >= fileSize) return later;
    const std::string tail = BytesAt(fd, signedEnd, fileSize - signedEnd);
    // A tail of blanks only is no revision.
    if (OnlyBlanks(tail, 0)) return later;
    // A signature that does not end at a revision end is the only change reported; nothing after
    // it is compared.
    if (!EndsRevision(fd, signedEnd)) {
        later.changes.push_back("the bytes it signs end inside a revision, " + std::to_string(tail.size()) +
                                " bytes before the file's end");
        return later;
    }
    const std::vector<int64_t> ends = RevisionEnds(tail, signedEnd);
    later.count = static_cast<int>(ends.size());
    const int64_t lastEnd = ends.empty() ? signedEnd : ends.back();
    // Bytes past the last complete revision that are not blank are reported, for example fileSize
    // 5000 and lastEnd 4800 gives "200 bytes after the last update that are no update". The
    // complete revisions are still compared.
    if (!OnlyBlanks(tail, static_cast<size_t>(lastEnd - signedEnd))) {
        later.changes.push_back(std::to_string(fileSize - lastEnd) + " bytes after " +
                                (ends.empty() ? std::string("it") : std::string("the last update")) +
                                " that are no update");
    }
    std::string why;
    // The signed revision is read only when there is an update to compare it with.
    std::unique_ptr<QPDF> previous = ends.empty() ? nullptr : ReadWhole(fd, signedEnd, "the revision ending at byte " + std::to_string(signedEnd), &why);
    if (!ends.empty() && !previous) {
        later.changes.push_back("the revision it signs cannot be read without repair: " + why);
        return later;
    }
    std::set<std::string> said;
    // Each update is compared with the revision just before it, so the first is judged against the
    // signed bytes and every later one against the update before it.
    for (int64_t end : ends) {
        std::unique_ptr<QPDF> next = ReadWhole(fd, end, "the revision ending at byte " + std::to_string(end), &why);
        if (!next) {
            later.changes.push_back("the update ending at byte " + std::to_string(end) +
                                    " cannot be read without repair: " + why);
            // Updates after one that cannot be read are not compared.
            break;
        }
        std::vector<std::string> changes;
        try {
            changes = Comparison(*previous, *next).Changes();
        } catch (const std::exception& e) {
            // An exception from the comparison becomes a change, so one bad update still gets
            // reported.
            changes = {"the update ending at byte " + std::to_string(end) + " cannot be compared: " + e.what()};
        }
        for (std::string& change : changes) {
            // A description already given by an earlier update is not repeated.
            if (said.insert(change).second) later.changes.push_back(std::move(change));
        }
        previous = std::move(next);
    }
    return later;
}

}  // namespace pdfhost
