// SendFileToHost and GetFileFromHost.
#include "controls/formimage/logic/host_copy.h"
#include "controls/formimage/plenvo_ctrl.h"
#include "platform/msgbox.h"
#include "platform/prompts.h"

namespace plenvo {

// Gathers the five string arguments (customer, port, host name, source, destination) into a
// HostCopyRequest; send picks the direction and the method name in the error text. Returns false
// after a message box when an argument is empty or RefusedHostCopy gives a reason; otherwise it
// returns true only when the built command exits with 0.
bool PlenvoCtrl::CopyWithHost(orvo::com::Invocation& call, bool send) {
    HostCopyRequest request;
    request.send = send;
    request.customer = call.Arg(0).bstr();
    request.port = call.Arg(1).bstr();
    request.hostname = call.Arg(2).bstr();
    request.source = call.Arg(3).bstr();
    request.destination = call.Arg(4).bstr();
    const std::string prefix = std::string("Plenvo Control ") + (send ? "SendFileToHost" : "GetFileFromHost") +
                               " Error: ";
    auto refuse = [&](const std::string& reason) {
        orvo::msgbox::Show(kDefaultCaption, prefix + reason, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
        return false;
    };
    // Checks the raw arguments rather than the request fields, so one empty argument stops the
    // copy before any command is built.
    for (size_t i = 0; i < 5; ++i) {
        if (call.Arg(i).bstr().empty()) return refuse("Missing argument!");
    }
    if (const std::string refused = RefusedHostCopy(request); !refused.empty()) return refuse(refused);
    const std::string command = PscpCommand(installPath_, workingFolder_, request);
    // With the debug switch set, the command is shown in an input box first. The answer is ignored
    // and the copy still runs.
    if (pscpDebug_) orvo::prompt::InputBox("Exe String", "PSCP Debug Enabled", command);
    return RunAndWait(command) == 0;
}

}  // namespace plenvo
