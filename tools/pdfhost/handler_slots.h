// The registered handler's functions as the viewer calls them when it signs
// or validates.
#pragma once

#include <string>

#include "platform/pdfviewer/handler_record.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {

// The function of the record's slot at `offset`; null when the record has
// no such slot or it holds no callback of the viewer.
template <class Proc>
Proc SlotProc(uint32_t offset) {
    Viewer& viewer = Viewer::Instance();
    PvHandlerRecord* record = viewer.Record();
    if (!record || offset >= record->slot[0]) return nullptr;
    return reinterpret_cast<Proc>(viewer.ProcOfSlot(record->slot[PvSlotIndex(offset)]));
}

// What the handler recorded as its last error (the text property
// "exception" of the default engine); "" when it recorded nothing.
inline std::string HandlerError() {
    auto textProperty = SlotProc<PvTextPropertyProc>(kPvSlotTextProperty);
    if (!textProperty) return "";
    Viewer& viewer = Viewer::Instance();
    PvText text = textProperty(nullptr, "exception", 0);
    std::string said = text && viewer.IsLiveText(text) ? text->text : "";
    if (text && viewer.IsLiveText(text)) viewer.DestroyText(text);
    return said;
}

}  // namespace pdfhost
