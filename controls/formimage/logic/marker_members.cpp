/*
 * Adds the marker settings to the page's member table as fields bound by address, and adds
 * SetMarkers and ClearMarkers as methods that call into Markers. Both settings and markers are
 * held by reference, so they must outlive the table.
 */
#include "controls/formimage/logic/marker_members.h"

#include "platform/com/member_table.h"

namespace plenvo {

using orvo::com::Invocation;
using orvo::com::kOk;

void AddMarkerMembers(orvo::com::MemberTableBuilder& m, MarkerSettings& settings, Markers& markers) {
    m.Field("MarkerString", &settings.MarkerString);
    m.Field("CurrentColor", &settings.CurrentColor);
    m.Field("CurrentShape", &settings.CurrentShape);
    m.Field("CurrentSize", &settings.CurrentSize);
    m.Field("CircleRadius", &settings.CircleRadius);
    m.Field("CurrentFill", &settings.CurrentFill);
    m.Field("CurrentLabel", &settings.CurrentLabel);
    m.Field("LineDrawWidth", &settings.LineDrawWidth);
    m.Field("DELIM1", &settings.DELIM1);
    m.Field("DELIM2", &settings.DELIM2);
    m.Field("SizeMultiplier", &settings.SizeMultiplier);
    m.Field("SquareMod", &settings.SquareMod);
    m.Field("DrawLabelOnLine", &settings.DrawLabelOnLine);
    // The first argument is taken as a string and handed on whole; the method reports kOk.
    m.Method("SetMarkers", [&markers](Invocation& call) {
        markers.SetMarkers(call.Arg(0).bstr());
        return kOk;
    });
    m.Method("ClearMarkers", [&markers](Invocation&) {
        markers.ClearMarkers();
        return kOk;
    });
}

}  // namespace plenvo
