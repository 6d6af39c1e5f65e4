// cRegistry as a creatable dispatch object: the registry class's members
// for a page's scripts.
#pragma once

#include "controls/formimage/logic/registry_class.h"
#include "platform/com/dispatch.h"

namespace plenvo {

extern const char kRegistryObjectClassId[];

class RegistryObject : public orvo::com::DispatchObject {
public:
    RegistryObject();
    RegistryClass& Registry() { return registry_; }
    const std::vector<std::string>& MemberProblems() const { return memberProblems_; }

private:
    void BuildMembers();
    RegistryClass registry_;
    std::vector<std::string> memberProblems_;
};

// Between the values of a dispatch call and those of the class.
RegData ToRegData(const orvo::com::Variant& value);
orvo::com::Variant FromRegData(const RegData& value);

}  // namespace plenvo
