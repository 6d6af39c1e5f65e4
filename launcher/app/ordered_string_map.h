// A string-to-string map that remembers the order in which keys were first
// added. Client tokens and host settings keep the order of the document they
// came from: a sorted map would put "client_token<10" before "client_token<2".
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class OrderedStringMap {
public:
    using Entry = std::pair<std::string, std::string>;

    // Replaces the value of an existing key in place; a new key goes last.
    void Set(const std::string& key, const std::string& value) {
        auto it = index_.find(key);
        if (it != index_.end()) {
            entries_[it->second].second = value;
            return;
        }
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, value);
    }

    const std::string* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    bool Contains(const std::string& key) const { return index_.count(key) != 0; }

    // The value, or "" when the key is absent.
    std::string Get(const std::string& key) const {
        const std::string* value = Find(key);
        return value ? *value : std::string();
    }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        keys.reserve(entries_.size());
        for (const Entry& entry : entries_) keys.push_back(entry.first);
        return keys;
    }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    void Clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};
