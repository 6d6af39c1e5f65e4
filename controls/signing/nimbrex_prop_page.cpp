#include "controls/signing/nimbrex_prop_page.h"

namespace nimbrex {

// The page has nothing to edit; it says so and where the settings come from.
const char NimbrexPropPage::kText[] =
    "Nimbrex Control has no settings to change here: the page or program that holds it sets them.";

orvo::com::PageDescription NimbrexPropPage::Description() const { return orvo::com::PlaceholderPage(kText); }

}  // namespace nimbrex
