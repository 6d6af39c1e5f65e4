/*
 * Walks a form's field tree depth-first from /AcroForm /Fields and collects its terminal fields. A
 * node with named kids is not kept itself; its qualified name and inherited type are passed down
 * to those kids. A node without named kids is recorded, with its first unnamed dictionary kid as
 * its widget. A shared seen set stops repeats and cycles, and a depth cap bounds the recursion.
 */
#include "tools/pdfhost/form_fields.h"

#include <set>

namespace pdfhost {
namespace {

// Deeper trees than this are no form anyone made.
constexpr int kDeepestField = 64;

struct Walk {
    std::set<QPDFObjGen> seen;
    std::vector<FormField> found;

    // False when the object was met before: a field counts once.
    bool FirstTime(QPDFObjectHandle object) {
        // Direct objects have no number to remember and always pass; only indirect ones are
        // deduplicated.
        return !object.isIndirect() || seen.insert(object.getObjGen()).second;
    }

    void Visit(QPDFObjectHandle node, const std::string& parentName, bool parentNamed, const std::string& parentType,
               int depth) {
        if (depth > kDeepestField || !node.isDictionary() || !FirstTime(node)) return;
        QPDFObjectHandle partial = node.getKey("/T");
        const bool named = parentNamed || partial.isString();
        std::string name = parentName;
        // E.g. parent name "form" and /T "sig1" give "form.sig1"; a node without /T keeps the
        // parent's name.
        if (partial.isString()) name += (name.empty() ? "" : ".") + partial.getUTF8Value();
        const std::string type = node.getKey("/FT").isName() ? node.getKey("/FT").getName() : parentType;

        // Kids with a name are fields of their own; kids without are this
        // field's widgets.
        QPDFObjectHandle kids = node.getKey("/Kids");
        std::vector<QPDFObjectHandle> fields;
        QPDFObjectHandle widget = QPDFObjectHandle::newNull();
        for (int i = 0; kids.isArray() && i < kids.getArrayNItems(); ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (!kid.isDictionary()) continue;
            if (kid.hasKey("/T")) {
                fields.push_back(kid);
            } else if (!widget.isDictionary()) {
                widget = kid;
            }
        }
        // Once any kid is named, this node's unnamed kids are ignored and the node is not
        // recorded.
        if (!fields.empty()) {
            for (QPDFObjectHandle& kid : fields) Visit(kid, name, named, type, depth + 1);
            return;
        }
        found.push_back({node, widget.isDictionary() ? widget : node, name, named, type});
    }
};

}  // namespace

std::vector<FormField> FormFields(QPDF& pdf) {
    Walk walk;
    QPDFObjectHandle fields = pdf.getRoot().getKey("/AcroForm").getKey("/Fields");
    for (int i = 0; fields.isArray() && i < fields.getArrayNItems(); ++i) {
        walk.Visit(fields.getArrayItem(i), "", false, "", 0);
    }
    return std::move(walk.found);
}

std::vector<FormField> SignatureFields(QPDF& pdf) {
    std::vector<FormField> found;
    // Filters after the full walk, so a /Sig type inherited from a parent counts.
    for (FormField& field : FormFields(pdf)) {
        if (field.type == "/Sig") found.push_back(std::move(field));
    }
    return found;
}

}  // namespace pdfhost
