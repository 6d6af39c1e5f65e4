/*
 * Works a queue of documents added by the page, opening each in the word processor through
 * WordDriver and reporting each end through EngineEvents. AddDoc appends items, and EditList or
 * ResumeEditList calls GetNextDoc, which takes the front item and edits it, fires DoneList for a
 * FIREDONELIST entry, or closes a non-editable one at once. EditDocument checks the file, writes a
 * .tmp results file, prepares the document and starts a repeating timer. EditTimerStep then polls
 * the work folder until the edit has ended, reads the user's action, fires CloseDoc and moves on
 * to the next item. The editing_, paused_, timerActive_ and wordSeenOpen_ flags carry this state
 * between the page's calls and the timer ticks.
 */
#include "controls/signing/logic/edit_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/signing/logic/folder_paths.h"
#include "controls/signing/logic/side_files.h"
#include "controls/signing/logic/signing_questions.h"
#include "platform/winapi/file_lock.h"
#include "platform/helpers/files.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::text::Format;

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Versions 8 through 12 get the document set-up; any other version only gets a "not supported"
// report.
bool Supported(int version) { return version >= 8 && version <= 12; }

// The word processor's window states, as its automation numbers them.
constexpr int kWordMaximised = 1;
constexpr int kWordMinimised = 2;

// A word processor that failed or was closed by the user is still letting
// go of its documents and its process for a moment; stopping and starting
// it at once would attach the new session to the one going away.
constexpr int kRestartPauseMs = 1000;

// Tries to open a document before its edit is given up. The document is
// fetched before the list is worked (the transfer blocks until the copy
// is whole), so a try fails only for a file that is missing or unreadable,
// and the next one fails the same way: the count, and the notice of each
// try after the second, are kept because the page sees them. The tries
// follow one another without a pause because the engine runs on the
// container's thread, where a pause would freeze the page.
constexpr int kDocumentOpenTries = 31;

void Box(const std::string& text, orvo::msgbox::Icon icon = orvo::msgbox::Icon::None) {
    orvo::msgbox::Show("Nimbrex", text, orvo::msgbox::Buttons::Ok, icon);
}

}  // namespace

EditEngine::EditEngine(NimbrexProperties* properties, StatusReport* status, EngineEvents* events,
                       WordDriver* word, ControlTimers* timers)
    : p_(properties), status_(status), events_(events), word_(word), timers_(timers) {}

std::string EditEngine::WorkPath(const std::string& name) const { return JoinName(p_->workFolder, name); }

// The second form also trims trailing blanks from the toolbar and traces toolbar and flags. Both
// forms only append, so they return true whatever the item holds.
bool EditEngine::AddDoc(DocItem item, bool second) {
    if (second) {
        item.toolbar = orvo::text::TrimRight(item.toolbar);
        status_->Trace(Format("AddDoc2: Filename=%s Title=%s Message=%s Key=%s DocAction=%s AmendAddendFlag=%d "
                              "CanEdit=%d Viewonly=%d Toolbar=%s Flags=%s",
                              item.fileName.c_str(), item.title.c_str(), item.message.c_str(), item.key.c_str(),
                              item.docAction.c_str(), item.amendAddend, item.canEdit, item.viewOnly,
                              item.toolbar.c_str(), item.flags.c_str()));
    } else {
        status_->Trace(Format("AddDoc: Filename=%s Title=%s Message=%s Key=%s DocAction=%s AmendAddendFlag=%d "
                              "CanEdit=%d Viewonly=%d",
                              item.fileName.c_str(), item.title.c_str(), item.message.c_str(), item.key.c_str(),
                              item.docAction.c_str(), item.amendAddend, item.canEdit, item.viewOnly));
    }
    list_.push_back(std::move(item));
    return true;
}

// The two flags are stored even while an edit runs, so they apply when the current list ends. The
// call returns false only when the engine is idle with an empty list.
bool EditEngine::EditList(bool closeWhenComplete, bool returnFile) {
    closeWhenComplete_ = closeWhenComplete;
    returnFile_ = returnFile;
    if (editing_) return true;
    if (list_.empty()) return false;
    status_->Report("NOTICE: Editing Document List...");
    return GetNextDoc();
}

bool EditEngine::ClearList() {
    // A running edit timer still ticks after this, but EditTimerStep returns at its editing_
    // check.
    editing_ = false;
    list_.clear();
    return true;
}

bool EditEngine::PauseEditList() {
    paused_ = true;
    return true;
}

bool EditEngine::ResumeEditList() {
    paused_ = false;
    GetNextDoc();
    return true;
}

bool EditEngine::GetNextDoc() {
    // Handlers fired below and the automation calls can call back into the engine through EditList
    // or ResumeEditList. A nested call returns true at once, and the outer loop carries on. The
    // guard clears the flag on every return, including the paused one.
    if (inGetNextDoc_) return true;
    inGetNextDoc_ = true;
    struct Guard {
        bool* flag;
        ~Guard() { *flag = false; }
    } guard{&inGetNextDoc_};
    if (paused_) return false;

    // Shared by every item in this call, so the word processor is restarted at most once per
    // GetNextDoc call.
    bool restarted = false;
    while (true) {
        if (list_.empty()) {
            if (!p_->disableDoneListEvent) events_->DoneList();
            if (closeWhenComplete_) {
                StopWord();
            } else if (wordVersion_ >= 8 && wordVersion_ <= 11) {
                word_->SetWindowState(kWordMinimised);
            }
            return false;
        }
        // The amend/addend choice is written to current_ only, never to the queued item.
        current_ = list_.front();
        if (current_.amendAddend) {
            current_.editMethod = AskAmendAddend(current_.title);
        }
        // A snapshot, so handlers that change current_ do not change what this pass traces or
        // passes on.
        const DocItem item = current_;
        status_->Trace(Format("GetNextDoc %s %s %s %d %d", item.fileName.c_str(), item.title.c_str(),
                              item.key.c_str(), item.amendAddend, item.canEdit));
        bool result = false;
        // The FIREDONELIST prefix matters only for editable items. A non-editable item of that
        // name goes to the no-edit branch.
        if (item.canEdit && !StartsWith(item.fileName, "FIREDONELIST")) {
            while (true) {
                AutomationError error;
                result = EditDocument(item.fileName, item.title, item.message, &error);
                // On the first automation error in this call, the engine pauses, restarts the word
                // processor and retries the same item. A second error reports and gives the item
                // up.
                if (!error.raised) break;
                if (!restarted) {
                    timers_->Wait(kRestartPauseMs);
                    StopWord();
                    StartWord();
                    restarted = true;
                    continue;
                }
                status_->Report(Format("ERROR: GetNextDoc: Automation error - Microsoft Word is not responsive.  "
                                       "Please close the Electronic Signature application and try again! "
                                       "Exception: %s\n\nCurrent Filename: %s",
                                       error.text.c_str(), item.fileName.c_str()));
                result = false;
                break;
            }
        } else if (item.canEdit) {
            status_->Trace("Received FIREDONELIST Flag, calling event");
            events_->DoneList();
        } else {
            events_->AskReturnEditNotes(item.title);
            // The no-edit close passes "NOEDIT" as the edit method, an empty user action and the
            // notes held in the properties.
            events_->CloseDoc(item.fileName, item.key, item.docAction, "NOEDIT", "", p_->editNote1, p_->editNote2,
                              p_->editNote3, p_->editNote4, item.title);
        }
        status_->Trace(Format("EXITING GetNextDoc %s %s %s %d %d", item.fileName.c_str(), item.title.c_str(),
                              item.key.c_str(), item.amendAddend, item.canEdit));
        if (!list_.empty()) list_.pop_front();  // a handler may have emptied the list
        // True means an edit is under way, and the timer or a resume continues the list. Any false
        // result loops to the next item, so a MESSAGE item or a file that cannot be opened moves
        // straight on.
        if (result) return true;
    }
}

bool EditEngine::EditDocument(const std::string& fileName, const std::string& title, const std::string& message,
                              AutomationError* error) {
    // A URL item goes to the page and pauses the list without setting editing_. ResumeEditList
    // carries on from it.
    if (StartsWith(fileName, "URL:")) {
        events_->OpenUrl(fileName.substr(4), title, message);
        paused_ = true;
        return true;
    }
    editing_ = true;
    const int notedVersion = wordVersion_;
    editFileName_ = fileName;
    editTitle_ = title;
    // Commas become spaces before the title goes into the results file.
    for (char& c : editTitle_) {
        if (c == ',') c = ' ';
    }
    const std::string path = WorkPath(fileName);
    waitCount_ = 0;
    // A timer left from the previous edit is stopped before this edit starts its own.
    if (timerActive_) KillEditTimer();

    // A MESSAGE item only shows its text and closes with current_'s values. Returning false lets
    // GetNextDoc go on to the next item.
    if (StartsWith(fileName, "MESSAGE")) {
        editing_ = false;
        Box(message, orvo::msgbox::Icon::Information);
        events_->CloseDoc(current_.fileName, current_.key, current_.docAction, current_.editMethod,
                          current_.userAction, current_.notes1, current_.notes2, current_.notes3, current_.notes4,
                          current_.title);
        return false;
    }

    bool opened = false;
    // All 31 checks run back to back. From the third check on, a notice counts the waits, so the
    // third check reports "waiting 2" and the last "waiting 30".
    for (int attempt = 1; attempt <= kDocumentOpenTries && !opened; ++attempt) {
        if (attempt >= 3) status_->Report(Format("NOTICE: Document %s not found, waiting %d...", path.c_str(), attempt - 1));
        opened = orvo::files::CanOpenForReading(FileSystemPath(path));
    }
    if (!opened) {
        status_->Report("Error: Unable to open document " + path + ".  Edit aborted.");
        editing_ = false;
        return false;
    }
    // The word processor is started only when not already running; StartWord also records its
    // version.
    if (!IsWordRunning() && !StartWord()) {
        status_->Report("Unable to start word to edit document.");
        editing_ = false;
        return false;
    }
    const std::string notice = Format("NOTICE: Editing %s...", path.c_str());
    status_->Report(notice);
    status_->Trace("EditDocument: " + notice);
    // The window is shown for the edit, but the stored preference is put back at the end and is
    // used by a later StartWord.
    const bool rememberedVisible = wordVisible_;
    if (!wordVisible_) ShowWord(true);
    const std::string toolbar = ToolbarCode(current_.toolbar, current_.docAction);

    // An automation failure leaves the edit; the engine is then no longer editing.
    auto leave = [&](const AutomationError& raised) {
        editing_ = false;
        *error = raised;
        return false;
    };
    if (!Supported(notedVersion)) {
        status_->Report(Format("Microsoft Word Version %d is not supported.", notedVersion));
    } else {
        AutomationError raised = word_->ChangeFileOpenDirectory(p_->workFolder);
        if (raised.raised) return leave(raised);
        // No results file is written when no side name can be formed for the document. A failed
        // write is reported, but the edit goes on.
        if (const auto results = SideFileName(fileName, ".tmp")) {
            const std::string resultsPath = WorkPath(*results);
            // Never truncated through a link: the page names the document.
            const int fd = ::open(FileSystemPath(resultsPath).c_str(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 || !orvo::files::WriteAll(fd, ResultsFileText(editTitle_, toolbar))) {
                status_->Report("Error: Unable to create results file! " + resultsPath);
            }
            if (fd >= 0) ::close(fd);
        }
        raised = word_->OpenDocument(fileName, current_.viewOnly);
        if (raised.raised) return leave(raised);
        raised = word_->Activate();
        if (!raised.raised) raised = word_->SetWindowState(kWordMaximised);
        if (raised.raised) return leave(raised);
        const std::string toolbarTemplate = WorkPath("orvotoolbar.dot");
        struct stat st {};
        // The toolbar template is attached only when orvotoolbar.dot exists in the work folder.
        if (::stat(FileSystemPath(toolbarTemplate).c_str(), &st) == 0) {
            raised = word_->AttachTemplate(toolbarTemplate);
            if (raised.raised) return leave(raised);
        }
        // A failed set-up macro only shows a box on versions 8, 11 and 12. On 9 and 10 it leaves
        // the edit as an automation error.
        if (notedVersion == 8) {
            raised = word_->Run("OrvoDocumentInit", "");
            if (raised.raised) Box(Format("MSGDBG: EditDocument Exception on Run %s", raised.text.c_str()));
        } else {
            raised = word_->Run("OrvoDocumentInit2", "");
            if (raised.raised && notedVersion >= 11) {
                Box(Format("MSGDBG: EditDocument Word 2003 Exception on Run %s", raised.text.c_str()));
            } else if (raised.raised) {
                return leave(raised);
            }
        }
        // Cleared so the timer must see the document locked again before it treats a readable file
        // as closed.
        wordSeenOpen_ = false;
    }
    if (!message.empty()) {
        const AutomationError raised = ShowWordMessage(message);
        if (raised.raised) return leave(raised);
    }
    // timerActive_ records whether the timer could be set.
    timerActive_ = timers_->SetTimer(kEditTimerId, kEditTimerIntervalMs, [this] { EditTimerStep(); });
    wordVisible_ = rememberedVisible;
    return true;
}

AutomationError EditEngine::ShowWordMessage(const std::string& text) {
    // Version 8 shows the text in the control's own box, and versions 9 to 12 show it through a
    // macro. Only the macro path can return an error.
    if (wordVersion_ == 8) {
        word_->ApplyVisible(true);
        Box(text);
    } else if (Supported(wordVersion_)) {
        word_->ApplyVisible(true);
        return word_->Run("DisplayMessage", text);
    } else {
        status_->Report(Format("Microsoft Word Version %d is not supported.", wordVersion_));
    }
    return {};
}

void EditEngine::EditTimerStep() {
    // While a supported version has no application object, a tick does nothing and the timer keeps
    // running.
    if (Supported(wordVersion_) && !word_->HasApplication()) return;
    if (!editing_ || paused_) return;

    const std::optional<std::string> marker = SideFileName(editFileName_, ".cls");
    const std::string markerPath = marker ? FileSystemPath(WorkPath(*marker)) : std::string();
    // The edit ends when a .cls marker is found and removed, or when the document is readable
    // after having been seen locked. It also ends after 125 ticks in which it was never seen
    // locked. A locked document restarts that count.
    if (marker && orvo::files::CanOpenForReading(markerPath)) {
        // A marker that cannot be removed leaves the edit open, and the next tick tries again.
        if (::unlink(markerPath.c_str()) != 0) return;  // try again on the next tick
    } else if (!orvo::files::CanOpenForReading(FileSystemPath(WorkPath(editFileName_)))) {
        wordSeenOpen_ = true;
        waitCount_ = 0;
        return;
    } else if (!wordSeenOpen_ && ++waitCount_ < 125) {
        status_->Report(Format("NOTICE: Waiting for Word to open the file (%d)...", waitCount_));
        return;
    }

    // The timer is stopped first so no tick runs again while the document is being closed.
    if (timerActive_) KillEditTimer();
    if (const auto text = SideFileName(editFileName_, ".txt")) ::unlink(FileSystemPath(WorkPath(*text)).c_str());
    std::string action;
    // The user's action is read from the .tmp results file, and that file is then deleted.
    if (const auto results = SideFileName(editFileName_, ".tmp")) {
        const std::string resultsPath = FileSystemPath(WorkPath(*results));
        action = ReadUserAction(resultsPath);
        ::unlink(resultsPath.c_str());
    }
    // When the action reports the word processor closed, it is restarted after the pause, and the
    // action is recorded as "ABORT/NO SAVE".
    if (action.find("CLOSED WORD") != std::string::npos) {
        timers_->Wait(kRestartPauseMs);
        StopWord();
        StartWord();
        current_.userAction = "ABORT/NO SAVE";
    } else {
        current_.userAction = action;
    }
    status_->Trace(Format("About to fire OnCloseDoc: FILENAME=%s KEY=%s DOCACTION=%s EDITMETHOD=%s NOTES=%s %s %s %s "
                          "USERACTION=%s TITLE=%s",
                          current_.fileName.c_str(), current_.key.c_str(), current_.docAction.c_str(),
                          current_.editMethod.c_str(), current_.notes1.c_str(), current_.notes2.c_str(),
                          current_.notes3.c_str(), current_.notes4.c_str(), action.c_str(), current_.title.c_str()));
    events_->CloseDoc(current_.fileName, current_.key, current_.docAction, current_.editMethod, current_.userAction,
                      current_.notes1, current_.notes2, current_.notes3, current_.notes4, current_.title);
    // editing_ is cleared before GetNextDoc so the next item can start. When the word processor is
    // gone, the list waits for the page's next EditList or ResumeEditList.
    editing_ = false;
    if (IsWordRunning()) {
        GetNextDoc();
    } else {
        StopWord();
    }
}

// The driver writes the started version into wordVersion_, which Supported and the set-up branches
// read.
bool EditEngine::StartWord() { return word_->Start(wordVisible_, p_->workFolder, &wordVersion_); }

// Always returns true, and it also stops the edit timer.
bool EditEngine::StopWord() {
    word_->Stop();
    if (timerActive_) KillEditTimer();
    return true;
}

bool EditEngine::ShowWord(bool visible) {
    wordVisible_ = visible;
    word_->ApplyVisible(visible);
    return true;
}

void EditEngine::KillEditTimer() {
    int code = 0;
    if (!timers_->KillTimer(kEditTimerId, &code)) status_->Report(Format("Error killing timer %d", code));
    // Cleared even when KillTimer fails, so a later edit does not try again to stop this timer.
    timerActive_ = false;
}

}  // namespace nimbrex
