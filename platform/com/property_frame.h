// The property frame: what a container shows for a control's "Properties"
// verb. The control names its pages by class id; the container creates
// them, titles the frame with the control's type name ("Lanvik Control
// Properties"), shows a tab per page and OK, Cancel and Apply. OK and Apply
// run every page's data exchange.
//
// How the frame is shown is the container's: a window (platform/com/wx/
// wx_property_frame.h) or, by default, a prompt (platform/winapi/prompts.h) that a
// script answers with OK, Cancel or Apply, that is recorded, and that counts
// as cancelled when nobody answers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/property_page.h"

namespace orvo::com {

enum class FrameButton { Ok, Cancel, Apply };

// "OK", "Cancel", "Apply".
const char* FrameButtonName(FrameButton button);

// What a control asks of its container for its "Properties" verb.
struct PropertyFrameRequest {
    std::string objectName;                  // the control's type name
    std::vector<std::string> pageIds;        // class ids of its pages, in order
    std::shared_ptr<DispatchObject> object;  // what the pages edit
};

// "NAME Properties" ("Properties" without a name).
std::string PropertyFrameCaption(const std::string& objectName);

// The frame without a window: its caption, its pages and what its buttons do.
class PropertyFrame {
public:
    PropertyFrame(std::string caption, std::vector<std::shared_ptr<PropertyPage>> pages);

    const std::string& Caption() const { return caption_; }
    const std::vector<std::shared_ptr<PropertyPage>>& Pages() const { return pages_; }

    // OK and Apply run every page's exchange and answer the first failure;
    // OK then closes the frame unless an exchange failed (the user may mend
    // the page). Cancel closes it. Pressing a closed frame does nothing.
    HResult Press(FrameButton button);
    bool Closed() const { return closed_; }
    // The button that closed the frame; Cancel while it is open.
    FrameButton ClosedBy() const { return closedBy_; }

private:
    std::string caption_;
    std::vector<std::shared_ptr<PropertyPage>> pages_;
    bool closed_ = false;
    FrameButton closedBy_ = FrameButton::Cancel;
};

// Shows the frame until it is closed; a frame still open when it returns
// counts as cancelled.
using FramePresenter = std::function<void(PropertyFrame& frame)>;

// The container's presenter; an empty one brings back the default,
// PresentFrameAsPrompt.
void InstallFramePresenter(FramePresenter presenter);

// The frame as a prompt: a choice of "OK", "Cancel" and "Apply" captioned
// with the frame's caption, its text each page's tab and static texts. An
// answer is a button's name (any letter case) or its index; it is asked
// again after Apply (or an OK whose exchange failed). No answer, or another
// one, cancels.
void PresentFrameAsPrompt(PropertyFrame& frame);

// The container's side: creates every page by its class id (through the
// registry), hands it the object, and shows the frame. `outcome` is the
// button that closed it, or "no pages". A page that cannot be created
// answers its creation's result (kNoInterface: not a property page) and
// nothing is shown.
HResult OpenPropertyFrame(const PropertyFrameRequest& request, std::string* outcome);

// The control's side: the container's frame. In a module the container's
// service (HostServices::propertyFrame), else OpenPropertyFrame.
using FrameService = std::function<HResult(const PropertyFrameRequest& request, std::string* outcome)>;
void UseContainerFrame(FrameService service);
HResult RequestPropertyFrame(const PropertyFrameRequest& request, std::string* outcome);

}  // namespace orvo::com
