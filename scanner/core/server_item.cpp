#include "scanner/core/server_item.h"

#include "platform/paths.h"
#include "scanner/core/compound_file.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"

namespace imbrel {

std::string CImbrelSrvrItem::Store() {
    WriteTrace("CImbrelSrvItem::Serialize");
    if (linked_) return std::string();
    WriteTrace("CImbrelSrvItem::Serialize - Getting document");
    WriteTrace("CImbrelSrvItem::Serialize - asserting document");
    WriteTrace("CImbrelSrvItem::Serialize - running serialize on document");
    return doc_.StoreStream();
}

void CImbrelSrvrItem::Load(const std::string& stream) {
    WriteTrace("CImbrelSrvItem::Serialize");
    if (linked_) return;
    WriteTrace("CImbrelSrvItem::Serialize - Getting document");
    WriteTrace("CImbrelSrvItem::Serialize - asserting document");
    WriteTrace("CImbrelSrvItem::Serialize - running serialize on document");
    doc_.LoadStream(stream);
}

std::optional<ItemExtent> CImbrelSrvrItem::OnGetExtent(int aspect) {
    WriteTrace("CImbrelSrvItem::OnGetExtent");
    if (aspect != kAspectContent) return std::nullopt;
    return ItemExtent{3000, 3000};
}

ItemPicture CImbrelSrvrItem::OnDraw() {
    WriteTrace("CImbrelSrvItem::onDraw");
    return ItemPicture{};
}

bool CImbrelSrvrItem::SaveToStorage(const std::string& path) {
    std::string file;
    return BuildCompoundFile("Contents", Store(), &file) && orvo::paths::WriteFileAtomic(path, file);
}

bool CImbrelSrvrItem::LoadFromStorage(const std::string& path, std::string* error) {
    std::string file, stream;
    if (!orvo::paths::ReadFile(path, &file)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    if (!ReadCompoundStream(file, "Contents", &stream, error)) return false;
    Load(stream);
    return true;
}

}  // namespace imbrel
