/*
 * Builds dispatch member tables from a type library embedded in a module. EmbeddedTypeLibrary
 * parses each resource once and caches it, and ToMemberInfo converts a declared member into the
 * dispatch layer's MemberInfo. MemberTableBuilder looks each bound name up in one interface, adds
 * it to the table, and records problems instead of failing. Problems then adds the declared
 * members no handler was bound to.
 */
#include "platform/com/member_table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "platform/helpers/text.h"


namespace orvo::com {

// The cache is keyed by the resource's data pointer, not its contents, and a damaged resource
// caches null, so it is not parsed again. The mutex guards concurrent first use.
const TypeLibrary* EmbeddedTypeLibrary(std::string_view resource) {
    static std::mutex mutex;
    static std::map<const char*, std::unique_ptr<TypeLibrary>> parsed;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = parsed.find(resource.data());
    if (found != parsed.end()) return found->second.get();
    auto library = std::make_unique<TypeLibrary>();
    if (Failed(LoadTypeLibrary(resource, library.get()))) library.reset();
    return (parsed[resource.data()] = std::move(library)).get();
}

// Fails when any type text cannot be parsed, or when the member's own type is a reference. The
// params are cleared first, so reusing an info does not pile up parameters.
bool ToMemberInfo(const TypeMember& member, MemberInfo* info) {
    info->id = member.id;
    info->name = member.name;
    info->kind = member.kind;
    info->readOnly = member.readOnly;
    info->helpString = member.helpString;
    info->params.clear();
    bool byRef = false;
    if (!ParseTypeText(member.type, &info->type, &info->elementType, &byRef) || byRef) return false;
    for (const TypeParam& declared : member.params) {
        ParamInfo param;
        param.name = declared.name;
        param.optional = declared.optional;
        if (!ParseTypeText(declared.type, &param.type, &param.elementType, &param.byRef)) return false;
        info->params.push_back(param);
    }
    return true;
}

// Members whose types cannot be converted are silently left out.
std::vector<MemberInfo> EventMembers(const TypeInterface& events) {
    std::vector<MemberInfo> members;
    for (const TypeMember& member : events.members) {
        MemberInfo info;
        if (ToMemberInfo(member, &info)) members.push_back(info);
    }
    return members;
}

MemberTableBuilder::MemberTableBuilder(DispatchTable* table, const TypeInterface* iface)
    : table_(table), iface_(iface) {
    // A null interface is recorded once here. Lookup then fails for every name without adding more
    // problems.
    if (!iface_) problems_.push_back("no such interface");
}

// The name match ignores case and the first match decides. A match of the wrong kind or with an
// unparsable type is reported and not searched past.
bool MemberTableBuilder::Lookup(const std::string& name, MemberKind kind, MemberInfo* info) {
    if (!iface_) return false;
    for (const TypeMember& member : iface_->members) {
        if (!text::EqualsNoCase(member.name, name)) continue;
        if (member.kind != kind) {
            problems_.push_back(name + (kind == MemberKind::Method ? " is not a method" : " is not a property"));
            return false;
        }
        if (!ToMemberInfo(member, info)) {
            problems_.push_back("unknown type in " + name);
            return false;
        }
        return true;
    }
    problems_.push_back("unknown " + name);
    return false;
}

void MemberTableBuilder::Method(const std::string& name, Handler call) {
    MemberInfo info;
    // A failed lookup leaves the member unbound, so Problems also lists it as having no handler.
    if (!Lookup(name, MemberKind::Method, &info)) return;
    table_->AddMethod(info, std::move(call));
    bound_.push_back(info.id);
}

void MemberTableBuilder::Property(const std::string& name, Handler get, Handler put) {
    MemberInfo info;
    if (!Lookup(name, MemberKind::Property, &info)) return;
    // A put handler must be given exactly when the property is writable.
    if (info.readOnly && put) {
        problems_.push_back(name + " is read-only");
        return;
    }
    if (!info.readOnly && !put) {
        problems_.push_back("no put handler for " + name);
        return;
    }
    table_->AddProperty(info, std::move(get), std::move(put));
    bound_.push_back(info.id);
}

// The unbound members are computed when this is called, so it should be called after every member
// has been bound.
std::vector<std::string> MemberTableBuilder::Problems() const {
    std::vector<std::string> problems = problems_;
    if (iface_) {
        for (const TypeMember& member : iface_->members) {
            if (std::find(bound_.begin(), bound_.end(), member.id) == bound_.end()) {
                problems.push_back("no handler for " + member.name);
            }
        }
    }
    return problems;
}

}  // namespace orvo::com
