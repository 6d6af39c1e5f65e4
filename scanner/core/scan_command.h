// The Scan command and the per-image callback, on the UI thread.
#pragma once

#include <functional>
#include <memory>

#include "scanner/core/imbrel_doc.h"
#include "scanner/core/page_prop_model.h"
#include "scanner/core/scan_session.h"

namespace imbrel {

// Shows the Page Properties dialog on the model; false = Cancel.
using PagePropDialog = std::function<bool(PagePropModel& model)>;

// With logging on no box asks the user; a failing acquisition is then
// tried this many times in all before the command gives up.
constexpr int kAttemptsWithLogging = 3;

class ScanCommand {
public:
    ScanCommand(CImbrelDoc& doc, ScanSession& session) : doc_(doc), session_(session) {}

    // CImbrelDoc::OnScanPage. Returns true when pages may have been added
    // and the document was updated (not cancelled).
    bool OnScanPage(const PagePropDialog& dialog);
    // CImbrelDoc::OnInitalScan: scans when the document has no pages.
    void OnInitalScan(const PagePropDialog& dialog);

private:
    bool AcquireCallBack(PageImage&& image);

    CImbrelDoc& doc_;
    ScanSession& session_;
    CScannedBitmap scanTarget_{100};
    uint64_t insertBeforeId_ = 0;  // 0 = append
};

}  // namespace imbrel
