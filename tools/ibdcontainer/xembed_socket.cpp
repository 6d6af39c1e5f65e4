#include "tools/ibdcontainer/xembed_socket.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <X11/Xutil.h>
#include <wx/gdicmn.h>
#include <wx/nativewin.h>

#include <cstdio>

namespace ibdcontainer {

wxWindow* MakeSocket(wxWindow* parent, const wxRect& area) {
    GtkWidget* socket = gtk_socket_new();
    // By default a socket whose client leaves destroys itself, under the
    // wx window that wraps it; the container removes it itself.
    g_signal_connect(socket, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    auto* window = new wxNativeWindow(parent, wxID_ANY, socket);
    window->SetSize(area);
    gtk_widget_realize(socket);
    return window;
}

void EmbedClient(wxWindow* socket, uint32_t client) {
    gtk_socket_add_id(GTK_SOCKET(socket->GetHandle()), static_cast<Window>(client));
}

void ClientRequest(wxWindow* socket, int* width, int* height) {
    *width = *height = 0;
    // XEmbed: the client's wanted size is the least size of its normal
    // hints; read where it stands (the socket may not have looked again).
    GdkWindow* plug = gtk_socket_get_plug_window(GTK_SOCKET(socket->GetHandle()));
    if (!plug) return;
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(GDK_WINDOW_XDISPLAY(plug), GDK_WINDOW_XID(plug), &hints, &supplied)) return;
    if (!(hints.flags & PMinSize)) return;
    *width = hints.min_width;
    *height = hints.min_height;
}

void FocusSocket(wxWindow* socket) {
    GtkWidget* widget = static_cast<GtkWidget*>(socket->GetHandle());
    gtk_widget_set_can_focus(widget, TRUE);
    gtk_widget_grab_focus(widget);
    // The container's window takes the keyboard (wherever the pointer is),
    // and the focused socket hands keys on to its client.
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); GTK_IS_WINDOW(top)) gtk_window_present(GTK_WINDOW(top));
}

bool GrabScreen(const wxRect& area, const std::string& path, std::string* error) {
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot) {
        *error = "the screen cannot be read";
        return false;
    }
    const std::string partial = path + ".part";
    const bool saved = gdk_pixbuf_save(shot, partial.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    if (!saved || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace ibdcontainer
