/*
 * Builds and runs the modal dialog that shows a PropertyFrame. Each page's description becomes a
 * notebook tab of static texts, placed in dialog units that are converted to pixels with the page
 * font's measured base units. The OK, Cancel and Apply buttons, and closing the window, all reach
 * the frame through Press. The modal loop ends only when the frame reports itself Closed, and the
 * result is chosen from ClosedBy. An optional FrameShown callback runs from inside that loop.
 */
#include "platform/com/wx/wx_property_frame.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orvo::com {

namespace {

wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The page's dialog font; the toolkit substitutes a face it lacks.
wxFont DialogFont(const PageDescription& description) {
    // A page with no positive point size gets 8 points; an empty face leaves the toolkit's default
    // face.
    wxFontInfo info(description.fontPoints > 0 ? description.fontPoints : 8);
    if (!description.fontFace.empty()) info.FaceName(ToWx(description.fontFace));
    wxFont font(info);
    // A font the toolkit cannot build falls back to the normal GUI font.
    return font.IsOk() ? font : *wxNORMAL_FONT;
}

wxPanel* BuildPage(wxWindow* book, const PageDescription& description) {
    auto* page = new wxPanel(book);
    const wxFont font = DialogFont(description);
    // The font is set on the page before measuring, so the base units match the font the page's
    // texts are drawn in.
    page->SetFont(font);
    const DialogBaseUnits base = MeasureDialogFont(page, font);
    const Rect size = DialogToPixels(Rect{0, 0, description.width, description.height}, base);
    // The page's own size, in dialog units, becomes its minimum size, so the notebook and the
    // later Fit make room for it.
    page->SetMinSize(wxSize(size.Width(), size.Height()));
    for (const PageText& shown : description.texts) {
        const Rect area = DialogToPixels(shown.area, base);
        auto* text = new wxStaticText(page, wxID_ANY, ToWx(shown.text), wxPoint(area.left, area.top),
                                      wxSize(area.Width(), area.Height()), wxST_NO_AUTORESIZE);
        // wxST_NO_AUTORESIZE keeps each text at its area, and Wrap breaks the text into lines at
        // that area's width.
        text->Wrap(area.Width());
    }
    return page;
}

}  // namespace

DialogBaseUnits MeasureDialogFont(wxWindow* window, const wxFont& font) {
    // A client DC of the window gives the screen metrics of the font as it will be shown there.
    wxClientDC dc(window);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(kDialogMeasureText);
    return BaseUnitsFromFont(extent.GetWidth(), dc.GetCharHeight());
}

void ShowWxPropertyFrame(PropertyFrame& frame, wxWindow* parent, const FrameShown& whileShown) {
    wxDialog dialog(parent, wxID_ANY, ToWx(frame.Caption()));
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* book = new wxNotebook(&dialog, wxID_ANY);
    for (const auto& page : frame.Pages()) {
        // Each page's Description is taken once, when the dialog is built.
        const PageDescription description = page->Description();
        book->AddPage(BuildPage(book, description), ToWx(description.caption));
    }
    column->Add(book, 1, wxEXPAND | wxALL, 7);
    // The platform's order: OK, Cancel, Apply at the right.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    const struct {
        wxWindowID id;
        FrameButton button;
    } kButtons[] = {{wxID_OK, FrameButton::Ok}, {wxID_CANCEL, FrameButton::Cancel}, {wxID_APPLY, FrameButton::Apply}};
    for (const auto& entry : kButtons) {
        buttons->Add(new wxButton(&dialog, entry.id, FrameButtonName(entry.button)), 0, wxLEFT, 6);
    }
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    // Fit sizes the dialog to the largest page's minimum size plus the button row.
    dialog.SetSizerAndFit(column);
    dialog.SetEscapeId(wxID_CANCEL);
    dialog.SetAffirmativeId(wxID_OK);

    auto press = [&](FrameButton button) {
        frame.Press(button);
        // The dialog ends only once the frame reports itself Closed: a ClosedBy of Ok gives
        // wxID_OK, and any other button gives wxID_CANCEL. The IsModal check means EndModal is
        // called only while the loop runs.
        if (frame.Closed() && dialog.IsModal()) dialog.EndModal(frame.ClosedBy() == FrameButton::Ok ? wxID_OK : wxID_CANCEL);
    };
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        for (const auto& entry : kButtons) {
            // Returning without Skip consumes the click, so the toolkit's default OK and Cancel
            // handling cannot end the dialog while the frame is still open. Clicks from other
            // buttons are skipped on.
            if (event.GetId() == entry.id) return press(entry.button);
        }
        event.Skip();
    });
    // Closing from the title bar acts as Cancel. Because the event is not skipped, the toolkit's
    // own close handling does not run.
    dialog.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { press(FrameButton::Cancel); });
    dialog.CentreOnParent();
    // CallAfter queues the callback, so it runs after ShowModal has started its loop.
    if (whileShown) dialog.CallAfter([&] { whileShown(frame, dialog); });
    dialog.ShowModal();
}

FramePresenter WxFramePresenter(wxWindow* parent, FrameShown whileShown) {
    // Copies of parent and the callback are kept in the presenter, so whileShown stays valid after
    // this call returns.
    return [parent, whileShown](PropertyFrame& frame) { ShowWxPropertyFrame(frame, parent, whileShown); };
}

}  // namespace orvo::com
