// The stand-in viewer's services: atoms, callbacks, memory, texts,
// cabinets, the offered tables, the security layer's handler list and
// appearances, the active view and modal state. It counts what is alive so
// a run can show that a plug-in gave back everything it took.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/pdfviewer/handler_record.h"
#include "platform/pdfviewer/plugin_entry.h"
#include "tools/pdfhost/pdf_document.h"
#include "tools/pdfhost/table_set.h"

struct PvCallbackRec {
    PvProc proc;
    PvExtensionId extension;
};

struct PvTextRec {
    std::string text;
};

struct PvCabinetRec {
    enum class Kind { String, Binary, Integer };
    struct Entry {
        Kind kind = Kind::Integer;
        void* memory = nullptr;  // viewer memory the cabinet owns
        int32_t size = 0;
        int32_t value = 0;
    };
    std::map<std::string, Entry> entries;
};

namespace pdfhost {

class Viewer {
public:
    static Viewer& Instance();

    // Every line the viewer says goes to standard output.
    void Say(const std::string& line);

    void Offer(TableSet tables);
    const PvCoreTable* Core() const;
    PvExtensionId Extension() const { return reinterpret_cast<PvExtensionId>(const_cast<int*>(&extensionTag_)); }

    PvAtom Atom(const std::string& text);
    const char* AtomString(PvAtom atom) const;

    PvCallback NewCallback(PvExtensionId extension, PvProc proc);
    void DestroyCallback(PvCallback callback);
    // The function behind a live callback; null for anything else.
    PvProc ProcOf(PvCallback callback) const;
    // Same, but also tells when the value is no callback of ours.
    PvProc ProcOfSlot(uintptr_t value) const { return ProcOf(reinterpret_cast<PvCallback>(value)); }

    const void* FindTable(PvAtom name, uint32_t version);
    uint32_t TableVersion(const void* table);

    void* Malloc(size_t bytes);
    void Free(void* block);
    size_t BlockSize(void* block) const;

    PvText NewText(const std::string& text);
    void DestroyText(PvText text);
    bool IsLiveText(PvText text) const { return texts_.count(text) != 0; }

    PvCabinet NewCabinet();
    void DestroyCabinet(PvCabinet cabinet);
    void CabinetPut(PvCabinet cabinet, const std::string& key, PvCabinetRec::Entry entry);
    // "key=value" lines: strings quoted, binary as its size and SHA-less hex head, integers.
    std::vector<std::string> DescribeCabinet(PvCabinet cabinet) const;

    size_t LiveCallbacks() const { return callbacks_.size(); }
    size_t LiveBlocks() const { return blocks_.size(); }
    size_t LiveTexts() const { return texts_.size(); }
    size_t LiveCabinets() const { return cabinets_.size(); }

    // The security layer.
    PvBool RegisterHandler(void* record);
    PvHandlerRecord* Record() const { return record_; }
    void ForgetRecord() { record_ = nullptr; }
    std::vector<std::string>& Appearances() { return appearances_; }

    // The document and the active view.
    Document* Doc() { return document_.get(); }
    void SetDocument(std::unique_ptr<Document> document) { document_ = std::move(document); }
    // 1-based page of the active view, 0 when none.
    int ActivePage() const { return activePage_; }
    void SetActivePage(int page) { activePage_ = page; }
    void BeginModal();
    void EndModal();

private:
    Viewer();

    struct HostTable {
        OfferedTable offered;
        std::vector<unsigned char> storage;
    };

    int extensionTag_ = 0;
    TableSet offered_;
    std::vector<std::unique_ptr<HostTable>> tables_;
    std::vector<std::string> atoms_;
    std::map<std::string, PvAtom> atomIndex_;
    std::set<PvCallback> callbacks_;
    std::map<void*, size_t> blocks_;
    std::set<PvText> texts_;
    std::set<PvCabinet> cabinets_;
    PvHandlerRecord* record_ = nullptr;
    std::vector<std::string> appearances_;
    std::unique_ptr<Document> document_;
    int activePage_ = 0;
};

}  // namespace pdfhost
