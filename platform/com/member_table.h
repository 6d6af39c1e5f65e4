// Member tables built from a module's embedded type library, so that an
// id, a name, a type and an argument list are declared once, in the
// library. A control names each member and gives its handler; the builder
// takes everything else from the interface and reports names the library
// lacks and members left without a handler.
//
//   MemberTableBuilder members(&table(), EmbeddedTypeLibrary(resource)->FindInterface("_Pad"));
//   members.Method("Clear", [this](Invocation& call) { ...; return kOk; });
//   members.Field("Caption", &caption_);
//   members.Property("Picture", getter, setter);
//   assert(members.Problems().empty());   // a test checks this per control
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"

namespace orvo::com {

// The library in `resource`, parsed once per resource for the life of the
// process; null when the resource is damaged.
const TypeLibrary* EmbeddedTypeLibrary(std::string_view resource);

// A declared member as the dispatch layer sees it; false when a type is unknown.
bool ToMemberInfo(const TypeMember& member, MemberInfo* info);

// The members of an event interface, for a control's connection point.
std::vector<MemberInfo> EventMembers(const TypeInterface& events);

class MemberTableBuilder {
public:
    // `iface` may be null: every name is then a problem.
    MemberTableBuilder(DispatchTable* table, const TypeInterface* iface);

    void Method(const std::string& name, Handler call);
    void Property(const std::string& name, Handler get, Handler put = {});
    // A property backed by a field; its declared type must match the field's.
    template <typename T>
    void Field(const std::string& name, T* field, std::function<void()> changed = {}) {
        MemberInfo info;
        if (!Lookup(name, MemberKind::Property, &info)) return;
        if (!info.params.empty()) {
            problems_.push_back(name + " takes arguments");
            return;
        }
        if (info.type != FieldType<T>::kType) {
            problems_.push_back("type of " + name + " differs from its field");
            return;
        }
        table_->AddField(info.id, info.name, field, std::move(changed), info.helpString);
        bound_.push_back(info.id);
    }

    // "unknown NAME", "NAME is not a method", "no handler for NAME", ...
    std::vector<std::string> Problems() const;

private:
    bool Lookup(const std::string& name, MemberKind kind, MemberInfo* info);

    DispatchTable* table_;
    const TypeInterface* iface_;
    std::vector<DispId> bound_;
    std::vector<std::string> problems_;
};

}  // namespace orvo::com
