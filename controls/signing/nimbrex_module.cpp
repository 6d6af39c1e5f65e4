/*
 * Builds the process's single COM module on first use and registers two creatable classes: the
 * signing control and its property page. Each class gets a factory that makes a fresh shared
 * instance. The toolkit forms are supplied to the prompt seam before the module is created, so
 * they are in place before any class can be created through it.
 */
#include "controls/signing/nimbrex_module.h"

#include <cstddef>

#include "controls/signing/nimbrex_ctrl.h"
#include "controls/signing/nimbrex_prop_page.h"
#include "controls/signing/ui/signing_forms.h"
#include "platform/com/object_safety.h"

// The module's type library as a byte block and its length. Both are only declared here and are
// passed together to the module.
extern const char kNimbrexTypeLibrary[];
extern const std::size_t kNimbrexTypeLibrarySize;

namespace nimbrex {

orvo::com::Module& NimbrexApp() {
    // The function-local static runs this lambda once, so every later call returns the same
    // module. The module is never deleted.
    static orvo::com::Module* module = [] {
        // Containers that show toolkit dialogs show the control's own forms.
        SupplySigningForms();
        auto* created = new orvo::com::Module(kNimbrexTypeLibrary, kNimbrexTypeLibrarySize);

        orvo::com::ClassRegistration control;
        control.clsid = kNimbrexClassId;
        control.progId = kNimbrexProgId;
        control.typeName = kNimbrexTypeName;
        control.control = true;
        control.miscStatus = kNimbrexMiscStatus;
        control.toolboxBitmap = 1;
        control.typeLibId = kNimbrexTypeLibId;
        control.typeLibVersion = "2.2";
        // These two categories mark the control as safely scriptable and safely initializable from
        // persisted data.
        control.categories = {{orvo::com::kCategorySafelyScriptable, "Controls that are safely scriptable"},
                              {orvo::com::kCategorySafelyInitializable, "Controls safely initializable from persistent data"}};
        // Only this registration sets control, misc-status, toolbox bitmap, type library and
        // categories. The page below registers just its class id, ProgID and type name.
        created->AddClass(control, [] { return std::make_shared<NimbrexCtrl>(); });

        orvo::com::ClassRegistration page;
        page.clsid = kNimbrexPropPageClassId;
        page.progId = kNimbrexPropPageProgId;
        page.typeName = "Nimbrex Property Page";
        created->AddClass(page, [] { return std::make_shared<NimbrexPropPage>(); });
        return created;
    }();
    return *module;
}

}  // namespace nimbrex
