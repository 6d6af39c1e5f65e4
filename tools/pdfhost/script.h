// The stand-in viewer's command language, one command a line:
//   tables FILE               offer the tables of a table file
//   viewer-version V          the handshake version PlugInMain is offered
//   setup-version V           the version put in the setup data
//   handshake-version V       the version handed to the handshake callback
//   load PLUGIN               PlugInMain, setup, handshake, export, import
//   init | unload
//   counts                    live callbacks, memory blocks, texts, cabinets
//   record                    what each record slot holds
//   call OFFSET ARGS...       call a record slot (see slot_calls.h)
//   poke OFFSET VALUE         write a record slot
//   appearance NAME           add a signature appearance to the security layer
//   pdf FILE | view PAGE      open a document, show one of its pages
// "#" starts a comment. A command that cannot be read ends the run.
#pragma once

#include <istream>

namespace pdfhost {

// Exit status: 0 when every command could be read and carried out (a
// refusal by the plug-in is an answer, not a failure), 2 otherwise.
int RunScript(std::istream& in);

}  // namespace pdfhost
