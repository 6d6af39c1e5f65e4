// The wx document: forwards to CImbrelDoc and runs its commands.
#pragma once

#include <wx/docview.h>

#include <memory>

#include "scanner/core/imbrel_doc.h"

namespace imbrel {

class ScanSession;

// The Scan command (or, with `initial`, the scan at start-up when the
// document has no pages) with the Page Properties dialog over `owner`.
// True when pages arrived.
bool ScanWithDialog(CImbrelDoc& doc, wxWindow* owner, bool initial);

class ImbrelDocument : public wxDocument, public DocumentViews {
public:
    ImbrelDocument();
    ~ImbrelDocument() override;

    CImbrelDoc& Core() { return core_; }

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& filename) override;
    bool OnSaveDocument(const wxString& filename) override;
    bool OnCloseDocument() override;
    bool OnSaveModified() override;
    bool IsModified() const override { return core_.IsModified(); }
    void Modify(bool modified) override { core_.SetModifiedFlag(modified); }

    // Opens another file into this document (its pages are appended).
    bool AppendFile(const wxString& filename);

    void OnScanPage();
    void OnInitalScan();
    void OnFileSelect();

    // DocumentViews
    void UpdateAllViews(int hint) override;
    void TitleChanged(const std::string& shownTitle) override;
    void ModifiedChanged(bool) override {}

private:
    CImbrelDoc core_;
    wxDECLARE_DYNAMIC_CLASS(ImbrelDocument);
};

}  // namespace imbrel
