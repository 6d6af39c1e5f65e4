/*
 * Builds the process's single module object on the first call to LanvikApp. It registers the
 * control and its property page, each with a factory that makes a new shared instance per
 * creation.
 */
#include "controls/launcher/lanvik_module.h"

#include <cstddef>

#include "controls/launcher/lanvik_ctrl.h"
#include "controls/launcher/lanvik_prop_page.h"

extern const char kLanvikTypeLibrary[];
extern const std::size_t kLanvikTypeLibrarySize;

namespace lanvik {

orvo::com::Module& LanvikApp() {
    // The function-local static is initialized once, thread-safely, and is never deleted, so the
    // module lives until the process ends.
    static orvo::com::Module* module = [] {
        auto* created = new orvo::com::Module(kLanvikTypeLibrary, kLanvikTypeLibrarySize);

        orvo::com::ClassRegistration control;
        control.clsid = kLanvikClassId;
        control.progId = kLanvikProgId;
        control.typeName = kLanvikTypeName;
        control.control = true;
        // This is the same value the control reports from MiscStatus.
        control.miscStatus = kLanvikMiscStatus;
        control.toolboxBitmap = 1;
        control.typeLibId = "{BA988124-2DD1-4B60-99D6-1E76F5AD7DC4}";
        control.typeLibVersion = "1.0";
        created->AddClass(control, [] { return std::make_shared<LanvikCtrl>(); });

        orvo::com::ClassRegistration page;
        page.clsid = kLanvikPropPageClassId;
        page.progId = kLanvikPropPageProgId;
        page.typeName = "Lanvik Property Page";
        created->AddClass(page, [] { return std::make_shared<LanvikPropPage>(); });
        return created;
    }();
    return *module;
}

}  // namespace lanvik
