/*
 * Keeps one process-wide pair of reason lists and the reason type last handed to the dialog. Every
 * member locks the one mutex before touching them.
 */
#include "controls/signing/logic/reason_lists.h"

namespace nimbrex {

ReasonLists& ReasonLists::Shared() {
    // A function-local static, so it is created once, on first use, however many controls ask.
    static ReasonLists* lists = new ReasonLists;  // lives until the module unloads
    return *lists;
}

bool ReasonLists::Add(const std::string& reason, const std::string& type) {
    // Checked before locking; an invalid type changes nothing.
    if (!IsValidType(type)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string>& list = type == "VERBAL" ? verbal_ : cosign_;
    if (reason == "CLEAR") {
        list.clear();
    } else {
        list.push_back(reason);
    }
    return true;
}

std::vector<std::string> ReasonLists::ListFor(const std::string& type) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, so the caller's list stays stable after the lock is released.
    return type == "VERBAL" ? verbal_ : cosign_;
}

void ReasonLists::SetReasonType(const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex_);
    reasonType_ = type;
}

std::string ReasonLists::ReasonType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reasonType_;
}

}  // namespace nimbrex
