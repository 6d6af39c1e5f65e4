/*
 * Acts as the host application for a loaded handler. Offer turns a TableSet into byte copies of C
 * function tables whose entries forward to the Viewer singleton, and FindTable hands those copies
 * out by name and version. Each callback, text, cabinet and memory block the viewer makes is kept
 * in a set, so a destroy or free of a pointer it did not make says a fault line instead of
 * releasing anything. Lookups, version queries, registration and modal calls are each said as a
 * line. Offer must run before any lookup, and the document callbacks give empty answers until a
 * document is set.
 */
#include "tools/pdfhost/viewer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/pdfhost/image_xobject.h"

namespace pdfhost {
namespace {

Viewer& V() { return Viewer::Instance(); }

// The C faces of the tables.
PvAtom CoreAtomFromString(const char* text) { return text ? V().Atom(text) : kPvNullAtom; }
const char* CoreAtomGetString(PvAtom atom) { return V().AtomString(atom); }
PvCallback CoreNewCallback(PvExtensionId extension, PvProc proc) { return V().NewCallback(extension, proc); }
void CoreDestroyCallback(PvCallback callback) { V().DestroyCallback(callback); }
const void* CoreFindTable(PvAtom name, uint32_t version) { return V().FindTable(name, version); }

uint32_t SupportTableVersion(const void* table) { return V().TableVersion(table); }
void* SupportMalloc(size_t bytes) { return V().Malloc(bytes); }
void SupportFree(void* block) { V().Free(block); }

PvText ExtraTextFromString(const char* text) { return V().NewText(text ? text : ""); }
// The text functions check IsLiveText first, so a destroyed or foreign text is never read: it
// gives null, empty text or true instead.
PvText ExtraTextDup(PvText text) { return V().IsLiveText(text) ? V().NewText(text->text) : nullptr; }
void ExtraTextDestroy(PvText text) { V().DestroyText(text); }
const char* ExtraTextGetString(PvText text) { return V().IsLiveText(text) ? text->text.c_str() : ""; }
void ExtraTextSetString(PvText text, const char* value) {
    if (V().IsLiveText(text)) text->text = value ? value : "";
}
PvBool ExtraTextIsEmpty(PvText text) { return !V().IsLiveText(text) || text->text.empty(); }
void ExtraCabPutString(PvCabinet cabinet, const char* key, char* value) {
    PvCabinetRec::Entry entry;
    entry.kind = PvCabinetRec::Kind::String;
    // The cabinet takes ownership of the string's memory and later releases it through Free, so
    // the memory must come from the viewer's Malloc or a fault line is said.
    entry.memory = value;
    entry.size = value ? static_cast<int32_t>(std::strlen(value)) : 0;
    V().CabinetPut(cabinet, key ? key : "", entry);
}
void ExtraCabPutBinary(PvCabinet cabinet, const char* key, void* data, int32_t size) {
    PvCabinetRec::Entry entry;
    entry.kind = PvCabinetRec::Kind::Binary;
    entry.memory = data;
    entry.size = size;
    V().CabinetPut(cabinet, key ? key : "", entry);
}
void ExtraCabPutInt(PvCabinet cabinet, const char* key, int32_t value) {
    PvCabinetRec::Entry entry;
    entry.value = value;
    V().CabinetPut(cabinet, key ? key : "", entry);
}
int32_t ExtraCabGetInt(PvCabinet cabinet, const char* key, int32_t defaultValue) {
    if (!cabinet || !key) return defaultValue;
    auto found = cabinet->entries.find(key);
    // An entry of another kind answers the default value, just as a missing entry does.
    if (found == cabinet->entries.end() || found->second.kind != PvCabinetRec::Kind::Integer) return defaultValue;
    return found->second.value;
}

PvCosObj CosDictGet(PvCosObj dict, PvAtom key) {
    Document* doc = V().Doc();
    const char* name = V().AtomString(key);
    // With no document, an unknown atom or a value that is not a dictionary, the answer is the
    // all-ones handle. The atom's text gets a "/" prefix, so atom "Filter" reads key /Filter.
    if (!doc || !name) return {0xFFFFFFFFu, 0xFFFFFFFFu};
    QPDFObjectHandle object = doc->Take(dict);
    if (!object.isDictionary()) return {0xFFFFFFFFu, 0xFFFFFFFFu};
    return doc->Hand(object.getKey(std::string("/") + name));
}
const char* CosStringValue(PvCosObj obj, int32_t* length) {
    Document* doc = V().Doc();
    if (!doc) return nullptr;
    QPDFObjectHandle object = doc->Take(obj);
    if (!object.isString()) return nullptr;
    // Valid until the next call, as the viewer promises.
    static thread_local std::string value;
    value = object.getStringValue();
    if (length) *length = static_cast<int32_t>(value.size());
    return value.c_str();
}

PvCosDoc ModelDocGetCosDoc(PvDoc doc) {
    Document* open = V().Doc();
    // Only the handle of the open document maps to a document; any other handle answers null.
    return open && doc == open->Handle() ? open->CosHandle() : nullptr;
}

PvDocView ViewActiveDocView() {
    // The view is the document pointer itself, and it exists only while a page is active.
    return V().Doc() && V().ActivePage() > 0 ? reinterpret_cast<PvDocView>(V().Doc()) : nullptr;
}
int32_t ViewPageRotation(PvDocView view) {
    if (!view || !V().Doc()) return 0;
    // Reads the rotation of the active page; a null view answers 0.
    return V().Doc()->PageRotation(V().ActivePage());
}
void ViewBeginModal(void*) { V().BeginModal(); }
void ViewEndModal() { V().EndModal(); }

struct AppearanceIter {
    size_t next = 0;
};
PvBool PubSecRegisterHandler(PvExtensionId, void* record) { return V().RegisterHandler(record); }
PvAppearanceIter PubSecAppearancesBegin(void*, PvBool) {
    // Each begin makes a cursor on the heap over the viewer's appearance names; Next steps it
    // until the end, and End deletes it.
    return reinterpret_cast<PvAppearanceIter>(new AppearanceIter());
}
const char* PubSecAppearancesNext(PvAppearanceIter iter) {
    auto* at = reinterpret_cast<AppearanceIter*>(iter);
    if (!at || at->next >= V().Appearances().size()) return nullptr;
    return V().Appearances()[at->next++].c_str();
}
void PubSecAppearancesEnd(PvAppearanceIter iter) { delete reinterpret_cast<AppearanceIter*>(iter); }

PvCosObj DigSigImageXObject(PvCosDoc doc, const void* bytes, int32_t length, const PvFixedRect* bbox,
                            const PvFixedRect* rect) {
    return MakeImageXObject(doc, bytes, length, bbox, rect);
}

template <class Table>
std::vector<unsigned char> Bytes(const Table& table) {
    // Copies the table struct byte for byte; the vector's data pointer is how FindTable and
    // TableVersion recognise the table.
    std::vector<unsigned char> storage(sizeof(Table));
    std::memcpy(storage.data(), &table, sizeof(Table));
    return storage;
}

std::vector<unsigned char> TableFor(const std::string& name) {
    if (name == "Core") {
        return Bytes(PvCoreTable{sizeof(PvCoreTable), &CoreAtomFromString, &CoreAtomGetString, &CoreNewCallback,
                                 &CoreDestroyCallback, &CoreFindTable});
    }
    if (name == "AcroSupport") {
        return Bytes(PvSupportTable{sizeof(PvSupportTable), &SupportTableVersion, &SupportMalloc, &SupportFree});
    }
    if (name == "ASExtra") {
        return Bytes(PvExtraTable{sizeof(PvExtraTable), &ExtraTextFromString, &ExtraTextDup, &ExtraTextDestroy,
                                  &ExtraTextGetString, &ExtraTextSetString, &ExtraTextIsEmpty, &ExtraCabPutString,
                                  &ExtraCabPutBinary, &ExtraCabPutInt, &ExtraCabGetInt});
    }
    if (name == "Cos") return Bytes(PvCosTable{sizeof(PvCosTable), &CosDictGet, &CosStringValue});
    if (name == "PDModel") return Bytes(PvModelTable{sizeof(PvModelTable), &ModelDocGetCosDoc});
    if (name == "AcroView") {
        return Bytes(PvViewTable{sizeof(PvViewTable), &ViewActiveDocView, &ViewPageRotation, &ViewBeginModal,
                                 &ViewEndModal});
    }
    if (name == "PubSecHFT") {
        return Bytes(PvPubSecTable{sizeof(PvPubSecTable), &PubSecRegisterHandler, &PubSecAppearancesBegin,
                                   &PubSecAppearancesNext, &PubSecAppearancesEnd});
    }
    if (name == "DigSigHFT") return Bytes(PvDigSigTable{sizeof(PvDigSigTable), &DigSigImageXObject});
    // A name without a table of its own gets a table that holds only its size.
    return Bytes(PvOpaqueTable{sizeof(PvOpaqueTable)});
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Viewer& Viewer::Instance() {
    // There is one viewer per process, because the C entry points carry no context and reach it
    // through V().
    static Viewer viewer;
    return viewer;
}

Viewer::Viewer() = default;

void Viewer::Say(const std::string& line) { std::cout << line << '\n' << std::flush; }

void Viewer::Offer(TableSet tables) {
    // Replaces every table, so the storage handed out by earlier lookups is dropped.
    offered_ = std::move(tables);
    tables_.clear();
    for (const OfferedTable& offered : offered_.tables) {
        auto table = std::make_unique<HostTable>();
        table->offered = offered;
        table->storage = TableFor(offered.name);
        tables_.push_back(std::move(table));
    }
}

const PvCoreTable* Viewer::Core() const {
    for (const auto& table : tables_) {
        if (table->offered.name == "Core") return reinterpret_cast<const PvCoreTable*>(table->storage.data());
    }
    return nullptr;
}

PvAtom Viewer::Atom(const std::string& text) {
    auto found = atomIndex_.find(text);
    if (found != atomIndex_.end()) return found->second;
    // Atoms are indices into atoms_, and the same text always gets the same atom. The list stops
    // growing before it reaches kPvNullAtom entries, so kPvNullAtom never names a text and
    // AtomString answers null for it.
    if (atoms_.size() >= kPvNullAtom) return kPvNullAtom;
    const auto atom = static_cast<PvAtom>(atoms_.size());
    atoms_.push_back(text);
    atomIndex_.emplace(text, atom);
    return atom;
}

const char* Viewer::AtomString(PvAtom atom) const {
    return atom < atoms_.size() ? atoms_[atom].c_str() : nullptr;
}

PvCallback Viewer::NewCallback(PvExtensionId extension, PvProc proc) {
    auto* callback = new PvCallbackRec{proc, extension};
    callbacks_.insert(callback);
    return callback;
}

void Viewer::DestroyCallback(PvCallback callback) {
    if (!callbacks_.erase(callback)) {
        Say("fault: destroy of an unknown callback");
        return;
    }
    delete callback;
}

PvProc Viewer::ProcOf(PvCallback callback) const {
    return callbacks_.count(callback) ? callback->proc : nullptr;
}

const void* Viewer::FindTable(PvAtom name, uint32_t version) {
    const char* text = AtomString(name);
    const std::string tableName = text ? text : "?";
    for (const auto& table : tables_) {
        if (table->offered.name != tableName) continue;
        // The first table with that name decides. It is found when the asked version is at most
        // the offered one: with 0x00060000 offered, asking for 0x00050000 finds it and asking for
        // 0x00070000 does not.
        const bool found = version <= table->offered.version;
        Say("lookup " + tableName + " " + FormatVersion(version) + (found ? " found" : " missing"));
        return found ? table->storage.data() : nullptr;
    }
    Say("lookup " + tableName + " " + FormatVersion(version) + " missing");
    return nullptr;
}

uint32_t Viewer::TableVersion(const void* table) {
    for (const auto& offered : tables_) {
        if (offered->storage.data() != table) continue;
        // Tables are recognised by the address FindTable handed out; a noquery table answers
        // kPvVersionUnknown instead of its version.
        const uint32_t answer = offered->offered.queryAnswers ? offered->offered.version : kPvVersionUnknown;
        Say("query " + offered->offered.name + " " + FormatVersion(answer));
        return answer;
    }
    Say("query unknown table");
    return kPvVersionUnknown;
}

void* Viewer::Malloc(size_t bytes) {
    // A viewer short of memory, for tests.
    static const char* limit = std::getenv("PDFHOST_MALLOC_LIMIT");
    if (limit && *limit && bytes > std::strtoull(limit, nullptr, 10)) return nullptr;
    // A request for zero bytes still allocates one, so every block has its own address to track;
    // the recorded size stays the requested 0.
    void* block = std::malloc(bytes ? bytes : 1);
    if (block) blocks_.emplace(block, bytes);
    return block;
}

void Viewer::Free(void* block) {
    if (!block) return;
    if (!blocks_.erase(block)) {
        Say("fault: free of an unknown block");
        return;
    }
    std::free(block);
}

size_t Viewer::BlockSize(void* block) const {
    auto found = blocks_.find(block);
    return found == blocks_.end() ? 0 : found->second;
}

PvText Viewer::NewText(const std::string& text) {
    auto* object = new PvTextRec{text};
    texts_.insert(object);
    return object;
}

void Viewer::DestroyText(PvText text) {
    if (!text) return;
    if (!texts_.erase(text)) {
        Say("fault: destroy of an unknown text");
        return;
    }
    delete text;
}

PvCabinet Viewer::NewCabinet() {
    auto* cabinet = new PvCabinetRec();
    cabinets_.insert(cabinet);
    return cabinet;
}

void Viewer::DestroyCabinet(PvCabinet cabinet) {
    // An unknown cabinet is ignored without a fault line. Each entry's memory goes through Free,
    // so memory that did not come from Malloc says a fault.
    if (!cabinets_.erase(cabinet)) return;
    for (auto& [key, entry] : cabinet->entries) Free(entry.memory);
    delete cabinet;
}

void Viewer::CabinetPut(PvCabinet cabinet, const std::string& key, PvCabinetRec::Entry entry) {
    // A put into an unknown cabinet still frees the entry's memory, so ownership passes on every
    // call.
    if (!cabinets_.count(cabinet)) {
        Say("fault: put into an unknown cabinet");
        Free(entry.memory);
        return;
    }
    auto found = cabinet->entries.find(key);
    if (found != cabinet->entries.end()) {
        // A repeated key frees the old entry's memory before the new entry replaces it.
        Free(found->second.memory);
        found->second = entry;
    } else {
        cabinet->entries.emplace(key, entry);
    }
}

std::vector<std::string> Viewer::DescribeCabinet(PvCabinet cabinet) const {
    std::vector<std::string> lines;
    if (!cabinet) return lines;
    for (const auto& [key, entry] : cabinet->entries) {
        switch (entry.kind) {
            case PvCabinetRec::Kind::String:
                lines.push_back(key + "=" + Quoted(entry.memory ? static_cast<const char*>(entry.memory) : ""));
                break;
            case PvCabinetRec::Kind::Binary:
                lines.push_back(key + "=binary " + std::to_string(entry.size));
                break;
            case PvCabinetRec::Kind::Integer:
                lines.push_back(key + "=" + std::to_string(entry.value));
                break;
        }
    }
    return lines;
}

PvBool Viewer::RegisterHandler(void* record) {
    const OfferedTable* pubSec = offered_.Find("PubSecHFT");
    auto* handler = static_cast<PvHandlerRecord*>(record);
    // The record's first slot holds its size, which is said in the log; a null record reports size
    // 0.
    const uintptr_t size = handler ? handler->slot[0] : 0;
    // Registration is refused only when PubSecHFT has the refuse flag; otherwise the record
    // replaces any earlier one.
    if (pubSec && pubSec->refuse) {
        Say("register handler size " + std::to_string(size) + " refused");
        return 0;
    }
    record_ = handler;
    Say("register handler size " + std::to_string(size));
    return 1;
}

void Viewer::BeginModal() {
    Say("modal begin");
}

void Viewer::EndModal() {
    Say("modal end");
}

}  // namespace pdfhost
