#include "controls/signing/nimbrex_prop_page.h"

namespace nimbrex {

const char NimbrexPropPage::kText[] = "TODO: Place controls to manipulate properties of Nimbrex Control on this dialog.";

orvo::com::PageDescription NimbrexPropPage::Description() const { return orvo::com::PlaceholderPage(kText); }

}  // namespace nimbrex
