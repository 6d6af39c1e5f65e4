/*
 * Holds the parameters and profiles in three ordered maps keyed by name or title. Because the maps
 * are ordered, GetTitles and the name lists come back sorted by byte order (titles "b", "a" give
 * "a", "b"), and that is the order the writer emits them in. Profiles are owned through unique_ptr
 * and created on the first value or token set for a title.
 */
#include "launcher/app/connection_store.h"

bool ConnectionStore::HasConnection(const std::string& title) const { return connections_.count(title) != 0; }

Connection* ConnectionStore::FindConnection(const std::string& title) {
    auto it = connections_.find(title);
    return it == connections_.end() ? nullptr : it->second.get();
}

const Connection* ConnectionStore::FindConnection(const std::string& title) const {
    auto it = connections_.find(title);
    return it == connections_.end() ? nullptr : it->second.get();
}

std::string ConnectionStore::GetConnectionValue(const std::string& title, const std::string& key) const {
    const Connection* connection = FindConnection(title);
    return connection ? connection->GetValue(key) : std::string();
}

void ConnectionStore::SetConnectionValue(const std::string& title, const std::string& key,
                                         const std::string& value) {
    // An empty key returns before operator[] could insert an empty slot for a new title.
    if (key.empty()) return;
    // operator[] inserts a null pointer for a new title, which is filled just below; an empty
    // title is a valid key.
    auto& slot = connections_[title];
    if (!slot) slot = std::make_unique<Connection>();
    slot->SetValue(key, value);
}

void ConnectionStore::SetClientToken(const std::string& title, const std::string& key, const std::string& value) {
    // The same empty-key guard as SetConnectionValue, so an empty key creates no profile.
    if (key.empty()) return;
    auto& slot = connections_[title];
    if (!slot) slot = std::make_unique<Connection>();
    slot->SetClientToken(key, value);
}

// Erasing an absent title does nothing.
void ConnectionStore::RemoveConnection(const std::string& title) { connections_.erase(title); }

void ConnectionStore::Clear() { connections_.clear(); }

// `def` is returned only when the name was never set; a stored false comes back as false.
bool ConnectionStore::GetBoolParameter(const std::string& name, bool def) const {
    auto it = boolParameters_.find(name);
    return it == boolParameters_.end() ? def : it->second;
}

std::string ConnectionStore::GetParameter(const std::string& name, const std::string& def) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() ? def : it->second;
}

void ConnectionStore::SetBoolParameter(const std::string& name, bool value) { boolParameters_[name] = value; }

void ConnectionStore::SetParameter(const std::string& name, const std::string& value) { parameters_[name] = value; }

std::vector<std::string> ConnectionStore::GetTitles() const {
    std::vector<std::string> titles;
    for (const auto& entry : connections_) titles.push_back(entry.first);
    return titles;
}

std::vector<std::string> ConnectionStore::GetBoolParameterNames() const {
    std::vector<std::string> names;
    for (const auto& entry : boolParameters_) names.push_back(entry.first);
    return names;
}

std::vector<std::string> ConnectionStore::GetParameterNames() const {
    std::vector<std::string> names;
    for (const auto& entry : parameters_) names.push_back(entry.first);
    return names;
}
