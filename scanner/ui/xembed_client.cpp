#include "scanner/ui/xembed_client.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <wx/evtloop.h>
#include <wx/window.h>

namespace imbrel {

uint32_t EmbeddableWindow(wxWindow* window) {
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    gtk_widget_realize(widget);
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return 0;
    Display* display = GDK_WINDOW_XDISPLAY(gdkWindow);
    const Window xid = GDK_WINDOW_XID(gdkWindow);
    const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
    const long data[2] = {0, 1};  // protocol version 0, XEMBED_MAPPED
    XChangeProperty(display, xid, info, info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(data), 2);
    XFlush(display);
    return static_cast<uint32_t>(xid);
}

void TurnLoopUntilReadable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) return;
    struct Wait {
        wxGUIEventLoop loop;
        bool fired = false;
    } wait;
    const guint source = g_unix_fd_add(
        fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint, GIOCondition, gpointer data) -> gboolean {
            auto* w = static_cast<Wait*>(data);
            w->fired = true;
            w->loop.ScheduleExit();
            return G_SOURCE_REMOVE;
        },
        &wait);
    wait.loop.Run();
    if (!wait.fired) g_source_remove(source);
}

void ForwardKeys(wxWindow* from, wxWindow* to) {
    // The key is handed on as if it had come to `to`'s window, so the
    // toolkit routes it there in full (focus, key table, handlers).
    auto forward = +[](GtkWidget*, GdkEvent* event, gpointer target) -> gboolean {
        if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return FALSE;
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(target));
        if (!window) return FALSE;
        GdkEvent* copy = gdk_event_copy(event);
        g_object_unref(copy->key.window);
        copy->key.window = GDK_WINDOW(g_object_ref(window));
        gtk_main_do_event(copy);
        gdk_event_free(copy);
        return TRUE;
    };
    GtkWidget* source = static_cast<GtkWidget*>(from->GetHandle());
    GtkWidget* target = static_cast<GtkWidget*>(to->GetHandle());
    // "event" comes before the key signals, whose handlers (the toolkit's
    // own among them) would take the key first.
    g_signal_connect(source, "event", G_CALLBACK(forward), target);
}

void FlushDisplay() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_flush(display);
}

}  // namespace imbrel
