// The program's entries under HKCR in the registry store: the document
// type (".ibd", its ProgID, open and print verbs, icon) and the server
// class. Failures are ignored by the callers, as registration is
// best-effort at every start.
#pragma once

#include <string>

namespace imbrel {

// Document string of the template: window title, document name, new-file
// name, filter name, extension, file-type id, file-type name.
extern const char kDocumentString[];
extern const char kServerClassId[];   // {AB2EC645-7761-11D5-887C-00A0C91F5444}
extern const char kDocumentIid[];     // {AB2EC647-7761-11D5-887C-00A0C91F5444}

// Field `index` (0-based) of the line-feed-separated document string.
std::string DocumentStringField(int index);

// Extension, file type, open and print verbs, icon.
bool RegisterShellFileTypes(const std::string& programPath);
// The class id as a document-object server with its local server path,
// ProgID, type name, extension, icon index and verbs.
bool UpdateServerRegistry(const std::string& programPath);

// Sets the open-is-safe bit (0x00010000) in HKCR\<ProgID of .ibd>\EditFlags;
// writes only when it changed. Every failure ends the step silently.
void UndoConfirm();

}  // namespace imbrel
