// The signature fields of a document's form, each once: the field tree is
// walked from /AcroForm /Fields through /Kids, however often or circularly
// the file refers to a field.
#pragma once

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfhost {

struct SignatureField {
    QPDFObjectHandle field;   // holds /FT, /T and /V
    QPDFObjectHandle widget;  // the annotation that shows it: the field itself, or its first widget kid
    std::string name;         // the fully qualified name, parts joined by "."; "" when the field has none
    bool named = false;
};

// Terminal fields whose /FT (inherited from their parents) is /Sig, in the
// order the tree lists them.
std::vector<SignatureField> SignatureFields(QPDF& pdf);

}  // namespace pdfhost
