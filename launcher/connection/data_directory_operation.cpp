#include "launcher/connection/data_directory_operation.h"

#include "launcher/app/logger.h"
#include "launcher/connection/data_directory_manager.h"

DataDirectoryManagerOperation::DataDirectoryManagerOperation(DataDirectoryManager* manager)
    : wxThread(wxTHREAD_DETACHED), manager_(manager) {}

DataDirectoryManagerOperation::~DataDirectoryManagerOperation() = default;

wxThread::ExitCode DataDirectoryManagerOperation::Entry() {
    manager_->PurgeLogs();
    manager_->PurgeCaches();
    manager_->PurgeDataFiles();
    manager_->ApplyEncryption();
    // Logged before the completion is posted: once it is, the program may
    // be on its way out, and nothing may run after it but the thread's end.
    Logger::Get().Log("Background operations complete.", 0, false, true, false);
    manager_->PostComplete();  // last use of the manager
    return 0;
}
