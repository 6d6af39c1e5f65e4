// The toolkit forms of the signing dialogs: modal, no caption, a banner
// across the top, the labels and control ids of the control's resources.
#pragma once

namespace nimbrex {

// Supplies the forms to the prompt seam for the dialogs' names (see
// logic/signing_questions.h); a presenter that shows toolkit dialogs
// then shows them in place of its generic ones.
void SupplySigningForms();

}  // namespace nimbrex
