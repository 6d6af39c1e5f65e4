/*
 * Runs a control's property frame without a window of its own. OpenPropertyFrame creates each page
 * from its class id through CreateObject, hands it the control, and shows the frame through the
 * installed presenter or, by default, as a repeated choice prompt. PropertyFrame holds the pages
 * and applies their exchanges on OK and Apply. The presenter and the frame service live in globals
 * under one mutex; each call copies the one it needs under the lock and runs it after releasing,
 * so a presenter may install another without the mutex being taken twice.
 */
#include "platform/com/property_frame.h"

#include <cctype>
#include <iterator>
#include <mutex>

#include "platform/com/object_loader.h"
#include "platform/winapi/prompts.h"
#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

std::mutex g_mutex;
FramePresenter g_presenter;
FrameService g_service;

constexpr FrameButton kButtons[] = {FrameButton::Ok, FrameButton::Cancel, FrameButton::Apply};

// Cancel for anything that names no button: nothing is applied by mistake.
FrameButton ButtonAnswered(const std::string& answer) {
    // Matches the index in kButtons or the name: "0" or "ok" gives OK, "2" or "APPLY" gives Apply,
    // and "3" or "yes" gives Cancel.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (answer == std::to_string(i) || text::EqualsNoCase(answer, FrameButtonName(kButtons[i]))) return kButtons[i];
    }
    return FrameButton::Cancel;
}

std::string FrameText(const PropertyFrame& frame) {
    std::string text;
    for (const auto& page : frame.Pages()) {
        const PageDescription description = page->Description();
        std::string line = description.caption + ":";
        for (const PageText& shown : description.texts) line += " " + shown.text;
        // One line per page in the form "caption: text text", joined by newlines with none after
        // the last.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

const char* FrameButtonName(FrameButton button) {
    switch (button) {
        case FrameButton::Ok: return "OK";
        case FrameButton::Cancel: return "Cancel";
        case FrameButton::Apply: return "Apply";
    }
    return "?";
}

std::string PropertyFrameCaption(const std::string& objectName) {
    return objectName.empty() ? "Properties" : objectName + " Properties";
}

PropertyFrame::PropertyFrame(std::string caption, std::vector<std::shared_ptr<PropertyPage>> pages)
    : caption_(std::move(caption)), pages_(std::move(pages)) {}

HResult PropertyFrame::Press(FrameButton button) {
    if (closed_) return kOk;
    HResult result = kOk;
    if (button != FrameButton::Cancel) {
        for (const auto& page : pages_) {
            const HResult hr = page->Apply();
            // Every page is applied even after a failure; only the first failure is answered.
            if (Failed(hr) && Succeeded(result)) result = hr;
        }
    }
    // Apply never closes; OK closes only when every page applied.
    if (button == FrameButton::Cancel || (button == FrameButton::Ok && Succeeded(result))) {
        closed_ = true;
        closedBy_ = button;
    }
    return result;
}

void InstallFramePresenter(FramePresenter presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_presenter = std::move(presenter);
}

void PresentFrameAsPrompt(PropertyFrame& frame) {
    prompt::Request request;
    request.kind = prompt::Kind::Choice;
    request.caption = frame.Caption();
    request.text = FrameText(frame);
    for (FrameButton button : kButtons) request.choices.push_back(FrameButtonName(button));
    request.initialChoice = 0;
    // Apply, or an OK that failed, leaves the frame open, so the prompt is asked again; a missing
    // answer cancels and ends the loop.
    while (!frame.Closed()) {
        const std::optional<std::string> answer = prompt::Present(request);
        frame.Press(answer ? ButtonAnswered(*answer) : FrameButton::Cancel);
    }
}

HResult OpenPropertyFrame(const PropertyFrameRequest& request, std::string* outcome) {
    if (outcome) outcome->clear();
    if (request.pageIds.empty()) {
        if (outcome) *outcome = "no pages";
        return kOk;
    }
    std::vector<std::shared_ptr<PropertyPage>> pages;
    for (const std::string& id : request.pageIds) {
        std::shared_ptr<DispatchObject> object;
        const HResult hr = CreateObject(id, &object);
        if (Failed(hr)) return hr;
        auto page = std::dynamic_pointer_cast<PropertyPage>(object);
        if (!page) return kNoInterface;
        // Without an object the pages are still created, but given nothing to edit.
        if (request.object) page->SetObjects({request.object});
        pages.push_back(std::move(page));
    }
    PropertyFrame frame(PropertyFrameCaption(request.objectName), pages);
    FramePresenter presenter;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        presenter = g_presenter;
    }
    if (presenter) {
        presenter(frame);
    } else {
        PresentFrameAsPrompt(frame);
    }
    // Closes a frame the presenter left open, so ClosedBy below reads Cancel; on a closed frame
    // this does nothing.
    frame.Press(FrameButton::Cancel);
    // The pages go with the frame; they no longer hold the control.
    for (const auto& page : pages) page->SetObjects({});
    if (outcome) *outcome = FrameButtonName(frame.ClosedBy());
    return kOk;
}

void UseContainerFrame(FrameService service) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_service = std::move(service);
}

HResult RequestPropertyFrame(const PropertyFrameRequest& request, std::string* outcome) {
    FrameService service;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        service = g_service;
    }
    // A service set with UseContainerFrame takes precedence over opening the frame here.
    return service ? service(request, outcome) : OpenPropertyFrame(request, outcome);
}

}  // namespace orvo::com
