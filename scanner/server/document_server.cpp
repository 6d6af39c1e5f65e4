/*
 * Serves one document to a container over a process channel. The constructor creates a CImbrelDoc
 * and its server item, then registers one handler per method name against the "_DEmbedding"
 * interface of the embedded type library. Every handler calls Require first, so once "Close" has
 * dropped the document and item, each later call raises kServerErrorClosed. In-place windows come
 * from one process-wide slot that the program fills with InstallInPlaceUi; when the slot is empty,
 * the handlers that need it fail or answer empty. RunServerProcess moves standard output aside,
 * runs start-up and serves the document over a duplicate of standard input.
 */
#include "scanner/server/document_server.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "platform/com/local_server.h"
#include "platform/com/member_table.h"
#include "scanner/core/app_startup.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/server_item.h"
#include "scanner/server/in_place_ui.h"

extern const char kImbrelTypeLibrary[];
extern const std::size_t kImbrelTypeLibrarySize;

namespace imbrel {

using namespace orvo::com;

namespace {
// A function-local static is built on first use, whatever the order of static initialisation, and
// every server object in the process shares this one slot.
std::unique_ptr<InPlaceUi>& InPlaceUiSlot() {
    static std::unique_ptr<InPlaceUi> ui;
    return ui;
}
}  // namespace

// Assigning to the slot destroys any UI installed before; RunServerProcess installs null at the
// end to release it.
void InstallInPlaceUi(std::unique_ptr<InPlaceUi> ui) { InPlaceUiSlot() = std::move(ui); }
InPlaceUi* InstalledInPlaceUi() { return InPlaceUiSlot().get(); }

// Sizes are in hundredths of a millimetre, split by / 100 and % 100: cx 2150, cy 2970 and a 3000
// by 3000 window give width "21.50mm", height "29.70mm" and viewBox "0 0 3000 3000".
std::string ItemPictureSvg(int cx, int cy, int windowCx, int windowCy) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d.%02dmm\" height=\"%d.%02dmm\" "
                  "viewBox=\"0 0 %d %d\" preserveAspectRatio=\"none\"/>\n",
                  cx / 100, cx % 100, cy / 100, cy % 100, windowCx, windowCy);
    return text;
}

// The item is built from the document, so doc_ is created in the initialiser list before item_;
// the handlers capture this and reach both only through the members, which lets Close drop them.
ImbrelDocumentServer::ImbrelDocumentServer() : doc_(std::make_unique<CImbrelDoc>()) {
    WriteTrace("CImbrelDoc::OnGetEmbeddedItem");
    item_ = std::make_unique<CImbrelSrvrItem>(*doc_);
    const TypeLibrary* library = EmbeddedTypeLibrary(std::string_view(kImbrelTypeLibrary, kImbrelTypeLibrarySize));
    // If the embedded library cannot be read or lacks the interface, the builder gets a null
    // interface; whatever it reports is kept in problems_ at the end.
    MemberTableBuilder members(&table(), library ? library->FindInterface("_DEmbedding") : nullptr);
    members.Method("InitNew", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        // InitNew loads an empty stream and clears the modified flag, so IsDirty answers false for
        // a new document.
        doc_->LoadStream(std::string_view());
        doc_->SetModifiedFlag(false);
        return kOk;
    });
    members.Method("Load", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        std::string error;
        // Argument 0 is the storage path; on failure the item's message is raised as
        // kServerErrorStorage and the modified flag is left as it was.
        if (!item_->LoadFromStorage(call.Arg(0).bstr(), &error))
            return call.Raise(kServerErrorStorage, "Imbrel.Document", error);
        doc_->SetModifiedFlag(false);
        return kOk;
    });
    members.Method("Save", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        if (!item_->SaveToStorage(call.Arg(0).bstr()))
            return call.Raise(kServerErrorStorage, "Imbrel.Document", "cannot write " + call.Arg(0).bstr());
        doc_->SetModifiedFlag(false);
        return kOk;
    });
    members.Method("LoadFromFile", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        std::string error;
        // This goes through the document, not the item, and leaves the modified flag as
        // OnOpenDocument set it.
        if (!doc_->OnOpenDocument(call.Arg(0).bstr(), &error))
            return call.Raise(kServerErrorStorage, "Imbrel.Document", error);
        return kOk;
    });
    members.Method("IsDirty", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        call.SetResult(Variant::Bool(doc_->IsModified()));
        return kOk;
    });
    members.Method("GetExtent", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        // Argument 0 is the aspect, and an empty result means that aspect has no extent; cx and cy
        // go back by reference in arguments 1 and 2.
        auto extent = item_->OnGetExtent(call.Arg(0).i4());
        if (!extent) return call.Raise(kServerErrorAspect, "Imbrel.Document", "The aspect has no extent.");
        call.SetRef(1, Variant::I4(extent->cx));
        call.SetRef(2, Variant::I4(extent->cy));
        return kOk;
    });
    members.Method("Draw", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        // The extent gives the picture's physical size and rejects aspects without one; the
        // viewBox comes from the item's window extent.
        auto extent = item_->OnGetExtent(call.Arg(0).i4());
        if (!extent) return call.Raise(kServerErrorAspect, "Imbrel.Document", "The aspect has no picture.");
        ItemPicture picture = item_->OnDraw();
        call.SetResult(Variant::BStr(
            ItemPictureSvg(extent->cx, extent->cy, picture.windowExtent.cx, picture.windowExtent.cy)));
        return kOk;
    });
    members.Method("ActivateInPlace", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        InPlaceUi* ui = InstalledInPlaceUi();
        uint32_t frame = 0, toolbar = 0;
        std::string error = "In-place activation is not available.";
        // Both sides must be within 1..16384: 0 x 600 or 20000 x 600 is raised as
        // kServerErrorWindow without touching the UI. The preset error text covers a missing UI,
        // and also an Activate that fails without setting the text.
        const int width = call.Arg(0).i4(), height = call.Arg(1).i4();
        if (width < 1 || height < 1 || width > 16384 || height > 16384)
            return call.Raise(kServerErrorWindow, "Imbrel.Document", "The in-place size is out of range.");
        if (!ui || !ui->Activate(*doc_, width, height, &frame, &toolbar, &error))
            return call.Raise(kServerErrorWindow, "Imbrel.Document", error);
        // The X window ids are unsigned, but they travel as I4 through a cast to int32_t, so the
        // container has to read them back as unsigned.
        call.SetRef(2, Variant::I4(static_cast<int32_t>(frame)));
        call.SetRef(3, Variant::I4(static_cast<int32_t>(toolbar)));
        return kOk;
    });
    members.Method("IsInPlaceActive", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        InPlaceUi* ui = InstalledInPlaceUi();
        call.SetResult(Variant::Bool(ui && ui->Active()));
        return kOk;
    });
    members.Method("GetMenu", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        InPlaceUi* ui = InstalledInPlaceUi();
        // When no UI is installed, the menu is an empty string rather than an error.
        call.SetResult(Variant::BStr(ui ? ui->Menu() : std::string()));
        return kOk;
    });
    members.Method("DoCommand", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        InPlaceUi* ui = InstalledInPlaceUi();
        // A missing UI and a refused command raise the same kServerErrorCommand.
        if (!ui || !ui->Command(call.Arg(0).i4()))
            return call.Raise(kServerErrorCommand, "Imbrel.Document", "The command is not available.");
        return kOk;
    });
    members.Method("Close", [this](Invocation& call) {
        if (HResult hr = Require(call); hr != kOk) return hr;
        // The in-place windows go before the document they show. The item is dropped before the
        // document it was built from. After this, Require rejects every call, including a second
        // Close.
        if (InPlaceUi* ui = InstalledInPlaceUi(); ui && ui->Active()) ui->Deactivate();
        item_.reset();
        doc_.reset();
        return kOk;
    });
    problems_ = members.Problems();
}

ImbrelDocumentServer::~ImbrelDocumentServer() {
    // The in-place windows show this document: they go first.
    if (InPlaceUi* ui = InstalledInPlaceUi(); ui && ui->Active()) ui->Deactivate();
}

// doc_ is null only after Close.
HResult ImbrelDocumentServer::Require(Invocation& call) {
    if (doc_) return kOk;
    return call.Raise(kServerErrorClosed, "Imbrel.Document", "The document is closed.");
}

// Matches "-embedding", "/AUTOMATION" and so on, anywhere in args. The size check excludes a bare
// "-" or "/". strcasecmp compares the whole rest, so "-Embeddings" does not match.
bool IsServerStart(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.size() > 1 && (arg[0] == '-' || arg[0] == '/') &&
            (strcasecmp(arg.c_str() + 1, "Embedding") == 0 || strcasecmp(arg.c_str() + 1, "Automation") == 0))
            return true;
    }
    return false;
}

int RunServerProcess(const std::vector<std::string>& args, const std::string& programPath) {
    // The flush writes out anything already buffered for the old standard output before dup2
    // points descriptor 1 at standard error.
    std::fflush(stdout);
    // The channel is a separate descriptor for standard input; if dup fails it is -1, nothing is
    // served and the exit code stays 1.
    const int channel = dup(STDIN_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    StartupHooks hooks;
    hooks.programPath = programPath;
    CScanCmdInfo info;
    int code = 1;
    // Only a Server outcome with a valid channel serves; every other outcome exits with code 1
    // through ExitInstance.
    if (InitInstance(args, hooks, &info) == StartOutcome::Server && channel >= 0) code = ServeDocument(channel);
    InstallInPlaceUi(nullptr);  // ends the toolkit, when a container had started it
    if (channel >= 0) close(channel);
    return ExitInstance(code);
}

// ServeObject takes the server by shared_ptr. Member problems only go to the trace and do not stop
// serving.
int ServeDocument(int fd) {
    auto server = std::make_shared<ImbrelDocumentServer>();
    for (const std::string& problem : server->MemberProblems()) WriteTraceF("ImbrelDocumentServer - %s", problem.c_str());
    return ServeObject(server, fd);
}

}  // namespace imbrel
