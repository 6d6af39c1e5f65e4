// CInPlaceFrame: the document's windows while a container has it active in
// place. The frame (the view inside its resize bar, a drop target for
// document files) and toolbar 4 are top-level windows of this process that
// the container embeds in its own window and frame over XEmbed; the toolkit
// starts when the first activation asks for them, so a server that is only
// embedded never needs a display.
#pragma once

#include <memory>

#include "scanner/server/in_place_ui.h"

namespace imbrel {

std::unique_ptr<InPlaceUi> MakeWxInPlaceUi();

}  // namespace imbrel
