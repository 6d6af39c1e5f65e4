// The files an update still has to fetch, in manifest order. Whether an
// entry is listed and taking it off are asked once per reply: at 20,000
// files a search of the whole list each time cost a second, so membership
// is kept in a hash set beside the order.
#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

struct ManifestEntry;

class FetchList {
public:
    void Clear() {
        order_.clear();
        listed_.clear();
    }
    void Add(ManifestEntry* entry) {
        if (listed_.insert(entry).second) order_.push_back(entry);
    }
    bool Contains(const ManifestEntry* entry) const { return listed_.count(entry) != 0; }
    void Remove(const ManifestEntry* entry) {
        listed_.erase(entry);
        // The order keeps the entry until it is read or refilled.
        if (listed_.empty()) order_.clear();
    }
    size_t Size() const { return listed_.size(); }
    // The entries still listed, in the order they were added.
    std::vector<ManifestEntry*> InOrder() const {
        std::vector<ManifestEntry*> entries;
        entries.reserve(listed_.size());
        for (ManifestEntry* entry : order_) {
            if (listed_.count(entry)) entries.push_back(entry);
        }
        return entries;
    }

private:
    std::vector<ManifestEntry*> order_;
    std::unordered_set<const ManifestEntry*> listed_;
};
