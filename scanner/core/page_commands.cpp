/*
 * Page navigation and deletion on CImbrelDoc. Every move goes through SetCurrentPage, which
 * ignores the current index and any index outside the pages, so the move commands need no checks
 * of their own. Each real change retitles the document and redraws its views. Deleting asks first,
 * then keeps currentPage inside the remaining pages.
 */
#include "platform/winapi/msgbox.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"

namespace imbrel {

void CImbrelDoc::SetCurrentPage(int index) {
    WriteTrace("CImbrelDoc::SetCurrentPage - Getting current page");
    // An empty document makes OnPageLast ask for -1. This rejects it, so nothing is retitled or
    // redrawn.
    if (index == currentPage || index < 0 || index >= static_cast<int>(pages.size())) return;
    currentPage = index;
    SetTitle(nullptr);
    UpdateAllViews(0);
}

void CImbrelDoc::OnPageNext() {
    WriteTrace("CImbrelDoc::OnPageNext");
    SetCurrentPage(currentPage + 1);
}

void CImbrelDoc::OnPrevPage() {
    WriteTrace("CImbrelDoc::OnPrevPage");
    SetCurrentPage(currentPage - 1);
}

void CImbrelDoc::OnPageFirst() {
    WriteTrace("CImbrelDoc::OnPageFirst");
    SetCurrentPage(0);
}

void CImbrelDoc::OnPageLast() {
    WriteTrace("CImbrelDoc::OnPageLast");
    SetCurrentPage(static_cast<int>(pages.size()) - 1);
}

bool CImbrelDoc::OnDelete(const std::function<void()>& initialScan) {
    WriteTrace("CImbrelDoc::OnDelete");
    if (currentPage < 0 || currentPage >= static_cast<int>(pages.size())) return false;
    // Asked also with logging on: it is a confirmation, not an error.
    auto answer = orvo::msgbox::Show("Imbrel", Format("Are you sure you want to delete page %d?", currentPage + 1),
                                     orvo::msgbox::Buttons::OkCancel, orvo::msgbox::Icon::Question);
    if (answer != orvo::msgbox::Answer::Ok) return false;
    pages.erase(pages.begin() + currentPage);
    WriteTrace("Deleting current page");
    // Deleting the last of three pages (index 2) leaves two, so currentPage drops to 1. After
    // deleting the only page, currentPage stays 0 with no pages left.
    if (currentPage > 0 && currentPage >= static_cast<int>(pages.size())) --currentPage;
    SetTitle(nullptr);
    UpdateAllViews(1);
    SetModifiedFlag(true);
    if (pages.empty() && initialScan) initialScan();
    return true;
}

}  // namespace imbrel
