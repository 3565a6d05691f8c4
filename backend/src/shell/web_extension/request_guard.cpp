// Loaded into every web process: cancels each load of a frame or resource whose address is
// neither on the network, nor the page's own data, nor one of the program's schemes, such as
// the resource:// files built into the libraries, which a previewed page could read otherwise.
// It also keeps the web process's large blocks of the C heap apart, so that they go back to the
// system once freed, and its script engine to few helper threads and to its interpreter.
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "shell/web_extension/request_rule.hpp"

namespace {

std::vector<std::string> own_schemes;

// The collector's marking threads, itself included.
constexpr guint kGcMarkers = 2;

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    return zr::request_allowed(uri != nullptr ? uri : "", own_schemes) ? FALSE : TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    // A fixed threshold: left to move, it rises past the size of the first picture buffer freed,
    // and the next ones of that size stay in the heap as megabytes of free pages.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Before the script engine starts: by default it keeps a marking thread per core beside
    // its collector, each with its stack and its allocator caches, more than a page that fills
    // a few MiB of script heap needs.
    jsc_options_set_uint("numberOfGCMarkers", kGcMarkers);
    // Functions run in the interpreter and are never compiled to machine code. With the
    // compilers on, back-to-back uploads grew the web process by 20 to 40 MB an hour, for good,
    // in many runs; in the interpreter it stays flat and some 12 MiB smaller. The page's own
    // work is short: a drag's script is a tenth of a millisecond a move either way, and opening
    // 1,000 widgets costs the web process about a third more of its main thread's time.
    // Previewed pages share the process and run the same way.
    jsc_options_set_boolean("useBaselineJIT", FALSE);
    // The shell hands over its own schemes as a list of strings.
    auto* list = const_cast<GVariant*>(data);
    if (list != nullptr && g_variant_is_of_type(list, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize n = 0;
        const gchar** schemes = g_variant_get_strv(list, &n);
        for (gsize i = 0; i < n; ++i) own_schemes.emplace_back(schemes[i]);
        g_free(schemes);
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
