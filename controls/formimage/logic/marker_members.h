// The control's marker members: the settings the page reads and writes as
// fields, and the two methods that set and clear the markers.
#pragma once

#include "controls/formimage/logic/markers.h"

namespace orvo::com {
class MemberTableBuilder;
}

namespace plenvo {

void AddMarkerMembers(orvo::com::MemberTableBuilder& members, MarkerSettings& settings, Markers& markers);

}  // namespace plenvo
