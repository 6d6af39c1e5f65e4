// CImbrelSrvrItem: what a container gets from an embedded document: its
// native data (the document stream), its extent and its picture.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "scanner/core/archive.h"
#include "scanner/core/stored_bytes.h"

namespace imbrel {

class CImbrelDoc;

constexpr int kAspectContent = 1;

struct ItemExtent {
    int cx = 0, cy = 0;  // 0.01 mm
    bool operator==(const ItemExtent&) const = default;
};

// The picture the item draws: anisotropic mapping, window origin 0,0 and
// the extent below; nothing is drawn into it.
struct ItemPicture {
    ItemExtent windowExtent{3000, 3000};
};

class CImbrelSrvrItem {
public:
    CImbrelSrvrItem(CImbrelDoc& doc, bool linked = false) : doc_(doc), linked_(linked) {}

    // Native data: the document stream; a linked item writes nothing.
    std::string Store();
    bool Store(ArchiveWriter& out);
    // False when the stream is no document (nothing is loaded then).
    bool Load(std::shared_ptr<const StoredBytes> stream);
    // 3000 x 3000 for the content aspect; other aspects: the base's answer (none here).
    std::optional<ItemExtent> OnGetExtent(int aspect);
    ItemPicture OnDraw();

    // The object's storage as a container keeps it: a compound file whose
    // stream "Contents" holds the native data. Written atomically.
    bool SaveToStorage(const std::string& path);
    bool LoadFromStorage(const std::string& path, std::string* error = nullptr);

private:
    CImbrelDoc& doc_;
    bool linked_;
};

}  // namespace imbrel
