// The two reason lists, "VERBAL" and "COSIGN": ordered texts that live as
// long as the loaded module and are shared by every control in the process.
// The control's thread alone uses them; a mutex keeps a second container
// thread from tearing them all the same.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace nimbrex {

class ReasonLists {
public:
    static ReasonLists& Shared();

    static bool IsValidType(const std::string& type) { return type == "VERBAL" || type == "COSIGN"; }

    // "CLEAR" empties the type's list; anything else is appended, duplicates
    // included. False (nothing changed) for a type other than the two.
    bool Add(const std::string& reason, const std::string& type);
    // The VERBAL list for exactly "VERBAL", the COSIGN list for any other type.
    std::vector<std::string> ListFor(const std::string& type) const;

    // The type last handed to the reason dialog.
    void SetReasonType(const std::string& type);
    std::string ReasonType() const;

private:
    ReasonLists() = default;
    mutable std::mutex mutex_;
    std::vector<std::string> verbal_;
    std::vector<std::string> cosign_;
    std::string reasonType_;
};

}  // namespace nimbrex
