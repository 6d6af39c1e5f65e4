// The signing control: its dispatch members (ids by position), its events,
// the persistence of "UBL" and "HostName", its drawing and reset, and the
// status-text convention (every notice, error and trace as OnError).
#pragma once

#include <memory>
#include <string>

#include "controls/signing/logic/edit_engine.h"
#include "controls/signing/logic/host_transfer.h"
#include "controls/signing/logic/nimbrex_properties.h"
#include "controls/signing/logic/nimbrex_status.h"
#include "controls/signing/logic/work_folders.h"
#include "platform/com/control.h"

namespace nimbrex {

extern const char kNimbrexClassId[];
extern const char kNimbrexProgId[];
extern const char kNimbrexPropPageClassId[];
extern const char kNimbrexPropPageProgId[];
extern const char kNimbrexTypeLibId[];
extern const char kNimbrexVersionText[];  // what GetVersion answers
extern const char kNimbrexTypeName[];     // "Nimbrex Control"
// Returned unchanged by MiscStatus.
constexpr uint32_t kNimbrexMiscStatus = 0x20191;

// Dispatch ids are 1-based positions; inserting or reordering entries shifts every later id and
// breaks callers bound to the old ids.
enum NimbrexDispId : orvo::com::DispId {
    kIdInstallPath = 1,
    kIdIsFTPpassive,
    kIdHostName,
    kIdPort,
    kIdLastErrorMsg,
    kIdIsFTPModeASCII,
    kIdCustomerNumber,
    kIdVersion,
    kIdTransferMethod,
    kIdPassphrase,
    kIdEditNote1,
    kIdEditNote2,
    kIdEditNote3,
    kIdEditNote4,
    kIdUBL,
    kIdDebug,
    kIdNewPassphrase,
    kIdDisableDoneListEvent,
    kIdIgnoreSendFileErrors,
    kIdGetFileFromHost,
    kIdRemoveFile,
    kIdStartWord,
    kIdSendFileToHost,
    kIdStopWord,
    kIdAddDoc,
    kIdSetFTPAuth,
    kIdSetCurrentDirectory,
    kIdEditList,
    kIdClearList,
    kIdIsWordRunning,
    kIdPurgeTempFiles,
    kIdEditDocument,
    kIdGetINISettings,
    kIdGetVersion,
    kIdGetWordVersion,
    kIdGetToolbar,
    kIdShowWord,
    kIdHideWord,
    kIdPauseEditList,
    kIdResumeEditList,
    kIdGetPassphrase,
    kIdGetRENotes,
    kIdWriteToFile,
    kIdGetNewPassphrase,
    kIdAddReason,
    kIdGetReason,
    kIdAddDoc2,
    kIdGetCurrentDirectory,
    kIdPurgeTempFilesNow,
    kIdUseOSTempDir,
};
// Fails to compile if an entry is added or removed before the last one, which keeps the count at
// 50 members.
static_assert(kIdUseOSTempDir == 50, "ids are positions in the dispatch interface");

// Ids of the events that EventMembers registers; FireEvent uses them to choose the event.
enum NimbrexEventId : orvo::com::DispId {
    kEventDoneList = 1,
    kEventOnError,
    kEventOnCloseDoc,
    kEventOnViewDocument,
    kEventOnDisplayMessage,
    kEventOnOpenURL,
};

// Implements StatusReport and EngineEvents privately, so the engine, transfer and file helpers can
// call back into the control while users of the control do not see those interfaces.
class NimbrexCtrl : public orvo::com::Control, private StatusReport, private EngineEvents {
public:
    NimbrexCtrl();
    ~NimbrexCtrl() override;

    const std::string& ClassId() const override;
    uint32_t MiscStatus() const override { return kNimbrexMiscStatus; }
    std::vector<std::string> PropertyPageIds() const override;
    std::string UserTypeName() const override { return kNimbrexTypeName; }
    void OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) override;

    // A read-only view of the shared properties, which the engine and the transfer helper also
    // point at.
    const NimbrexProperties& Properties() const { return p_; }
    // The container's timers (the edit engine's 200 ms ticks and its waits).
    void SetTimers(std::unique_ptr<ControlTimers> timers);
    // How "Word.Application" is created (the container's creation by default).
    void SetWordCreator(WordDriver::Creator create) { word_.SetCreator(std::move(create)); }
    // Dereferences engine_, which the constructor always builds; a reference taken earlier no
    // longer refers to the current engine after SetTimers rebuilds it.
    EditEngine& Engine() { return *engine_; }

    // The methods of the dispatch interface that do not move documents.
    bool GetPassphrase();
    bool GetNewPassphrase();
    bool GetRENotes(const std::string& title);
    void AddReason(const std::string& reason, const std::string& type);
    std::string GetReason(const std::string& type);
    bool SetCurrentDirectory(const std::string& folder);
    void UseOSTempDir();
    bool PurgeTempFiles(bool now);
    bool GetINISettings(const std::string& fileName);

protected:
    void DoPropExchange(orvo::com::PropExchange& exchange) override;
    void OnResetState() override;

private:
    void Report(const std::string& text) override;
    // Exposes the Debug property to the helpers through StatusReport.
    bool DebugEnabled() const override { return p_.debug; }

    void DoneList() override;
    void CloseDoc(const std::string& fileName, const std::string& key, const std::string& docAction,
                  const std::string& editMethod, const std::string& userAction, const std::string& notes1,
                  const std::string& notes2, const std::string& notes3, const std::string& notes4,
                  const std::string& title) override;
    void OpenUrl(const std::string& url, const std::string& title, const std::string& message) override;
    // Engine callback: runs the notes dialog and discards its true result; the answers land in
    // EditNote1 through EditNote4.
    void AskReturnEditNotes(const std::string& title) override { GetRENotes(title); }
    void RebuildEngine();

    void BuildMembers();
    void AddProperties();
    void AddTransferMethods();
    void AddFolderMethods();
    void AddDialogMethods();
    void AddEditMethods();
    // Marks the control's state as changed for the container.
    void Modified() { SetModifiedFlag(true); }
    void CustomerNumberChanged();

    // transfer_ and engine_ hold pointers to this, so it must be declared before them.
    NimbrexProperties p_;
    // The base to which CustomerNumberChanged appends the customer number.
    std::string baseTransferPassword_;
    HostTransfer transfer_;
    WorkFolderFiles files_;
    std::unique_ptr<ControlTimers> timers_;
    WordDriver word_;
    // Declared last, so it is destroyed first, before the word_ and timers_ it points at.
    std::unique_ptr<EditEngine> engine_;
};

}  // namespace nimbrex
