#include "launcher/connection/data_directory_operation.h"

#include <memory>
#include <system_error>
#include <thread>

#include "launcher/app/logger.h"
#include "launcher/connection/data_directory_manager.h"

bool DataDirectoryManagerOperation::Start(DataDirectoryManager* manager) {
    auto operation = std::make_unique<DataDirectoryManagerOperation>(manager);
    try {
        std::thread([operation = std::move(operation)] { operation->Entry(); }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DataDirectoryManagerOperation::Entry() {
    manager_->PurgeLogs();
    manager_->PurgeCaches();
    manager_->PurgeDataFiles();
    manager_->ApplyEncryption();
    // Logged before the completion is posted: once it is, the program may
    // be on its way out, and nothing may run after it but the thread's end.
    Logger::Get().Log("Background operations complete.", 0, false, true, false);
    manager_->PostComplete();  // last use of the manager
}
