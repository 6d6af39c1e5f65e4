// The data folder's background work on one detached thread: purges, then
// the encryption pass, then the completion event. The thread is a plain one,
// not the toolkit's: once the completion is posted the program may already
// be shutting the toolkit down, and the end of a plain thread touches none
// of it. The thread owns the operation and touches only the file system, the
// Logger and the manager.
#pragma once

class DataDirectoryManager;

class DataDirectoryManagerOperation {
public:
    explicit DataDirectoryManagerOperation(DataDirectoryManager* manager) : manager_(manager) {}

    // Runs the work on a new detached thread; false when none could be made.
    static bool Start(DataDirectoryManager* manager);

    void Entry();

private:
    DataDirectoryManager* manager_;
};
