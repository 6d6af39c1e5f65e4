/*
 * Describes the property page as a placeholder showing its one static text.
 */
#include "controls/launcher/lanvik_prop_page.h"

namespace lanvik {

const char LanvikPropPage::kText[] = "TODO: Place controls to manipulate properties of Lanvik Control on this dialog.";

orvo::com::PageDescription LanvikPropPage::Description() const { return orvo::com::PlaceholderPage(kText); }

}  // namespace lanvik
