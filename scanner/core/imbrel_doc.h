// The document: an ordered list of pages, its title, the modified and
// read-only states, its stream format and its files (flat or compound),
// and the size workers of its pages. No windows: the wx document
// (scanner/ui) forwards to it and listens through DocumentViews.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/core/scanned_bitmap.h"

namespace imbrel {

// What the document tells its windows.
class DocumentViews {
public:
    virtual ~DocumentViews() = default;
    virtual void UpdateAllViews(int hint) = 0;
    virtual void TitleChanged(const std::string& shownTitle) = 0;
    virtual void ModifiedChanged(bool modified) = 0;
};

// Results of size workers travel through here: workers push, the UI thread
// drains. Shared with the workers so it outlives the document.
class SizeResults {
public:
    struct Result {
        uint64_t pageId;
        uint64_t generation;
        int32_t size;
    };
    void Push(const Result& result);
    std::vector<Result> Take();
    // Called (from the worker's thread) after each push; the UI installs a
    // wake-up that makes its thread drain.
    void SetWakeUp(std::function<void()> wakeUp);
    void WorkerStarted();
    // Blocks until every started worker has pushed its result (tests, exit).
    void WaitIdle();

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<Result> results_;
    std::function<void()> wakeUp_;
    int running_ = 0;
};

enum class DocumentForm { Flat, Compound };

class CImbrelDoc {
public:
    CImbrelDoc();   // reads the profile defaults
    ~CImbrelDoc();  // writes them back
    CImbrelDoc(const CImbrelDoc&) = delete;
    CImbrelDoc& operator=(const CImbrelDoc&) = delete;

    void SetViews(DocumentViews* views) { views_ = views; }

    // Pages, in document order; the document owns them.
    std::vector<std::unique_ptr<CScannedBitmap>> pages;
    int currentPage = 0;
    int readOnlyAfterLoad = 0;
    std::string baseTitle;

    // Scanning defaults (profile "Settings").
    int defaultBrightness = 0;
    int defaultContrast = 0;
    int defaultSharpness = 0;
    int defaultZoom = 100;
    std::string source;
    int duplexType = 1;

    int GetPageCount();
    CScannedBitmap* Page(int index);
    int IndexOfPage(uint64_t pageId) const;  // -1 when gone

    // The document stream. Loading appends the pages; a stream that is no
    // document loads nothing and says so in *error. Loaded pages keep
    // reading their images from `bytes`.
    std::string StoreStream();
    // Into `out` a page at a time; false when `out` could not take it.
    bool StoreStream(ArchiveWriter& out);
    bool LoadStream(std::string_view bytes, std::string* error = nullptr);
    bool LoadStream(std::shared_ptr<const StoredBytes> bytes, std::string* error = nullptr);

    // Title: `text` null = no text given.
    void SetTitle(const std::string* text);
    const std::string& ShownTitle() const { return shownTitle_; }

    void SetModifiedFlag(bool flag = true);
    bool IsModified() const { return modified_; }

    // Decides flat or compound and loads the file's pages (appended). The
    // pages read their images from a private copy of the file, which no
    // other program can change. *error gets the message of a failure that
    // ends the open.
    bool OnOpenDocument(const std::string& path, std::string* error = nullptr);
    // Saves in the form the document was opened in (new documents: flat),
    // atomically. Clears the modified flag on success.
    bool OnSaveDocument(const std::string& path, std::string* error = nullptr);
    // Writes the document as a file of that form, whole or not at all, a
    // page at a time: a replaced file keeps its mode, a new one follows the
    // umask, and leftovers of saves of the same name that were cut off are
    // removed. `store` writes the stream (StoreStream by default).
    bool WriteDocumentFile(const std::string& path, DocumentForm form, std::string* error = nullptr,
                           const std::function<bool(ArchiveWriter&)>& store = nullptr);
    DocumentForm Form() const { return form_; }
    // After an open: what the user should hear of pages the file holds but
    // that are too large to be decoded (kept, but not shown, printed or
    // exported); empty when there are none.
    const std::string& OpenNotice() const { return openNotice_; }
    void SetForm(DocumentForm form) { form_ = form; }

    // "Save changes to %1?": false = stop the close. `save` runs the save.
    bool SaveModified(const std::function<bool()>& save);

    // Size workers: compute the stored size of a page on a copy taken
    // here, on the calling (UI) thread.
    void StartSizeWorker(CScannedBitmap& page);
    // Applies finished results to pages that still exist (UI thread).
    void ApplySizeResults();
    const std::shared_ptr<SizeResults>& SizeWorkerResults() const { return sizeResults_; }

    // Gives the page a new image (scanned, rotated, cropped): its pixels
    // go to the document's page file, so that memory does not grow with
    // the pages. Kept as the save would write them when nothing changes
    // them there and `lossless` is not asked; otherwise without loss (1-bit
    // pages as PNG, others as PNM). Held in memory when the file cannot
    // take them.
    void SetPageImage(CScannedBitmap& page, PageImage image, bool lossless);

    // Inserts a page before index `before` (append when out of range).
    void InsertPage(std::unique_ptr<CScannedBitmap> page, int before);

    void UpdateAllViews(int hint = 0);

    // Page commands (page_commands.cpp).
    void SetCurrentPage(int index);
    void OnPageNext();
    void OnPrevPage();
    void OnPageFirst();
    void OnPageLast();
    // Asks "Are you sure ...?"; on OK deletes the current page and, when
    // none is left, runs `initialScan`. True when a page was deleted.
    bool OnDelete(const std::function<void()>& initialScan);
    bool CanPageNext() const { return currentPage < static_cast<int>(pages.size()) - 1; }
    bool CanPrevPage() const { return currentPage > 0; }
    bool CanPageFirst() const { return currentPage != 0; }
    bool CanPageLast() const { return static_cast<int>(pages.size()) != currentPage + 1; }
    bool CanDelete() const {
        return currentPage >= 0 && currentPage < static_cast<int>(pages.size()) && !readOnlyAfterLoad;
    }
    bool CanSave() const { return modified_; }

    // A stream whose data ends early creates at most this many pages
    // without data (a count far beyond the data would otherwise make
    // millions).
    static constexpr int kMaxPagesAfterEnd = 1000;
    // A title line longer than this is no title.
    static constexpr size_t kMaxTitleLength = 64 * 1024;

private:
    DocumentViews* views_ = nullptr;
    std::string shownTitle_;
    bool modified_ = false;
    DocumentForm form_ = DocumentForm::Flat;
    std::string openNotice_;
    std::shared_ptr<SizeResults> sizeResults_ = std::make_shared<SizeResults>();
    std::shared_ptr<PageFile> pageFile_;
};

// The stored size of an image with these values (the size worker's job);
// 0 when the page has no image that can be had.
int32_t CalcCompressedSize(const PageContent& content, int displayScale, int sharpness, int brightness,
                           int contrast);

}  // namespace imbrel
