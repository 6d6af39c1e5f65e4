// XEmbed sockets in a wx window (GTK 3's GtkSocket): a place in the
// container's window that takes in another process's window.
#pragma once

#include <cstdint>
#include <string>

class wxWindow;
struct wxRect;

namespace ibdcontainer {

// A socket child of `parent` at `area`; it stays when its client goes.
wxWindow* MakeSocket(wxWindow* parent, const wxRect& area);
// Takes the X window `client` into the socket.
void EmbedClient(wxWindow* socket, uint32_t client);
// The size the client asks for (its least size); 0 x 0 before it has said.
void ClientRequest(wxWindow* socket, int* width, int* height);

// Keys typed into the container go on to the socket's client.
void FocusSocket(wxWindow* socket);

// What the screen shows at `area` (screen pixels), other processes'
// windows in sockets included, as a PNG file; false with *error.
bool GrabScreen(const wxRect& area, const std::string& path, std::string* error);

}  // namespace ibdcontainer
