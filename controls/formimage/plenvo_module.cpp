/*
 * Builds the COM module that serves the form image control and its registry class from the
 * embedded type library. The first call to PlenvoApp sets the scripting and initialising flags,
 * supplies the toolkit forms and registers both classes, each with a factory that makes a fresh
 * object per creation. Later calls return the same module, which is never freed.
 */
#include "controls/formimage/plenvo_module.h"

#include <cstddef>

#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/plenvo_questions.h"
#include "controls/formimage/registry_object.h"

extern const char kPlenvoTypeLibrary[];
extern const std::size_t kPlenvoTypeLibrarySize;

namespace plenvo {

orvo::com::Module& PlenvoApp() {
    // The function-local static is initialised once, thread-safely, so the flags, forms and
    // registrations happen on the first call only.
    static orvo::com::Module* module = [] {
        // The module's start: every control it serves is safe for scripting
        // and for initialising.
        SafeForScripting() = true;
        SafeForInitialising() = true;
        // Containers that show toolkit dialogs show the control's own forms.
        SupplyPlenvoForms();
        auto* created = new orvo::com::Module(kPlenvoTypeLibrary, kPlenvoTypeLibrarySize);

        orvo::com::ClassRegistration control;
        control.clsid = kPlenvoClassId;
        control.progId = kPlenvoProgId;
        control.typeName = "Plenvo";
        control.control = true;
        control.toolboxBitmap = 30000;
        control.typeLibId = kPlenvoTypeLibId;
        control.typeLibVersion = "1a8.1";
        created->AddClass(control, [] { return std::make_shared<PlenvoCtrl>(); });

        orvo::com::ClassRegistration registry;
        registry.clsid = kRegistryObjectClassId;
        registry.progId = "OrvoPlenvo.cRegistry";
        registry.typeName = "cRegistry";
        registry.typeLibId = kPlenvoTypeLibId;
        registry.typeLibVersion = "1a8.1";
        created->AddClass(registry, [] { return std::make_shared<RegistryObject>(); });
        return created;
    }();
    return *module;
}

}  // namespace plenvo
