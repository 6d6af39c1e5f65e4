#include "launcher/connection/data_directory_operation.h"

#include "launcher/app/logger.h"
#include "launcher/connection/data_directory_manager.h"

DataDirectoryManagerOperation::DataDirectoryManagerOperation(DataDirectoryManager* manager)
    : wxThread(wxTHREAD_DETACHED), manager_(manager) {}

DataDirectoryManagerOperation::~DataDirectoryManagerOperation() {
    // The manager may be gone by now: log without it.
    Logger::Get().Log("Background operations complete.", 0, false, true, false);
}

wxThread::ExitCode DataDirectoryManagerOperation::Entry() {
    manager_->PurgeLogs();
    manager_->PurgeCaches();
    manager_->PurgeDataFiles();
    manager_->ApplyEncryption();
    manager_->PostComplete();  // last use of the manager
    return 0;
}
