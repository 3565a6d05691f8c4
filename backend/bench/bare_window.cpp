// The reference of the start-up benchmark: a bare GTK 3 + WebKitGTK window, created hidden
// and shown when its page asks, as the designer's window is. Built by startup.sh.
//   bare_window [--sandbox] [--no-gpu-compositing]
// --sandbox: its web process runs in WebKit's sandbox, as ours does; --no-gpu-compositing: it
// draws without GPU compositing, as ours does on a machine without a hardware renderer.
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
    bool no_gpu_compositing = false;
    for (int i = 1; i < argc; ++i) {
        if (g_strcmp0(argv[i], "--sandbox") == 0) webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
        if (g_strcmp0(argv[i], "--no-gpu-compositing") == 0) no_gpu_compositing = true;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(ucm, "show");
    g_signal_connect(ucm, "script-message-received::show", G_CALLBACK(on_show), window);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(ucm);
    if (no_gpu_compositing) {
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://localhost/");
    gtk_main();
    return 0;
}
