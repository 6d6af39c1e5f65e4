// The fields of a document's form, each once: the field tree is walked from
// /AcroForm /Fields through /Kids, however often or circularly the file
// refers to a field.
#pragma once

#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfhost {

struct FormField {
    QPDFObjectHandle field;   // holds /FT, /T and /V
    QPDFObjectHandle widget;  // the annotation that shows it: the field itself, or its first widget kid
    std::string name;         // the fully qualified name, parts joined by "."; "" when the field has none
    bool named = false;
    std::string type;         // /FT, inherited from its parents: "/Sig", "/Tx", ...; "" when none
};

// Terminal fields, in the order the tree lists them.
std::vector<FormField> FormFields(QPDF& pdf);

// The terminal fields whose type is /Sig.
std::vector<FormField> SignatureFields(QPDF& pdf);

}  // namespace pdfhost
