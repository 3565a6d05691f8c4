#include "shell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "config/settings_store.hpp"
#include "lib/core/encoding.hpp"
#include "lib/core/json_depth.hpp"
#include "lib/startup/window_state.hpp"
#include "platform/error_box.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "platform/user_folders.hpp"
#include "shell/crash_budget.hpp"
#include "shell/splash_colour.hpp"
#include "shell/window_icon.hpp"

namespace zr {

namespace {

std::string random_token() {
    std::random_device rd;
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        auto v = rd();
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    return hex_encode(bytes);
}

bool is_app_uri(const char* uri) {
    if (uri == nullptr) return false;
    const std::string prefix = std::string(kAppOrigin) + "/";
    return std::string_view(uri).substr(0, prefix.size()) == prefix;
}

// The folder holding the web process extension that guards what pages load: beside the
// program in the build tree, under lib/ when installed. Empty when neither has it.
std::filesystem::path web_extension_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::string_view dirs = ZIRERIR_WEB_EXTENSION_DIRS;
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::filesystem::path dir = (exe.parent_path() / dirs.substr(0, colon)).lexically_normal();
        if (std::filesystem::is_regular_file(dir / ZIRERIR_WEB_EXTENSION_FILE, ec)) return dir;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    return {};
}

std::string json_text(const OrderedJson& v) { return v.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

// "png" -> "*.[pP][nN][gG]": GTK's patterns are case-sensitive.
std::string any_case_pattern(const std::string& ext) {
    std::string p = "*.";
    for (unsigned char c : ext) {
        if (std::isalpha(c)) {
            p += '[';
            p += static_cast<char>(std::tolower(c));
            p += static_cast<char>(std::toupper(c));
            p += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            p += '[';
            p += static_cast<char>(c);
            p += ']';
        } else {
            p += static_cast<char>(c);
        }
    }
    return p;
}

void respond_status(WebKitURISchemeRequest* request, int status, const char* reason) {
    GInputStream* empty = g_memory_input_stream_new();
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(empty, 0);
    webkit_uri_scheme_response_set_status(resp, static_cast<guint>(status), reason);
    webkit_uri_scheme_response_set_content_type(resp, "text/plain");
    webkit_uri_scheme_request_finish_with_response(request, resp);
    g_object_unref(resp);
    g_object_unref(empty);
}

// size is -1 when not known.
void respond_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, const std::string& type) {
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(resp, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(resp, type.c_str());
    // The type given is the type taken: a picture is never read as a page or a script.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // Headers set on the response replace what set_content_type gave, type included.
    soup_message_headers_set_content_type(headers, type.c_str(), nullptr);
    webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, resp);
    g_object_unref(resp);
}

void respond_bytes(WebKitURISchemeRequest* request, std::string body, const std::string& type) {
    const auto size = static_cast<gint64>(body.size());
    auto* heap = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    respond_stream(request, stream, size, type);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Read as it is sent: a background image is never copied into memory whole.
void respond_file(WebKitURISchemeRequest* request, const std::filesystem::path& path, const std::string& type) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInputStream* in = g_file_read(file, nullptr, nullptr);
    g_object_unref(file);
    if (in == nullptr) return respond_status(request, 404, "Not Found");
    gint64 size = -1;
    if (GFileInfo* info = g_file_input_stream_query_info(in, G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr)) {
        size = g_file_info_get_size(info);
        g_object_unref(info);
    }
    respond_stream(request, G_INPUT_STREAM(in), size, type);
    g_object_unref(in);
}

gboolean run_job(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

class GtkDialogs : public FileDialogs {
public:
    explicit GtkDialogs(GtkShell::Impl& s) : s_(s) {}
    std::optional<std::filesystem::path> open_file(const std::vector<FileFilter>& filters) override;
    std::optional<std::filesystem::path> save_file(const std::string& initial_name,
                                                   const std::vector<FileFilter>& filters) override;

private:
    GtkShell::Impl& s_;
};

// The application as one load of the page sees it: events of work that a page started stop
// once that page is gone.
class PageHandle : public AppHandle {
public:
    PageHandle(GtkShell::Impl& shell, AppHandle& app, unsigned load) : shell_(shell), app_(app), load_(load) {}
    bool has_window(const std::string& label) override { return app_.has_window(label); }
    Status show_window(const std::string& label) override { return app_.show_window(label); }
    Status focus_window(const std::string& label) override { return app_.focus_window(label); }
    void emit(const std::string& event, const OrderedJson& payload) override;
    FileDialogs& dialogs() override { return app_.dialogs(); }
    void request_exit(int code) override { app_.request_exit(code); }
    void answer_close(CloseAnswer answer) override;

private:
    GtkShell::Impl& shell_;
    AppHandle& app_;
    unsigned load_;
};

struct GtkShell::Impl {
    const AppContext& ctx;
    Runtime& runtime;
    ShellOptions options;
    std::thread::id main_thread = std::this_thread::get_id();
    AssetScope assets;
    GtkDialogs dialogs{*this};
    std::string token = random_token();

    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    int exit_code = 0;
    bool exiting = false;

    std::filesystem::path state_file;
    std::map<std::string, WindowState> states;
    WindowState state;

    std::mutex log_mu;

    // One handle per load of the page; the last is the page now shown. Kept for the life of
    // the shell, as work of an earlier page may still hold its handle.
    std::deque<std::unique_ptr<PageHandle>> loads;
    CrashBudget crashes;

    unsigned current_load() const { return static_cast<unsigned>(loads.size()) - 1; }

    Impl(const AppContext& c, Runtime& r, ShellOptions o) : ctx(c), runtime(r), options(std::move(o)) {}
    ~Impl() {
        if (settle_timer != 0) g_source_remove(settle_timer);
    }

    // Once the calls have stopped for a moment (the page's start-up, a compile, a save), what
    // their work freed goes back to the system instead of staying resident while idle.
    static constexpr guint kSettleMs = 1000;
    guint settle_timer = 0;

    void settle_later() {
        if (settle_timer != 0) g_source_remove(settle_timer);
        settle_timer = g_timeout_add(kSettleMs, on_settled, this);
    }

    static gboolean on_settled(gpointer self) {
        static_cast<Impl*>(self)->settle_timer = 0;
        platform::release_free_heap();
        return G_SOURCE_REMOVE;
    }

    bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

    // Runs job on the main loop without waiting.
    void post(std::function<void()> job) {
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)),
                                   free_job);
    }

    // Runs f on the main thread and waits for its result.
    template <class F>
    auto on_main(F f) -> decltype(f()) {
        if (on_main_thread()) return f();
        using R = decltype(f());
        auto done = std::make_shared<std::promise<R>>();
        auto result = done->get_future();
        post([done, f = std::move(f)]() mutable {
            if constexpr (std::is_void_v<R>) {
                f();
                done->set_value();
            } else {
                done->set_value(f());
            }
        });
        return result.get();
    }

    void log_bridge(const char* verdict, const char* uri, const Json& call, const std::string& reply) {
        if (!options.test_bridge_log) return;
        OrderedJson line;
        line["verdict"] = verdict;
        line["uri"] = uri != nullptr ? uri : "";
        line["cmd"] = call.is_object() && call.contains("cmd") && call["cmd"].is_string() ? call["cmd"].get<std::string>() : "";
        line["args"] = call.is_object() && call.contains("args") ? call["args"].dump() : "";
        line["reply"] = reply;
        write_log_line(std::move(line));
    }

    // A line of the log that is not a command call, with the same keys.
    static OrderedJson log_line_without_call(const char* verdict, const char* uri) {
        OrderedJson line;
        line["verdict"] = verdict;
        line["uri"] = uri != nullptr ? uri : "";
        line["cmd"] = "";
        line["args"] = "";
        line["reply"] = "";
        return line;
    }

    // A test sees that a navigation was turned down, not only that the page stayed put.
    void log_refused_navigation(const char* kind, const char* uri) {
        if (!options.test_bridge_log) return;
        OrderedJson line = log_line_without_call("refused", uri);
        line["navigation"] = kind;
        write_log_line(std::move(line));
    }

    // A test sees which of the page's files the web view asked for, and how often.
    void log_served(const char* uri) {
        if (!options.test_bridge_log) return;
        write_log_line(log_line_without_call("served", uri));
    }

    void write_log_line(OrderedJson line) {
        line["at_ns"] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        std::lock_guard lock(log_mu);
        std::ofstream out(*options.test_bridge_log, std::ios::app);
        out << json_text(line) << '\n';
    }

    // Window state -------------------------------------------------------------------

    void restore_state() {
        auto file = window_state_file(ctx.identifier);
        if (file) {
            state_file = *file;
            remove_window_state_leftovers(state_file);
            states = read_window_states(state_file);
        } else {
            // Another user's state is neither read nor written; the window opens at its defaults.
            std::fprintf(stderr, "%s\n", file.error().c_str());
        }
        state = WindowState{ctx.window.width, ctx.window.height, std::nullopt, std::nullopt, false, false};
        auto it = states.find(ctx.window.label);
        if (it != states.end()) state = it->second;
        state.width = std::max(state.width, ctx.window.min_width);
        state.height = std::max(state.height, ctx.window.min_height);
        GtkWindow* w = GTK_WINDOW(window);
        gtk_window_set_default_size(w, state.width, state.height);
        if (state.x && state.y) gtk_window_move(w, *state.x, *state.y);
        if (state.maximized) gtk_window_maximize(w);
        if (state.fullscreen) gtk_window_fullscreen(w);
    }

    void save_state() {
        if (state_file.empty()) return;
        states[ctx.window.label] = state;
        (void)write_window_states(state_file, states);
    }

    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
        auto* s = static_cast<Impl*>(self);
        if (!s->state.maximized && !s->state.fullscreen) {
            int w = 0, h = 0, x = 0, y = 0;
            gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            s->state.width = w;
            s->state.height = h;
            s->state.x = x;
            s->state.y = y;
        }
        return FALSE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer self) {
        auto* s = static_cast<Impl*>(self);
        s->state.maximized = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        s->state.fullscreen = (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        return FALSE;
    }

    // Exit ---------------------------------------------------------------------------

    void exit_now(int code) {
        if (exiting) return;
        exiting = true;
        exit_code = code;
        save_state();
        gtk_main_quit();
    }

    // A close of the window asks the page first, which may hold unsaved work. A page that
    // cannot answer (none of ours is shown, its web process is gone, or it says nothing
    // within the time) does not keep the window open: the draft it keeps holds that work.
    static constexpr guint kCloseAnswerMs = 2000;
    bool close_asked = false;
    guint close_timer = 0;

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
        static_cast<Impl*>(self)->ask_to_close();
        return TRUE;
    }

    void ask_to_close() {
        if (exiting || close_asked) return;
        if (!is_app_uri(webkit_web_view_get_uri(view))) return exit_now(0);
        close_asked = true;
        close_timer = g_timeout_add(kCloseAnswerMs, on_close_unanswered, this);
        emit_to(current_load(), "window:close-requested", OrderedJson::object());
    }

    static gboolean on_close_unanswered(gpointer self) {
        auto* s = static_cast<Impl*>(self);
        s->close_timer = 0;
        std::fprintf(stderr, "the page did not answer the close of the window; closing\n");
        std::fflush(stderr);
        s->exit_now(0);
        return G_SOURCE_REMOVE;
    }

    void stop_close_timer() {
        if (close_timer != 0) g_source_remove(close_timer);
        close_timer = 0;
    }

    void answer_close(unsigned load, CloseAnswer answer) {
        if (load != current_load() || !close_asked) return;
        switch (answer) {
            case CloseAnswer::Asking:
                stop_close_timer();
                break;
            case CloseAnswer::Close:
                stop_close_timer();
                exit_now(0);
                break;
            case CloseAnswer::Stay:
                stop_close_timer();
                close_asked = false;
                break;
        }
    }

    // Schemes ------------------------------------------------------------------------

    static void serve_app(WebKitURISchemeRequest* request, gpointer self) {
        auto* s = static_cast<Impl*>(self);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        if (!is_app_uri(uri)) return respond_status(request, 404, "Not Found");
        const char* path = webkit_uri_scheme_request_get_path(request);
        std::string_view p = path != nullptr ? path : "/";
        auto body = embedded_file(s->ctx.files, p);
        if (!body) return respond_status(request, 404, "Not Found");
        s->log_served(uri);
        respond_bytes(request, std::move(*body), content_type_for(p == "/" || p.empty() ? s->ctx.window.page : p));
    }

    static void serve_asset(WebKitURISchemeRequest* request, gpointer self) {
        auto* s = static_cast<Impl*>(self);
        auto requested = asset_path_from_uri(webkit_uri_scheme_request_get_uri(request));
        std::optional<std::filesystem::path> file;
        if (requested) file = s->assets.resolve(*requested);
        if (!file) return respond_status(request, 403, "Forbidden");
        respond_file(request, *file, content_type_for(file->string()));
    }

    // Navigation ---------------------------------------------------------------------

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
        auto* impl = static_cast<Impl*>(self);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                // No second window; links leave through open_url.
                WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                impl->log_refused_navigation("new window",
                                             webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* rd = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                if (!webkit_response_policy_decision_is_main_frame_main_resource(rd)) return FALSE;
                WebKitURIRequest* req = webkit_response_policy_decision_get_request(rd);
                if (!is_app_uri(webkit_uri_request_get_uri(req))) {
                    impl->log_refused_navigation("page", webkit_uri_request_get_uri(req));
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    }

    // Command bridge -----------------------------------------------------------------

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self) {
        static_cast<Impl*>(self)->handle_call(value, reply);
        return TRUE;
    }

    void reply_now(WebKitScriptMessageReply* reply, JSCContext* jsc, const std::string& text) {
        JSCValue* v = jsc_value_new_string(jsc, text.c_str());
        webkit_script_message_reply_return_value(reply, v);
        g_object_unref(v);
    }

    // A call is authorised, then parsed, then dispatched; each step that fails answers at once.
    void handle_call(JSCValue* value, WebKitScriptMessageReply* reply) {
        JSCContext* jsc = jsc_value_get_context(value);
        const char* page_uri = webkit_web_view_get_uri(view);
        std::string text;
        if (jsc_value_is_string(value)) {
            char* raw = jsc_value_to_string(value);
            text = raw;
            g_free(raw);
        }
        const auto nl = text.find('\n');
        const std::string_view body = std::string_view(text).substr(nl == std::string::npos ? 0 : nl + 1);
        if (!authorised(page_uri, text)) {
            const std::string refusal =
                json_text(OrderedJson{{"err", "commands may be called only by the application's own page"}});
            const bool too_deep = json_text_deeper_than(body, kMaxJsonDepth + 1);
            log_bridge("refused", page_uri, too_deep ? Json() : Json::parse(body, nullptr, false), refusal);
            reply_now(reply, jsc, refusal);
            return;
        }
        ParsedCall parsed = parse_call(body, options.test_bridge_log.has_value());
        if (!parsed.fault.empty()) {
            const std::string err = json_text(OrderedJson{{"err", parsed.fault}});
            log_bridge("accepted", page_uri, parsed.message, err);
            reply_now(reply, jsc, err);
            return;
        }
        dispatch_call(std::move(parsed), reply, jsc, page_uri);
    }

    // Only the top document of our own page holds the token (it is injected into the top
    // frame alone); a framed page of any origin, or another page in the top frame, has not.
    bool authorised(const char* page_uri, const std::string& text) const {
        return is_app_uri(page_uri) && text.size() > token.size() && text.compare(0, token.size(), token) == 0 &&
               text[token.size()] == '\n';
    }

    struct ParsedCall {
        std::string fault;  // the answer's message when the call does not read
        Json message;       // the envelope, as the bridge log shows it
        std::string name;
        Json args;
    };

    // keep_envelope: the bridge log shows the call whole; otherwise the arguments (a design can
    // be megabytes) are moved out of it rather than copied.
    static ParsedCall parse_call(std::string_view body, bool keep_envelope) {
        ParsedCall out;
        // The call's envelope holds the arguments one level down. Checked on the text, before
        // a tree is built, copied or written anywhere.
        if (json_text_deeper_than(body, kMaxJsonDepth + 1)) {
            out.fault = too_deep_arguments_message();
            return out;
        }
        out.message = Json::parse(body, nullptr, false);
        const Json& msg = out.message;
        if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
            out.fault = "malformed command call";
            return out;
        }
        out.name = msg["cmd"].get<std::string>();
        if (!msg.contains("args")) {
            out.args = Json::object();
        } else if (keep_envelope) {
            out.args = msg["args"];
        } else {
            out.args = std::move(out.message["args"]);
        }
        return out;
    }

    void dispatch_call(ParsedCall parsed, WebKitScriptMessageReply* reply, JSCContext* jsc, const char* page_uri) {
        const std::string name = parsed.name;
        struct Pending {
            Impl* shell;
            WebKitScriptMessageReply* reply;
            JSCContext* jsc;
            Json call;
            std::string uri;
            unsigned load;
        };
        auto pending = std::make_shared<Pending>(
            Pending{this, webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc)),
                    options.test_bridge_log ? std::move(parsed.message) : Json(), page_uri != nullptr ? page_uri : "",
                    current_load()});
        // The text is moved along, never copied: a compiled script's answer is megabytes.
        auto finish = [pending](std::string reply_text) {
            Impl* s = pending->shell;
            auto deliver = [pending, reply_text = std::move(reply_text)] {
                Impl* shell = pending->shell;
                // The page that asked is gone (its web process ended): nobody waits for this.
                if (pending->load != shell->current_load()) {
                    shell->log_bridge("dropped", pending->uri.c_str(), pending->call, reply_text);
                } else {
                    shell->log_bridge("accepted", pending->uri.c_str(), pending->call, reply_text);
                    shell->reply_now(pending->reply, pending->jsc, reply_text);
                }
                webkit_script_message_reply_unref(pending->reply);
                g_object_unref(pending->jsc);
                shell->settle_later();
            };
            if (s->on_main_thread()) {
                deliver();
            } else {
                s->post(std::move(deliver));
            }
        };

        CommandCall call;
        call.name = name;
        call.args = std::move(parsed.args);
        call.depth_checked = true;  // parse_call bounded the text
        call.app = loads.back().get();
        call.respond_text = finish;
        if (!dispatch_command(std::move(call), runtime, options.commands ? *options.commands : command_table())) {
            finish(json_text(OrderedJson{{"err", "Command " + name + " not found"}}));
        }
    }

    AppHandle* owner = nullptr;

    // Set-up of the view -------------------------------------------------------------

    WebKitWebContext* make_context() {
        // Without a home there is nowhere of the user's to keep them: nothing is kept.
        const auto data = platform::xdg_folder(platform::XdgFolder::Data);
        const auto cache = platform::xdg_folder(platform::XdgFolder::Cache);
        WebKitWebsiteDataManager* data_manager =
            data && cache ? webkit_website_data_manager_new(
                                "base-data-directory", (*data / ctx.identifier / "webkit").c_str(),
                                "base-cache-directory", (*cache / ctx.identifier / "webkit").c_str(), nullptr)
                          : webkit_website_data_manager_new_ephemeral();
        WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data_manager);
        g_object_unref(data_manager);
        // The page is the program's own, served from memory: no cache of pages or resources.
        webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        webkit_web_context_set_sandbox_enabled(web, TRUE);
        if (const auto dir = web_extension_dir(); !dir.empty()) {
            webkit_web_context_set_web_extensions_directory(web, dir.c_str());
            const gchar* own[] = {kAppScheme, kAssetScheme, nullptr};
            webkit_web_context_set_web_extensions_initialization_user_data(web, g_variant_new_strv(own, -1));
        } else {
            std::fprintf(stderr, "%s not found beside the program; what previewed pages load is not checked\n",
                         ZIRERIR_WEB_EXTENSION_FILE);
            std::fflush(stderr);
        }
        webkit_web_context_register_uri_scheme(web, kAppScheme, serve_app, this, nullptr);
        webkit_web_context_register_uri_scheme(web, kAssetScheme, serve_asset, this, nullptr);
        // Not registered as secure: like a plain-http origin, the page may frame and fetch http
        // content; its host "localhost" still makes it a secure context.
        WebKitSecurityManager* sec = webkit_web_context_get_security_manager(web);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, kAppScheme);
        return web;
    }

    WebKitUserContentManager* make_content_manager() {
        WebKitUserContentManager* ucm = webkit_user_content_manager_new();
        webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "zirerir", nullptr);
        g_signal_connect(ucm, "script-message-with-reply-received::zirerir", G_CALLBACK(on_script_message), this);
        // Ahead of the bridge, so that a test page can also stand in for a page that never calls.
        if (options.test_user_script) {
            WebKitUserScript* test = webkit_user_script_new(options.test_user_script->c_str(),
                                                            WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(ucm, test);
            webkit_user_script_unref(test);
        }
        // Hands the token to the top document's handler only; calls from anywhere else lack it.
        const std::string bridge =
            "(() => {\n"
            "  if (window !== window.top) return;\n"
            "  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zirerir;\n"
            "  if (!h) return;\n"
            "  const post = h.postMessage.bind(h);\n"
            "  const token = '" + token + "';\n"
            "  Object.defineProperty(h, 'postMessage', {\n"
            "    value: (message) => post(token + '\\n' + String(message)), writable: false, configurable: false });\n"
            // The handler object is a wrapper that the collector may drop and remake without
            // our postMessage; held from the window, it stays the one the page sees.
            "  Object.defineProperty(window, Symbol('zirerir'), { value: h });\n"
            "})();\n";
        const gchar* allow[] = {"zirerir://localhost/*", nullptr};
        WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
        return ucm;
    }

    void create_window() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        create_view();
        finish_window();
    }

    void create_view() {
        WebKitWebContext* web = make_context();
        WebKitUserContentManager* ucm = make_content_manager();
        view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", ucm,
                                            nullptr));
        g_object_unref(ucm);
        g_object_unref(web);
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_enable_javascript(settings, TRUE);
        // One page that never goes back or forward: nothing to keep for it.
        webkit_settings_set_enable_page_cache(settings, FALSE);
        if (!options.gpu_compositing) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
        g_signal_connect_after(view, "realize", G_CALLBACK(on_view_realized), nullptr);
    }

    void finish_window() {
        GtkWindow* w = GTK_WINDOW(window);
        gtk_window_set_title(w, ctx.window.title.c_str());
        GdkGeometry geo{};
        geo.min_width = ctx.window.min_width;
        geo.min_height = ctx.window.min_height;
        gtk_window_set_geometry_hints(w, nullptr, &geo, GDK_HINT_MIN_SIZE);
        if (GdkPixbuf* icon = make_window_icon()) {
            gtk_window_set_icon(w, icon);
            g_object_unref(icon);
        }
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
        g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), this);
        restore_state();
        paint_splash_background();
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
        // The window itself stays hidden until the page asks for it.
    }

    // GDK merges the pointer motions queued within one frame into the last; a drag on the
    // canvas wants every position the pointer went through. The web view still merges the
    // moves that overtake a busy web process, but hands them to the page with the event
    // (PointerEvent.getCoalescedEvents).
    static void on_view_realized(GtkWidget* widget, gpointer) {
        gdk_window_set_event_compression(gtk_widget_get_window(widget), FALSE);
    }

    // Until the page draws its first frame the window and the view show the splash's colour
    // for the stored theme and mode, never the toolkit's light grey.
    void paint_splash_background() {
        const StoredTheme stored = load_stored_theme(runtime.settings_dir);
        const Rgb8 colour = splash_colour(splash_table(), stored.theme, stored.mode != "light");
        const GdkRGBA rgba{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1};
        webkit_web_view_set_background_color(view, &rgba);
        char* css = g_strdup_printf("window { background-color: rgb(%d, %d, %d); }", colour.r, colour.g, colour.b);
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider, css, -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
        g_free(css);
        // The X server fills the window with this at its map, before the toolkit first draws.
        gtk_widget_realize(window);
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba(gtk_widget_get_window(window), &rgba);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }

    void load_page() {
        loads.push_back(std::make_unique<PageHandle>(*this, *owner, static_cast<unsigned>(loads.size())));
        const std::string uri = std::string(kAppOrigin) + ctx.window.page;
        webkit_web_view_load_uri(view, uri.c_str());
    }

    // Crash or memory limit: a fresh web process runs the page's start-up again, which takes
    // up the page's draft and its running uploads. Ends repeating within a minute stop the program.
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
        static_cast<Impl*>(self)->web_process_ended(reason);
    }

    void web_process_ended(WebKitWebProcessTerminationReason reason) {
        if (exiting) return;
        const char* how = reason == WEBKIT_WEB_PROCESS_CRASHED                  ? "crashed"
                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit"
                                                                                : "was ended";
        // The page that was asked is gone, and with it the question: the user wanted to close.
        if (close_asked) {
            std::fprintf(stderr, "the web process %s while the window was closing\n", how);
            std::fflush(stderr);
            stop_close_timer();
            exit_now(0);
            return;
        }
        if (crashes.may_reload(CrashBudget::Clock::now())) {
            std::fprintf(stderr, "the web process %s; loading the page again\n", how);
            std::fflush(stderr);
            load_page();
            return;
        }
        // Answers still on their way belong to no page now.
        loads.push_back(std::make_unique<PageHandle>(*this, *owner, static_cast<unsigned>(loads.size())));
        const std::string message = crash_loop_message(options.product_title, crashes.limit());
        std::fprintf(stderr, "the web process %s\n%s\n", how, message.c_str());
        std::fflush(stderr);
        gtk_widget_hide(window);
        show_error_box(message, options.product_title);
        exit_now(5);
    }

    // To the page of that load only, or to whichever page is shown when no load is given.
    // Every event goes through one function body called with its arguments: a script text of
    // its own per event would stay in the web process, which keeps what it compiled.
    void emit_to(std::optional<unsigned> load, const std::string& event, const OrderedJson& payload) {
        post([this, load, event, payload = json_text(payload)] {
            if (load && *load != current_load()) return;
            if (view == nullptr || !is_app_uri(webkit_web_view_get_uri(view))) return;
            static constexpr char kBody[] = "window.__zirerirEmit(event, JSON.parse(payload));";
            GVariantBuilder args;
            g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
            g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
            webkit_web_view_call_async_javascript_function(view, kBody, static_cast<gssize>(sizeof kBody - 1),
                                                           g_variant_builder_end(&args), nullptr, nullptr, nullptr,
                                                           nullptr, nullptr);
        });
    }
};

void PageHandle::emit(const std::string& event, const OrderedJson& payload) { shell_.emit_to(load_, event, payload); }

void PageHandle::answer_close(CloseAnswer answer) {
    GtkShell::Impl& s = shell_;
    const unsigned load = load_;
    s.post([&s, load, answer] { s.answer_close(load, answer); });
}

namespace {

// One modal file chooser on the main thread; the chosen path, or nullopt when cancelled.
std::optional<std::filesystem::path> run_chooser(GtkWidget* parent, GtkFileChooserAction action,
                                                 const std::vector<FileFilter>& filters,
                                                 const std::string* initial_name) {
    const bool save = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    GtkWidget* dlg = gtk_file_chooser_dialog_new(save ? "Save" : "Open", parent ? GTK_WINDOW(parent) : nullptr, action,
                                                 "_Cancel", GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open",
                                                 GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (initial_name != nullptr) gtk_file_chooser_set_current_name(chooser, initial_name->c_str());
    }
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
    std::optional<std::filesystem::path> out;
    if (gtk_dialog_run(GTK_DIALOG(dlg)) == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(chooser)) {
            out = std::filesystem::path(name);
            g_free(name);
        }
    }
    gtk_widget_destroy(dlg);
    return out;
}

}  // namespace

std::optional<std::filesystem::path> GtkDialogs::open_file(const std::vector<FileFilter>& filters) {
    return s_.on_main([&] { return run_chooser(s_.window, GTK_FILE_CHOOSER_ACTION_OPEN, filters, nullptr); });
}

std::optional<std::filesystem::path> GtkDialogs::save_file(const std::string& initial_name,
                                                           const std::vector<FileFilter>& filters) {
    auto out = s_.on_main([&] { return run_chooser(s_.window, GTK_FILE_CHOOSER_ACTION_SAVE, filters, &initial_name); });
    // A name typed without an extension gets the first filter's.
    if (out && !out->has_extension() && !filters.empty() && !filters.front().extensions.empty()) {
        *out += "." + filters.front().extensions.front();
    }
    return out;
}

GtkShell::GtkShell(const AppContext& ctx, Runtime& runtime, ShellOptions options)
    : impl_(std::make_unique<Impl>(ctx, runtime, std::move(options))) {
    impl_->owner = this;
}

GtkShell::~GtkShell() = default;

Status GtkShell::init(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv)) {
        const char* display = g_getenv("DISPLAY");
        const char* wayland = g_getenv("WAYLAND_DISPLAY");
        if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
            return fail("no display: DISPLAY and WAYLAND_DISPLAY are unset");
        }
        return fail(std::string("cannot open the display ") + (display ? display : wayland));
    }
    return {};
}

int GtkShell::run(const std::function<Status(GtkShell&)>& setup) {
    impl_->create_window();
    if (Status st = setup(*this); !st) {
        std::fprintf(stderr, "Failed to setup app: %s\n", st.error().c_str());
        return 101;
    }
    // Loaded only once the view is in its window: loaded before, the view left the splash
    // undrawn while the update check waited, for no gain in the launch.
    impl_->load_page();
    gtk_main();
    return impl_->exit_code;
}

AssetScope& GtkShell::asset_scope() { return impl_->assets; }

void GtkShell::post_second_instance() {
    Impl* s = impl_.get();
    s->post([s] {
        if (s->window == nullptr) return;
        GtkWindow* w = GTK_WINDOW(s->window);
        gtk_window_deiconify(w);
        gtk_widget_show(s->window);
        gtk_window_present(w);
    });
}

bool GtkShell::has_window(const std::string& label) {
    return impl_->on_main([&] { return label == impl_->ctx.window.label && impl_->window != nullptr; });
}

Status GtkShell::show_window(const std::string& label) {
    return impl_->on_main([&]() -> Status {
        if (label != impl_->ctx.window.label || impl_->window == nullptr) return fail("window " + label + " not found");
        gtk_widget_show(impl_->window);
        return {};
    });
}

Status GtkShell::focus_window(const std::string& label) {
    return impl_->on_main([&]() -> Status {
        if (label != impl_->ctx.window.label || impl_->window == nullptr) return fail("window " + label + " not found");
        gtk_window_present(GTK_WINDOW(impl_->window));
        return {};
    });
}

void GtkShell::emit(const std::string& event, const OrderedJson& payload) {
    impl_->emit_to(std::nullopt, event, payload);
}

FileDialogs& GtkShell::dialogs() { return impl_->dialogs; }

void GtkShell::request_exit(int code) {
    Impl* s = impl_.get();
    s->post([s, code] { s->exit_now(code); });
}

}  // namespace zr
