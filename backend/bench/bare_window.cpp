// The reference of the start-up benchmark: a bare GTK 3 + WebKitGTK window, created hidden
// and shown when its page asks, as the designer's window is. Built by startup.sh.
//   bare_window [--sandbox]    (--sandbox: its web process runs in WebKit's sandbox, as ours does)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

const char* const kPage =
    "<!doctype html><html><head><meta charset='utf-8'><title>bare</title></head>"
    "<body style='margin:0;background:#222;color:#eee;font:16px sans-serif'><p>bare window</p>"
    "<script>window.webkit.messageHandlers.show.postMessage('show');</script></body></html>";

void on_show(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer window) {
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc > 1 && g_strcmp0(argv[1], "--sandbox") == 0) {
        webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(ucm, "show");
    g_signal_connect(ucm, "script-message-received::show", G_CALLBACK(on_show), window);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://localhost/");
    gtk_main();
    return 0;
}
