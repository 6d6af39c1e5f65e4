/*
 * Paints the toolbar buttons and the program icon into 24-bit bitmaps through a wxMemoryDC, so no
 * image files are loaded, and fills a toolbar from a fixed table. Each tool icon is a 16 x 15
 * light-grey tile with a dark outline drawing chosen by its ToolIcon. AddProgramTools walks the
 * table in order, drops the main-only buttons unless the resource is kMenuMain, and adds
 * separators between groups. Each button's tip serves as both its label and its short help.
 */
#include "scanner/ui/toolbar_icons.h"

#include <wx/dcmemory.h>
#include <wx/toolbar.h>

#include "scanner/ui/command_ids.h"
#include "scanner/ui/menus.h"

namespace imbrel {

// The transparent brush makes every rectangle and circle an outline; only Previous and Next switch
// to a filled brush, and Delete draws with a wider red pen.
wxBitmap MakeToolIcon(ToolIcon icon) {
    wxBitmap bitmap(16, 15, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Only the Pdf icon uses this outline of a page.
    auto page = [&] { dc.DrawRectangle(3, 1, 10, 13); };
    switch (icon) {
        case ToolIcon::Scan:
            dc.DrawRectangle(1, 6, 14, 7);
            dc.DrawLine(3, 9, 13, 9);
            break;
        case ToolIcon::Save:
            dc.DrawRectangle(2, 1, 12, 13);
            dc.DrawRectangle(5, 1, 6, 4);
            break;
        case ToolIcon::Previous: {
            wxPoint left[3] = {{11, 2}, {4, 7}, {11, 12}};
            dc.SetBrush(wxBrush(wxColour(40, 40, 40)));
            dc.DrawPolygon(3, left);
            break;
        }
        case ToolIcon::Next: {
            wxPoint right[3] = {{4, 2}, {11, 7}, {4, 12}};
            dc.SetBrush(wxBrush(wxColour(40, 40, 40)));
            dc.DrawPolygon(3, right);
            break;
        }
        case ToolIcon::Reduce:
        // Both share the magnifier (a lens with a handle and a minus bar); Enlarge adds the
        // vertical bar that turns the minus into a plus.
        case ToolIcon::Enlarge:
            dc.DrawCircle(6, 6, 4);
            dc.DrawLine(9, 9, 14, 14);
            dc.DrawLine(4, 6, 9, 6);
            if (icon == ToolIcon::Enlarge) dc.DrawLine(6, 4, 6, 9);
            break;
        case ToolIcon::Rotate:
            // A half circle of radius 4 around (8, 7), with a short stroke at its right end as the
            // arrow head.
            dc.DrawArc(12, 7, 4, 7, 8, 7);
            dc.DrawLine(12, 7, 14, 5);
            break;
        case ToolIcon::Crop:
            dc.DrawLine(4, 1, 4, 12);
            dc.DrawLine(4, 12, 15, 12);
            dc.DrawLine(1, 4, 12, 4);
            dc.DrawLine(12, 4, 12, 14);
            break;
        case ToolIcon::Adjust:
            dc.DrawLine(2, 4, 14, 4);
            dc.DrawLine(2, 10, 14, 10);
            dc.DrawRectangle(5, 2, 3, 5);
            dc.DrawRectangle(9, 8, 3, 5);
            break;
        case ToolIcon::Delete:
            dc.SetPen(wxPen(wxColour(180, 20, 20), 2));
            dc.DrawLine(3, 2, 13, 12);
            dc.DrawLine(13, 2, 3, 12);
            break;
        case ToolIcon::Pdf:
            page();
            dc.DrawLine(5, 5, 11, 5);
            dc.DrawLine(5, 8, 11, 8);
            break;
        case ToolIcon::Print:
            dc.DrawRectangle(1, 6, 14, 6);
            dc.DrawRectangle(4, 1, 8, 5);
            break;
        case ToolIcon::About:
            dc.DrawCircle(8, 7, 6);
            dc.DrawLine(8, 6, 8, 11);
            dc.DrawPoint(8, 4);
            break;
    }
    // The bitmap is released from the DC before it is returned, since a bitmap still selected into
    // a memory DC is not meant to be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap ProgramIcon() {
    wxBitmap bitmap(32, 32, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(40, 40, 40)));
    // The page, its lines of text, and the scanner's body with its light.
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(8, 2, 16, 20);
    // Draws text lines at y = 6, 9, 12 and 15; the next value, 18, passes 16 and ends the loop.
    for (int y = 6; y <= 16; y += 3) dc.DrawLine(11, y, 21, y);
    dc.SetBrush(wxBrush(wxColour(70, 90, 140)));
    dc.DrawRoundedRectangle(2, 18, 28, 11, 2);
    dc.SetPen(wxPen(wxColour(120, 230, 120), 2));
    dc.DrawLine(5, 23, 27, 23);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The `main` flag marks buttons that only the main frame's bar gets. A separator is skipped while
// nothing has been added yet: on the in-place bar, Scan and Save are dropped, so Previous comes
// first without a separator, and only Rotate and PDF get one.
void AddProgramTools(wxToolBar* bar, int resource) {
    struct Tool { int id; ToolIcon icon; const char* tip; bool separatorBefore; bool main; };
    const Tool tools[] = {
        {kIdScan, ToolIcon::Scan, "Scan", false, true},           {wxID_SAVE, ToolIcon::Save, "Save", false, true},
        {kIdPrevPage, ToolIcon::Previous, "Previous", true, false}, {kIdNextPage, ToolIcon::Next, "Next", false, false},
        {kIdReduce, ToolIcon::Reduce, "Reduce", false, false},    {kIdEnlarge, ToolIcon::Enlarge, "Enlarge", false, false},
        {kIdRotate, ToolIcon::Rotate, "Rotate", true, false},     {kIdCrop, ToolIcon::Crop, "Crop", false, false},
        {kIdAdjust, ToolIcon::Adjust, "Adjustments", false, false}, {kIdDelete, ToolIcon::Delete, "Delete", false, true},
        {kIdViewPdf, ToolIcon::Pdf, "PDF", true, false},          {wxID_PRINT, ToolIcon::Print, "Print", false, false},
        {wxID_ABOUT, ToolIcon::About, "About", false, false},
    };
    const bool main = resource == kMenuMain;
    bool first = true;
    for (const Tool& t : tools) {
        if (t.main && !main) continue;
        if (t.separatorBefore && !first) bar->AddSeparator();
        bar->AddTool(t.id, t.tip, MakeToolIcon(t.icon), t.tip);
        first = false;
    }
}

}  // namespace imbrel
