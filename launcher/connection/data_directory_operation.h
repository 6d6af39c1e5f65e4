// The data folder's background work on one detached thread: purges, then
// the encryption pass, then the completion event. It deletes itself when it
// ends and touches only the file system, the Logger and the manager.
#pragma once

#include <wx/thread.h>

class DataDirectoryManager;

class DataDirectoryManagerOperation : public wxThread {
public:
    explicit DataDirectoryManagerOperation(DataDirectoryManager* manager);
    ~DataDirectoryManagerOperation() override;

protected:
    void OnExit() override {}
    ExitCode Entry() override;

private:
    DataDirectoryManager* manager_;
};
