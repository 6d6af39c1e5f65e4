#include "scanner/core/imbrel_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/ordered_work.h"
#include "platform/helpers/reused_threads.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/temp_files.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/profile.h"
#include "scanner/core/stored_bytes.h"
#include "scanner/image/image_codec.h"

namespace imbrel {

void SizeResults::Push(const Result& result) {
    std::function<void()> wakeUp;
    {
        std::lock_guard lock(mutex_);
        results_.push_back(result);
        --running_;
        wakeUp = wakeUp_;
    }
    idle_.notify_all();
    if (wakeUp) wakeUp();
}

std::vector<SizeResults::Result> SizeResults::Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

void SizeResults::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

void SizeResults::WorkerStarted() {
    std::lock_guard lock(mutex_);
    ++running_;
}

void SizeResults::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return running_ == 0; });
}

int32_t CalcCompressedSize(const PageContent& content, int displayScale, int sharpness, int brightness,
                           int contrast) {
    PageImage image = content.Copy();
    std::string encoded;
    if (image.IsEmpty() ||
        !EncodeStored(PrepareStoredImage(std::move(image), displayScale, sharpness, brightness, contrast), &encoded))
        return 0;
    return static_cast<int32_t>(encoded.size());
}

CImbrelDoc::CImbrelDoc() {
    defaultBrightness = GetProfileInt("Settings", "Default Brightness", 0);
    defaultContrast = GetProfileInt("Settings", "Default Contrast", 0);
    defaultSharpness = GetProfileInt("Settings", "Default Sharpness", 0);
    defaultZoom = GetProfileInt("Settings", "Default Zoom", 100);
    source = GetProfileString("Settings", "Source", "");
    duplexType = GetProfileInt("Settings", "Duplex Type", 1);
}

CImbrelDoc::~CImbrelDoc() {
    // Workers are short; waiting keeps none of them running past the
    // objects they trace through at program exit.
    sizeResults_->WaitIdle();
    pages.clear();
    WriteProfileInt("Settings", "Default Brightness", defaultBrightness);
    WriteProfileInt("Settings", "Default Contrast", defaultContrast);
    WriteProfileInt("Settings", "Default Sharpness", defaultSharpness);
    WriteProfileString("Settings", "Source", source);
    WriteProfileInt("Settings", "Duplex Type", duplexType);
    // Workers still running push into sizeResults_, which they share; with
    // the wake-up gone nothing reaches a window any more.
    sizeResults_->SetWakeUp(nullptr);
}

int CImbrelDoc::GetPageCount() {
    WriteTrace("CImbrelDoc::GetPageCount");
    return static_cast<int>(pages.size());
}

CScannedBitmap* CImbrelDoc::Page(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return nullptr;
    return pages[static_cast<size_t>(index)].get();
}

int CImbrelDoc::IndexOfPage(uint64_t pageId) const {
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->Id() == pageId) return static_cast<int>(i);
    return -1;
}

std::string CImbrelDoc::StoreStream() {
    ArchiveWriter out;
    StoreStream(out);
    return out.Bytes();
}

bool CImbrelDoc::StoreStream(ArchiveWriter& out) {
    WriteTrace("CImbrelDoc::Serialize");
    WriteTrace("CImbrelDoc::Serialize - creating CScannedBitmap pointer pImg");
    WriteTrace("CImbrelDoc::Serialize - ar is storing");
    std::string countLine = std::to_string(pages.size());
    WriteTraceF("CImbrelDoc::Serialize - pagecount: %s", countLine.c_str());
    WriteTraceF("CImbrelDoc::Serialize - title: %s", baseTitle.c_str());
    out.WriteLine(baseTitle);
    out.WriteLine(countLine);
    // A few pages are scaled, adjusted, stamped and encoded at once while
    // the records are written in page order; each page's encoded image is
    // freed once written, so the save holds a few pages, not the document.
    // Pages written as they were read need no workers.
    const bool asRead = std::all_of(pages.begin(), pages.end(), [](const auto& page) { return page->StoresAsRead(); });
    const int atOnce = asRead ? 1 : static_cast<int>(std::min(4u, orvo::threads::UsableProcessors()));
    orvo::threads::PrepareAheadInOrder<CScannedBitmap::StoredImage>(
        static_cast<int>(pages.size()), atOnce,
        [&](int i) { return pages[static_cast<size_t>(i)]->PrepareStore(); },
        [&](int i, CScannedBitmap::StoredImage& image) {
            std::string why;
            if (!pages[static_cast<size_t>(i)]->Store(out, image, &why))
                out.Fail(Format("page %d: %s", i + 1, why.c_str()));
        });
    return out.Flush();
}

namespace {

// A page-count line is plain text (digits as written, whatever a hand may
// have added), no title holds a NUL (a title is a file's name or what a
// container gave, so any other byte may be in it), and a line feed ends the
// title. Data whose first two lines are not so is something else (a
// picture, random bytes), not a document; what follows the count line does
// not decide it, as a count of 0 or without digits opens with no page
// whatever follows.
bool IsPlainText(const std::string& line) {
    for (unsigned char c : line)
        if ((c < 0x20 && c != '\t') || c > 0x7E) return false;
    return true;
}

}  // namespace

bool CImbrelDoc::LoadStream(std::string_view bytes, std::string* error) {
    return LoadStream(BytesInMemory(std::string(bytes)), error);
}

bool CImbrelDoc::LoadStream(std::shared_ptr<const StoredBytes> bytes, std::string* error) {
    WriteTrace("CImbrelDoc::Serialize");
    WriteTrace("CImbrelDoc::Serialize - creating CScannedBitmap pointer pImg");
    WriteTrace("CImbrelDoc::Serialize - ar is not storing");
    WriteTrace("CImbrelDoc::Serialize - pagecount: ");
    WriteTraceF("CImbrelDoc::Serialize - title: %s", baseTitle.c_str());
    ArchiveReader in(std::move(bytes));
    std::string title, countLine;
    bool titleEnded = false;
    const bool empty = in.AtEnd();  // an empty file is a document without pages
    in.ReadLine(&title, kMaxTitleLength + 1, &titleEnded);
    in.ReadLine(&countLine, kMaxTitleLength + 1);
    const int count = DecimalPrefix(countLine);
    if (title.size() > kMaxTitleLength || countLine.size() > kMaxTitleLength || (!titleEnded && !empty) ||
        title.find('\0') != std::string::npos || !IsPlainText(countLine)) {
        WriteTrace("CImbrelDoc::Serialize - Exception: the data is not a document");
        if (error) *error = "not a document";
        return false;
    }
    baseTitle = title;
    int pagesAfterEnd = 0;
    for (int remaining = count; remaining > 0; --remaining) {
        if (in.AtEnd() && ++pagesAfterEnd > kMaxPagesAfterEnd) break;
        WriteTraceF("CImbrelDoc::Serialize - count: %d", remaining - 1);
        WriteTraceF("CImbrelDoc::Serialize - default resolution: %d", defaultZoom);
        auto page = std::make_unique<CScannedBitmap>(defaultZoom);
        CScannedBitmap& added = *page;
        pages.push_back(std::move(page));
        WriteTrace("CImbrelDoc::Serialize - serializing CScannedBitmap");
        added.Load(in);
        readOnlyAfterLoad = 1;
    }
    UpdateAllViews(0);
    return true;
}

void CImbrelDoc::SetTitle(const std::string* text) {
    WriteTrace("CImbrelDoc::SetTitle - Setting Title...");
    if (!baseTitle.empty()) {
        int count = static_cast<int>(pages.size());
        int shownPage = std::min(currentPage + 1, count);
        shownTitle_ = Format("%s - Page %d of %d", baseTitle.c_str(), shownPage, count);
    } else {
        baseTitle = text ? *text : std::string();
        shownTitle_ = baseTitle;
    }
    if (views_) views_->TitleChanged(shownTitle_);
}

void CImbrelDoc::SetModifiedFlag(bool flag) {
    WriteTrace("CImbrelDoc::SetModifiedFlag");
    modified_ = flag && !readOnlyAfterLoad;
    if (views_) views_->ModifiedChanged(modified_);
}

bool CImbrelDoc::SaveModified(const std::function<bool()>& save) {
    WriteTrace("CImbrelDoc::SaveModified");
    if (!modified_) return true;
    auto answer = orvo::msgbox::Show("Imbrel", Format("Save changes to %s?", baseTitle.c_str()),
                                     orvo::msgbox::Buttons::YesNoCancel, orvo::msgbox::Icon::Warning);
    if (answer == orvo::msgbox::Answer::Cancel) return false;
    if (answer == orvo::msgbox::Answer::Yes) return save && save();
    return true;
}

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace

bool CImbrelDoc::OnOpenDocument(const std::string& path, std::string* error) {
    WriteTrace("CImbrelDoc::OnOpenDocument");
    WriteTraceF("CImbrelDoc::OnOpenDocument - Opening document: %s", path.c_str());
    const bool logging = TheApp().Logging();
    DocumentForm form = DocumentForm::Flat;
    // Not held up by a FIFO or a device: only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (fd >= 0) ::close(fd);
        std::string reason = ErrnoText(err);
        WriteTraceF("CImbrelDoc::OnOpenDocument - Failed open: %s - error: %s", path.c_str(), reason.c_str());
        if (error) *error = "Cannot open " + path + ": " + reason + ".";
        return false;
    }
    // The pages read their images from a private copy of the file for as
    // long as the document is open, so that whatever another program does
    // to the file afterwards, they stay as they were opened. The copy loses
    // its name once its first bytes are read: its descriptor keeps it.
    int copyFd = -1;
    try {
        std::string tempPath = orvo::temp::TempFolder() + "orvXXXXXX";
        int temp = ::mkstemp(tempPath.data());
        if (temp < 0) {
            std::string reason = ErrnoText(errno);
            ::close(fd);
            WriteTraceF("CImbrelDoc::OnOpenDocument - Failed copying %s to tempoary file %s with the following "
                        "error: %s",
                        path.c_str(), tempPath.c_str(), reason.c_str());
            if (error) *error = "Cannot open " + path + ": " + reason + ".";
            return false;
        }
        WriteTraceF("CImbrelDoc::OnOpenDocument - Opening temporary file: %s", tempPath.c_str());
        WriteTraceF("CImbrelDoc::OnOpenDocument - Copying %s to tempoary file %s", path.c_str(), tempPath.c_str());
        const bool copied = CopyFileInto(fd, temp);
        std::string reason = copied ? std::string() : ErrnoText(errno);
        ::close(temp);
        ::close(fd);
        if (!copied) {
            WriteTraceF("CImbrelDoc::OnOpenDocument - Failed copying %s to tempoary file %s with the following "
                        "error: %s",
                        path.c_str(), tempPath.c_str(), reason.c_str());
            ::unlink(tempPath.c_str());
            if (error) *error = "Cannot open " + path + ": " + reason + ".";
            return false;
        }
        WriteTraceF("CImbrelDoc::OnOpenDocument - Opening tempoary file %s", tempPath.c_str());
        temp = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (temp < 0) {
            std::string text = Format("Failed to open: %s to check file type.", tempPath.c_str());
            reason = ErrnoText(errno);
            if (!logging) orvo::msgbox::Show("Imbrel", text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
            WriteTrace("CImbrelDoc::OnOpenDocument - " + text);
            WriteTraceF("CImbrelDoc::OnOpenDocument - Failed open: %s - error: %s", tempPath.c_str(), reason.c_str());
            ::unlink(tempPath.c_str());
            if (error) *error = text;
            return false;
        }
        copyFd = temp;
        WriteTraceF("CImbrelDoc::OnOpenDocument - reading following bytes: %d\n", 8);
        std::string first(8, '\0');
        const ssize_t got = ::pread(copyFd, first.data(), 8, 0);
        first.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (HasCompoundSignature(first)) {
            WriteTrace("CImbrelDoc::OnOpenDocument - EnableCompoundFile true");
            form = DocumentForm::Compound;
        } else {
            WriteTrace("CImbrelDoc::OnOpenDocument - EnableCompoundFile false");
        }
        WriteTrace("CImbrelDoc::OnOpenDocument - Removing temporary file");
        if (::unlink(tempPath.c_str()) != 0) {
            reason = ErrnoText(errno);
            WriteTraceF("CImbrelDoc::OnOpenDocument - Failed remove: %s - error: %s", tempPath.c_str(),
                        reason.c_str());
        }
    } catch (const std::exception& e) {
        if (copyFd >= 0) ::close(copyFd);
        WriteTraceF("CImbrelDoc::OnOpenDocument - Exception occured: %s", e.what());
        return true;
    } catch (...) {
        if (copyFd >= 0) ::close(copyFd);
        WriteTrace("CImbrelDoc::OnOpenDocument - Exception occured");
        return true;
    }

    TheApp().documentPath = path;
    form_ = form;

    std::shared_ptr<const StoredBytes> stream;
    if (form == DocumentForm::Compound) {
        std::string why;
        stream = OpenCompoundStream(copyFd, "Contents", &why);
        if (!stream) {
            if (error) *error = "Cannot open the document " + path + ": " + why + ".";
            return false;
        }
    } else {
        stream = BytesOfFile(copyFd);
    }
    const size_t before = pages.size();
    if (!LoadStream(std::move(stream))) {
        if (error) *error = path + " is not an Imbrel document.";
        return false;
    }
    openNotice_.clear();
    int oversized = 0;
    for (size_t i = before; i < pages.size(); ++i) {
        const PageContent& content = pages[i]->content;
        if (PageSizeRefusal(content.Width(), content.Height()).empty()) continue;
        if (oversized++ == 0)
            openNotice_ = Format("%s: page %zu is %d x %d pixels, more than the %lld pixels a page may have",
                                 path.c_str(), i - before + 1, content.Width(), content.Height(), kMaxPagePixels);
    }
    if (oversized > 0) {
        if (oversized > 1) openNotice_ += Format(", and %d more pages are as large", oversized - 1);
        openNotice_ += oversized > 1 ? "; they are" : "; it is";
        openNotice_ += " kept, but not shown, printed or exported.";
        WriteTrace("CImbrelDoc::OnOpenDocument - " + openNotice_);
    }
    SetModifiedFlag(false);
    return true;
}

bool CImbrelDoc::OnSaveDocument(const std::string& path, std::string* error) {
    if (!WriteDocumentFile(path, form_, error)) return false;
    modified_ = false;
    if (views_) views_->ModifiedChanged(false);
    return true;
}

bool CImbrelDoc::WriteDocumentFile(const std::string& path, DocumentForm form, std::string* error,
                                   const std::function<bool(ArchiveWriter&)>& store) {
    // A page that cannot be stored as it is held fails the save by name;
    // the file stays as it was.
    std::string pageFailure;
    auto storeStream = [&](ArchiveWriter& out) {
        const bool stored = store ? store(out) : StoreStream(out);
        if (!stored) pageFailure = out.Failure();
        return stored;
    };
    auto failed = [&](const std::string& why) {
        if (error)
            *error = pageFailure.empty() ? "Cannot " + why + "."
                                         : "Cannot save " + path + ": " + pageFailure + ". Nothing was saved.";
        return false;
    };
    orvo::files::AtomicFile file(path);
    bool ok = file.ok();
    if (ok && form == DocumentForm::Compound) {
        if (!WriteCompoundFile(file.fd(), "Contents", storeStream))
            return failed("save " + path + ": the compound file could not be built");
    } else if (ok) {
        ArchiveWriter out([&](const char* data, size_t size) { return orvo::files::WriteAll(file.fd(), data, size); },
                          file.fd());
        ok = storeStream(out) && out.Flush();
    }
    if (!ok || !file.Commit()) return failed("write " + path);
    // Saves of this name that were cut off (a killed process) left their
    // temporary files; no process holds them any more.
    const std::string target = orvo::files::WriteTarget(path);
    orvo::files::SweepAbandonedFiles(orvo::files::FolderOf(target),
                                     "." + target.substr(target.find_last_of('/') + 1) + ".tmp-XXXXXX");
    return true;
}

void CImbrelDoc::StartSizeWorker(CScannedBitmap& page) {
    page.compressedSize = 0;
    uint64_t generation = ++page.sizeGeneration;
    // The snapshot is taken here, on the UI thread: the worker never touches
    // the page, which may be changed or deleted while it runs. Pixels are
    // never changed in place (a change makes new ones), so sharing them is safe.
    struct Snapshot {
        PageContent content;  // shares held pixels; stored ones are decoded by the worker
        int scale, sharpness, brightness, contrast;
    };
    auto snapshot = std::make_shared<Snapshot>(
        Snapshot{page.content, page.displayScale, page.sharpness, page.brightness, page.contrast});
    uint64_t pageId = page.Id();
    std::shared_ptr<SizeResults> results = sizeResults_;
    results->WorkerStarted();
    std::thread([snapshot, pageId, generation, results] {
        WriteTrace("CScannedBitmap::CalcCompressedSize");
        int32_t size = CalcCompressedSize(snapshot->content, snapshot->scale, snapshot->sharpness,
                                          snapshot->brightness, snapshot->contrast);
        results->Push({pageId, generation, size});
    }).detach();
}

void CImbrelDoc::ApplySizeResults() {
    for (const auto& result : sizeResults_->Take()) {
        int index = IndexOfPage(result.pageId);
        if (index < 0) continue;  // the page was deleted meanwhile
        CScannedBitmap& page = *pages[static_cast<size_t>(index)];
        if (page.sizeGeneration != result.generation) continue;  // a newer worker is on it
        page.compressedSize = result.size;
    }
}

void CImbrelDoc::SetPageImage(CScannedBitmap& page, PageImage image, bool lossless) {
    const bool asSaved = !lossless && page.displayScale == 100 && page.sharpness == 0 && page.brightness == 0 &&
                         page.contrast == 0 && TheApp().stampText.empty();
    std::string bytes;
    const bool encoded = asSaved || image.BitsPerPixel() == 1 ? EncodeStored(image, &bytes) : EncodePnm(image, &bytes);
    if (!pageFile_) pageFile_ = PageFile::Create();
    uint64_t offset = 0;
    if (encoded && pageFile_ && bytes.size() <= static_cast<size_t>(INT32_MAX) && pageFile_->Append(bytes, &offset)) {
        page.content = PageContent(pageFile_, offset, static_cast<uint32_t>(bytes.size()),
                                   ImageHeader{image.Width(), image.Height()});
        return;
    }
    WriteTrace("CImbrelDoc::SetPageImage - the page file cannot take the image; it is kept in memory");
    page.SetImage(std::move(image));
}

void CImbrelDoc::InsertPage(std::unique_ptr<CScannedBitmap> page, int before) {
    if (before < 0 || before >= static_cast<int>(pages.size()))
        pages.push_back(std::move(page));
    else
        pages.insert(pages.begin() + before, std::move(page));
}

void CImbrelDoc::UpdateAllViews(int hint) {
    if (views_) views_->UpdateAllViews(hint);
}

}  // namespace imbrel
