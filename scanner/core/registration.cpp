/*
 * Writes the program's HKCR registry keys through orvo::reg, taking the extension, ProgID, type
 * name and filter name from fields of kDocumentString. Every write is attempted even after an
 * earlier one fails; the bool results are combined so the caller learns whether all succeeded.
 * UndoConfirm reads back the ProgID that the extension key points at and only changes its
 * EditFlags value.
 */
#include "scanner/core/registration.h"

#include "platform/winapi/registry.h"
#include "scanner/core/imbrel_app.h"

namespace imbrel {

using orvo::reg::Hive;

const char kDocumentString[] = "imbrel\n\nImbrel\nImbrel Files (*.ibd)\n.ibd\nImbrel.Document\nImbrel Document";
const char kServerClassId[] = "{AB2EC645-7761-11D5-887C-00A0C91F5444}";
const char kDocumentIid[] = "{AB2EC647-7761-11D5-887C-00A0C91F5444}";

// Skips index line feeds. For example, index 4 skips four of them and yields ".ibd", while an
// index past the last field yields an empty string. The last field has no trailing line feed, so
// it runs to the end; a negative index yields field 0.
std::string DocumentStringField(int index) {
    std::string text = kDocumentString;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) return std::string();
        ++start;
    }
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

// The quotes keep a program path that contains spaces as one argument in the shell command lines.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

}  // namespace

bool RegisterShellFileTypes(const std::string& programPath) {
    const std::string ext = DocumentStringField(4), progId = DocumentStringField(5),
                      typeName = DocumentStringField(6);
    // The call comes before "&& ok" on each following line, so a failed earlier write never
    // short-circuits the later ones.
    bool ok = orvo::reg::SetString(Hive::ClassesRoot, ext, "", progId);
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId, "", typeName) && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId + "\\DefaultIcon", "", programPath + ",0") && ok;
    // The shell replaces %1 with the document's path; the print command's -p is the switch
    // CommandLineInfo turns into FilePrint.
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId + "\\shell\\open\\command", "",
                              Quoted(programPath) + " \"%1\"") && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId + "\\shell\\print\\command", "",
                              Quoted(programPath) + " -p \"%1\"") && ok;
    return ok;
}

bool UpdateServerRegistry(const std::string& programPath) {
    const std::string progId = DocumentStringField(5), typeName = DocumentStringField(6);
    const std::string clsidKey = std::string("CLSID\\") + kServerClassId;
    bool ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey, "", typeName);
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\LocalServer32", "", programPath) && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\ProgID", "", progId) && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\DefaultIcon", "", programPath + ",0") && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\DocObject", "", "0") && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\Insertable", "", "") && ok;
    // Joins field 4 (the extension) and field 3 (the filter name) with ", ".
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\DefaultExtension", "",
                              DocumentStringField(4) + ", " + DocumentStringField(3)) && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\verb\\0", "", "&Edit,0,2") && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, clsidKey + "\\verb\\1", "", "&Open,0,2") && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId + "\\CLSID", "", kServerClassId) && ok;
    ok = orvo::reg::SetString(Hive::ClassesRoot, progId + "\\Insertable", "", "") && ok;
    return ok;
}

void UndoConfirm() {
    WriteTrace("CImbrelApp::UndoConfirm");
    const std::string ext = DocumentStringField(4);
    auto progId = orvo::reg::GetString(Hive::ClassesRoot, ext, "");
    // A missing or empty ProgID, or a ProgID with no key of its own, ends the step without
    // writing.
    if (!progId || progId->empty() || !orvo::reg::KeyExists(Hive::ClassesRoot, *progId)) return;
    // A missing EditFlags value counts as 0, so it is created with only this bit.
    uint32_t flags = orvo::reg::GetDWord(Hive::ClassesRoot, *progId, "EditFlags").value_or(0);
    uint32_t wanted = flags | 0x00010000u;
    if (wanted != flags) orvo::reg::SetDWord(Hive::ClassesRoot, *progId, "EditFlags", wanted);
}

}  // namespace imbrel
