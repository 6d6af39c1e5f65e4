/*
 * Gives a container the embedded document's native data: Store and Load hand the document stream
 * straight to the document, except for a linked item, which answers true without touching it.
 * SaveToStorage has the document write a compound file whose native data comes from Store.
 * LoadFromStorage opens the "Contents" stream of a private copy of the file and feeds it to Load.
 * The extent is fixed at 3000 by 3000 and the picture has nothing drawn into it.
 */
#include "scanner/core/server_item.h"

#include "platform/helpers/paths.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"

namespace imbrel {

// The writer's bytes are returned whatever the inner Store answers.
std::string CImbrelSrvrItem::Store() {
    ArchiveWriter out;
    Store(out);
    return out.Bytes();
}

bool CImbrelSrvrItem::Store(ArchiveWriter& out) {
    WriteTrace("CImbrelSrvItem::Serialize");
    // A linked item writes nothing here and still answers true.
    if (linked_) return true;
    WriteTrace("CImbrelSrvItem::Serialize - Getting document");
    WriteTrace("CImbrelSrvItem::Serialize - asserting document");
    WriteTrace("CImbrelSrvItem::Serialize - running serialize on document");
    return doc_.StoreStream(out);
}

bool CImbrelSrvrItem::Load(std::shared_ptr<const StoredBytes> stream) {
    WriteTrace("CImbrelSrvItem::Serialize");
    if (linked_) return true;
    WriteTrace("CImbrelSrvItem::Serialize - Getting document");
    WriteTrace("CImbrelSrvItem::Serialize - asserting document");
    WriteTrace("CImbrelSrvItem::Serialize - running serialize on document");
    return doc_.LoadStream(std::move(stream));
}

std::optional<ItemExtent> CImbrelSrvrItem::OnGetExtent(int aspect) {
    WriteTrace("CImbrelSrvItem::OnGetExtent");
    // Only the content aspect has an extent; any other aspect yields no value.
    if (aspect != kAspectContent) return std::nullopt;
    return ItemExtent{3000, 3000};
}

ItemPicture CImbrelSrvrItem::OnDraw() {
    WriteTrace("CImbrelSrvItem::onDraw");
    return ItemPicture{};
}

bool CImbrelSrvrItem::SaveToStorage(const std::string& path) {
    // Store is the writer callback, so the compound file holds the same bytes that Store()
    // returns.
    return doc_.WriteDocumentFile(path, DocumentForm::Compound, nullptr,
                                  [this](ArchiveWriter& out) { return Store(out); });
}

bool CImbrelSrvrItem::LoadFromStorage(const std::string& path, std::string* error) {
    // The pages read their images from a private copy: the container may
    // write its storage again while they are open.
    int fd = CreatePrivateCopy(path);
    // A failed copy is reported here; when the stream cannot be opened, the message is left to
    // OpenCompoundStream.
    if (fd < 0) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::shared_ptr<const StoredBytes> stream = OpenCompoundStream(fd, "Contents", error);
    if (!stream) return false;
    // A stream that Load rejects gets its own message, naming the path.
    if (!Load(std::move(stream))) {
        if (error) *error = path + " holds no Imbrel document";
        return false;
    }
    return true;
}

}  // namespace imbrel
