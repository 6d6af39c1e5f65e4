/*
 * Runs the Scan command on the document. OnScanPage checks for a scanner, lets the dialog edit a
 * model seeded from the document, and copies the choices into scanTarget_ (the settings each new
 * page copies) and into ScanProperties for the session. It then retries the acquisition until it
 * succeeds, the user cancels, or logging's attempt limit is reached. AcquireCallBack runs once per
 * delivered image, reading scanTarget_ and insertBeforeId_ as OnScanPage left them, and inserts
 * each new page into the document.
 */
#include "scanner/core/scan_command.h"

#include "platform/winapi/msgbox.h"
#include "scanner/core/imbrel_app.h"

namespace imbrel {

bool ScanCommand::OnScanPage(const PagePropDialog& dialog) {
    WriteTrace("CImbrelDoc::OnScanPage");
    const bool logging = TheApp().Logging();
    // With logging on, no message box appears and the failure is only traced.
    if (!session_.IsAvailable()) {
        WriteTrace("CImbrelDoc::OnScanPage - No scanner detected");
        if (!logging) orvo::msgbox::Show("Imbrel", "No scanner detected");
        return false;
    }

    PagePropModel model(static_cast<int>(doc_.pages.size()), doc_.source, doc_.duplexType);
    // An empty dialog function or Cancel returns before anything in the document changes.
    if (!dialog || !dialog(model)) return false;

    doc_.source = model.source;
    // pageNumber is 1-based. A null page means appending; otherwise the id rather than the index
    // is kept, and the callback looks it up for each image. With pages A and B and page 2 chosen,
    // images X and Y give A, X, Y, B.
    CScannedBitmap* before = doc_.Page(model.pageNumber - 1);
    insertBeforeId_ = before ? before->Id() : 0;
    scanTarget_.sizeIndex = model.pageSize;
    scanTarget_.colour = model.colour;
    scanTarget_.scannedResolution = model.resolution;
    scanTarget_.displayScale = 100;
    scanTarget_.sharpness = doc_.defaultSharpness;
    scanTarget_.brightness = doc_.defaultBrightness;
    scanTarget_.contrast = doc_.defaultContrast;
    scanTarget_.FreeImage();

    WriteTrace("CImbrelDoc::OnScanPage - Setting twain properties");
    ScanProperties properties;
    properties.source = model.source.substr(0, 35);
    // Values outside 0..2 scan as black and white.
    properties.pixelType = model.colour >= 0 && model.colour <= 2 ? model.colour : 0;
    properties.resolution = model.resolution;
    FrameOfSize(model.pageSize, &properties.frameWidth, &properties.frameHeight);
    properties.feeder = model.feeder;
    properties.duplex = model.duplex;
    if (model.duplex) {
        // One-pass takes precedence over two-pass; with neither set, the document's last duplex
        // type is kept, and the choice is remembered in the document.
        properties.duplexType = model.onePass ? 1 : model.twoPass ? 2 : doc_.duplexType;
        doc_.duplexType = properties.duplexType;
    }

    auto callback = [this](PageImage&& image) { return AcquireCallBack(std::move(image)); };
    auto answer = orvo::msgbox::Answer::Retry;
    int attempts = 0;
    // Each attempt first closes any earlier session. An exception counts as a failure, while a
    // scan the user stopped counts as success. With logging on, the answer stays Retry until the
    // third failed attempt sets Cancel.
    while (answer == orvo::msgbox::Answer::Retry) {
        ++attempts;
        bool succeeded = false;
        try {
            session_.CloseSession();
            if (session_.SetProperties(properties)) {
                int result = session_.Acquire(model.driverUi, callback);
                WriteTraceF("CImbrelDoc::OnScanPage - bRet after Acquire: %d", result);
                WriteTraceF("CImbrelDoc::OnScanPage - SUCCESS: %d", 1);
                succeeded = result == kAcquireSuccess || result == kAcquireCancelled;
            }
        } catch (...) {
            succeeded = false;
        }
        if (succeeded) break;
        WriteTrace("CImbrelDoc::OnScanPage - An error occured while trying to communicate with the scanner");
        if (!logging)
            answer = orvo::msgbox::Show(
                "Imbrel", "An error occurred while trying to communicate with your scanner.\n\nIs it connected and turned on?",
                orvo::msgbox::Buttons::RetryCancel, orvo::msgbox::Icon::Warning);
        else if (attempts >= kAttemptsWithLogging)
            answer = orvo::msgbox::Answer::Cancel;
    }
    // Runs whether the loop ended in success or cancellation, so no session or template image is
    // left behind.
    session_.CloseSession();
    scanTarget_.FreeImage();

    if (answer == orvo::msgbox::Answer::Cancel) return false;
    // The chosen page number, made 0-based, becomes the current page.
    doc_.currentPage = model.pageNumber - 1;
    doc_.SetTitle(nullptr);
    doc_.UpdateAllViews(0);
    doc_.SetModifiedFlag(true);
    return true;
}

void ScanCommand::OnInitalScan(const PagePropDialog& dialog) {
    if (doc_.pages.empty()) OnScanPage(dialog);
}

// Each image gets a copy of the scanTarget_ settings. The reference "added" stays valid after the
// unique_ptr is moved into the document, so the size worker starts on the inserted page. Index -1
// is passed when appending, and returning true lets the acquisition continue.
bool ScanCommand::AcquireCallBack(PageImage&& image) {
    WriteTrace("CImbrelDoc::AcquireCallBack");
    WriteTrace("CImbrelDoc::AcquireCallBack - creating new scanned bitmap");
    auto page = std::make_unique<CScannedBitmap>(scanTarget_);
    CScannedBitmap& added = *page;
    doc_.SetPageImage(added, std::move(image), false);
    int index = insertBeforeId_ ? doc_.IndexOfPage(insertBeforeId_) : -1;
    doc_.InsertPage(std::move(page), index);
    doc_.StartSizeWorker(added);
    scanTarget_.FreeImage();
    return true;
}

}  // namespace imbrel
