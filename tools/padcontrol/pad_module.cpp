// The shared object's module: the pad and capture stand-ins, refusing to
// be made when the script says so (a control that is not installed).
#include <cstddef>
#include <cstdlib>

#include "platform/com/server_module.h"
#include "tools/padcontrol/capture_window.h"
#include "tools/padcontrol/pad_controls.h"

extern const char kPadControlsTypeLibrary[];
extern const std::size_t kPadControlsTypeLibrarySize;

namespace padcontrol {
namespace {

// Built once on the first call as a function-local static and kept for the process; both classes
// share the registration fields set by the lambda.
orvo::com::Module& PadModule() {
    static orvo::com::Module* module = [] {
        auto* created = new orvo::com::Module(kPadControlsTypeLibrary, kPadControlsTypeLibrarySize);
        auto registration = [](const char* clsid, const char* progId, const char* typeName) {
            orvo::com::ClassRegistration info;
            info.clsid = clsid;
            info.progId = progId;
            info.typeName = typeName;
            info.control = true;
            info.typeLibId = "{5C0B7E1A-3F2D-4B8E-9A61-2D7C4E8F1B30}";
            info.typeLibVersion = "1.0";
            return info;
        };
        created->AddClass(registration(orvo::pad::kPadClassId, "PadStandIn.Pad.1", "Signature pad stand-in"),
                          []() -> std::shared_ptr<orvo::com::DispatchObject> {
                              // Counts pads made in this process, across every script, for
                              // pad-limit.
                              static int made = 0;
                              // Reread on each creation so a test can change the script between
                              // controls.
                              const PadScript script = LoadPadScript();
                              // A refused creation returns null without writing a record line.
                              if (script.Refuses("pad")) return nullptr;
                              // "pad-limit = N": a pad that goes away after N controls.
                              if (auto limit = script.Get("pad-limit"); limit && made >= std::atoi(limit->c_str())) {
                                  Record("pad refused");
                                  return nullptr;
                              }
                              ++made;
                              return std::make_shared<PadControl>(MakePadWindow);
                          });
        created->AddClass(registration(orvo::pad::kCaptureClassId, "PadStandIn.Capture.1", "Signature capture stand-in"),
                          []() -> std::shared_ptr<orvo::com::DispatchObject> {
                              // The capture control keeps no count; only refuse-create stops it.
                              if (LoadPadScript().Refuses("capture")) return nullptr;
                              return std::make_shared<CaptureControl>(MakeCaptureWindow);
                          });
        return created;
    }();
    return *module;
}

}  // namespace
}  // namespace padcontrol

ORVO_COM_SERVER_MODULE(padcontrol::PadModule)
