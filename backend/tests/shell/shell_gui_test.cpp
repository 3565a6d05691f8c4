// The shell in-process with a page and commands of the test's own: task answers and events
// travelling from worker threads to the page, the native file dialogs, and the exit request.
#include <gtk/gtk.h>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "lib/startup/task_pool.hpp"
#include "lib/startup/window_state.hpp"
#include "shell/shell.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Packs text with Brotli, the form in which the shell expects its embedded files.
std::vector<unsigned char> compress(const std::string& text) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, to
    // which the vector is then cut.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// Each command is awaited before the next is posted, so the dialogs come up in the order open,
// save, open, which answer_dialogs counts on. Events reach the page through window.__zirerirEmit,
// which passes them on to the record command. The answers are recorded together in one entry, and
// finish comes last because it ends the shell's loop.
const char* kPage = R"(<!doctype html><title>test</title><body><script>
const post = (cmd, args = {}) =>
  window.webkit.messageHandlers.zirerir.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
window.__zirerirEmit = (event, payload) => { post('record', { entry: { event, payload } }); };
(async () => {
  const fired = await post('fire_events');
  const opened = await post('pick_open');
  const saved = await post('pick_save');
  const cancelled = await post('pick_open');
  const missing = await post('no_such_command');
  await post('record', { entry: { fired, opened, saved, cancelled, missing } });
  await post('finish');
})();
</script></body>)";

// Keeps what the page sends to the record command in order of arrival; the test reads the entries
// by index.
struct Recorder {
    std::mutex mu;
    std::vector<zr::Json> records;
    void add(zr::Json j) {
        std::lock_guard lock(mu);
        records.push_back(std::move(j));
    }
};

// The test sets the two paths before the loop runs; answer_dialogs fills in the rest, which the
// test checks after the loop has ended.
struct DialogScript {
    fs::path open_answer;
    fs::path save_folder;
    int seen = 0;
    std::vector<std::string> filter_names;
    // Both flags start at the opposite of what the test expects, so a dialog without filters fails
    // the checks instead of passing them unnoticed.
    bool upper_case_matches = false;
    bool other_type_matches = true;
    std::string save_initial_name;
};

// Asks a filter about a bare name; no such file has to exist.
bool filter_accepts(GtkFileFilter* filter, const char* name) {
    GtkFileFilterInfo info{};
    // Tells the filter which fields of info are filled in. A rule on the name needs these two; the
    // MIME type is left out, so it cannot decide the match.
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
    info.display_name = name;
    info.filename = name;
    return gtk_file_filter_filter(filter, &info);
}

// Answers the file dialogs like a user: open a file, save under a name typed without an
// extension, then cancel. A chooser loads its folder in the background, so each answer is
// given (again on every tick while the dialog stays) once the chooser shows the choice.
gboolean answer_dialogs(gpointer data) {
    auto* script = static_cast<DialogScript*>(data);
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l != nullptr; l = l->next) {
        // Skips the shell's own window and choosers that are not on screen.
        if (!GTK_IS_FILE_CHOOSER_DIALOG(l->data) || !gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        GObject* dlg = G_OBJECT(l->data);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(l->data);
        // The dialog's number is stored on the dialog itself. Counting starts at 1, because a
        // stored 0 would be the same as no data and the dialog would look new on every tick.
        const bool first_sight = g_object_get_data(dlg, "seen") == nullptr;
        if (first_sight) {
            g_object_set_data(dlg, "seen", GINT_TO_POINTER(++script->seen));
        }
        const int nth = GPOINTER_TO_INT(g_object_get_data(dlg, "seen"));
        // The numbers run over both kinds of dialog: the first open gets 1, the save 2 and the
        // second open 3, so only the first open lands here and the last one falls through to the
        // cancel branch.
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_OPEN && nth == 1) {
            if (first_sight) {
                GSList* filters = gtk_file_chooser_list_filters(chooser);
                for (GSList* f = filters; f != nullptr; f = f->next) {
                    script->filter_names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
                }
                if (filters != nullptr) {
                    script->upper_case_matches = filter_accepts(GTK_FILE_FILTER(filters->data), "PHOTO.JPEG");
                    script->other_type_matches = filter_accepts(GTK_FILE_FILTER(filters->data), "photo.gif");
                }
                // Frees only the list; the filters still belong to the chooser.
                g_slist_free(filters);
                gtk_file_chooser_set_filename(chooser, script->open_answer.c_str());
                break;
            }
            // Null until the chooser has a selection; otherwise a new string that must be freed.
            // The answer waits until it equals the wanted path, since accepting earlier could
            // return no file or another one.
            char* chosen = gtk_file_chooser_get_filename(chooser);
            const bool ready = chosen != nullptr && script->open_answer == chosen;
            g_free(chosen);
            if (ready) gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_ACCEPT);
        } else if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_OPEN) {
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
        } else {
            if (first_sight) {
                // Has to be read before the name is replaced below, as it shows what the shell
                // proposed.
                char* name = gtk_file_chooser_get_current_name(chooser);
                script->save_initial_name = name != nullptr ? name : "";
                g_free(name);
                gtk_file_chooser_set_current_folder(chooser, script->save_folder.c_str());
                // Typed without an extension, while the test expects layout.sig back, so the
                // extension has to come from the shell.
                gtk_file_chooser_set_current_name(chooser, "layout");
                break;
            }
            char* folder = gtk_file_chooser_get_current_folder(chooser);
            const bool ready = folder != nullptr && script->save_folder == folder;
            g_free(folder);
            if (ready) gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_ACCEPT);
        }
        // One dialog per tick is enough. A response can destroy windows, and the list holds no
        // references to them, so walking on could touch a freed one.
        break;
    }
    g_list_free(tops);
    // Keeps the timer alive for the dialogs still to come.
    return G_SOURCE_CONTINUE;
}

// Turns a cancelled dialog, which gives no path, into JSON null.
zr::OrderedJson path_or_null(const std::optional<fs::path>& p) {
    return p ? zr::OrderedJson(p->string()) : zr::OrderedJson(nullptr);
}

TEST(ShellWindow, TasksEventsDialogsAndExit) {
    zr::test::TempDir tmp;
    // Set before the shell starts, so that its files land in the temporary folder; the window
    // state is read back from there at the end.
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
    fs::create_directories(tmp / "pictures");
    std::ofstream(tmp / "pictures" / "Photo.JPEG") << "jpeg";

    const auto packed = compress(kPage);
    // The entry takes a pointer into packed, which is declared before the shell and so outlives
    // it.
    const zr::EmbeddedFile files[] = {{"/index.html", packed.data(), packed.size()}};
    zr::AppContext ctx;
    ctx.product_name = "Lumatrope Zirerir";
    ctx.identifier = "com.tessellink.zirerir";
    ctx.window = zr::WindowConfig{"main", "/index.html", "Zirerir", 1280, 800, 1280, 800, false};
    ctx.files = files;

    Recorder rec;
    const std::vector<zr::FileFilter> image_filters = {{"Image (PNG, JPG)", {"png", "jpg", "jpeg"}}};
    const std::vector<zr::FileFilter> project_filters = {{"Zirerir project", {"sig"}}};
    zr::CommandTable table;
    table.add("record", zr::CommandThread::Loop, [&](const zr::CommandArgs& a) -> zr::Answer {
        auto entry = a.value("entry");
        // A missing or unreadable entry goes back to the page as the command's error.
        if (!entry) return std::move(entry).take_error();
        rec.add(**entry);
        return zr::OrderedJson(nullptr);
    });
    table.add("fire_events", zr::CommandThread::Task, [](const zr::CommandArgs& a) -> zr::Answer {
        a.app().emit("test:one", zr::OrderedJson{{"n", 1}});
        // The text mixes a two-byte UTF-8 letter, both kinds of quote, a closing script tag and a
        // backslash, so any slip in escaping on the way to the page changes the recorded payload.
        a.app().emit("test:two", zr::OrderedJson{{"s", "\xc3\xa4\"</script>'\\"}});
        return zr::OrderedJson("fired");
    });
    // The call returns only with the user's answer, so it runs as a task and leaves the loop free
    // to show the dialog and to run answer_dialogs.
    table.add("pick_open", zr::CommandThread::Task, [&](const zr::CommandArgs& a) -> zr::Answer {
        return path_or_null(a.app().dialogs().open_file(image_filters));
    });
    table.add("pick_save", zr::CommandThread::Task, [&](const zr::CommandArgs& a) -> zr::Answer {
        return path_or_null(a.app().dialogs().save_file("My Layout.sig", project_filters));
    });
    table.add("finish", zr::CommandThread::Task, [](const zr::CommandArgs& a) -> zr::Answer {
        a.app().request_exit(7);
        return zr::OrderedJson(nullptr);
    });

    // Declared before the runtime and the shell, and so destroyed after them; spawn_task holds a
    // reference to it.
    zr::TaskPool pool;
    zr::Runtime rt;
    rt.settings_dir = tmp / "settings";
    rt.spawn_task = [&pool](std::function<void()> f) { pool.spawn(std::move(f)); };
    zr::ShellOptions options;
    options.commands = &table;
    zr::GtkShell shell(ctx, rt, options);
    ASSERT_TRUE(shell.init(nullptr, nullptr).ok());

    DialogScript dialogs;
    dialogs.open_answer = tmp / "pictures" / "Photo.JPEG";
    dialogs.save_folder = tmp / "pictures";
    g_timeout_add(50, answer_dialogs, &dialogs);
    // Gives up rather than hangs when the page never finishes.
    g_timeout_add_seconds(60, [](gpointer) -> gboolean { std::_Exit(99); }, nullptr);
    // Blocks until the finish command calls request_exit; the 7 given there comes back as the exit
    // code.
    const int code = shell.run([](zr::GtkShell&) -> zr::Status { return {}; });
    EXPECT_EQ(code, 7);

    std::lock_guard lock(rec.mu);
    // Two events and the summary. The events come first because fire_events emits both before it
    // answers, and the page posts the summary only after the last dialog.
    ASSERT_EQ(rec.records.size(), 3u) << zr::Json(rec.records).dump();
    EXPECT_EQ(rec.records[0], (zr::Json{{"event", "test:one"}, {"payload", {{"n", 1}}}}));
    EXPECT_EQ(rec.records[1], (zr::Json{{"event", "test:two"}, {"payload", {{"s", "\xc3\xa4\"</script>'\\"}}}}));
    const zr::Json& answers = rec.records[2];
    EXPECT_EQ(answers["fired"], (zr::Json{{"ok", "fired"}}));
    EXPECT_EQ(answers["opened"], (zr::Json{{"ok", (tmp / "pictures" / "Photo.JPEG").string()}}));
    EXPECT_EQ(answers["saved"], (zr::Json{{"ok", (tmp / "pictures" / "layout.sig").string()}}));
    // Cancelling is a successful answer without a path, not an error; an unknown command is what
    // gives err.
    EXPECT_EQ(answers["cancelled"], (zr::Json{{"ok", nullptr}}));
    EXPECT_EQ(answers["missing"], (zr::Json{{"err", "Command no_such_command not found"}}));

    EXPECT_EQ(dialogs.filter_names, (std::vector<std::string>{"Image (PNG, JPG)"}));
    EXPECT_TRUE(dialogs.upper_case_matches);
    EXPECT_FALSE(dialogs.other_type_matches);
    EXPECT_EQ(dialogs.save_initial_name, "My Layout.sig");

    // The exit saved the window state, never its visibility.
    auto states = zr::read_window_states(tmp / "config" / "com.tessellink.zirerir" / ".window-state.json");
    // The state is filed under the window's label from ctx.window.
    ASSERT_EQ(states.count("main"), 1u);
    EXPECT_EQ(states["main"].width, 1280);
    EXPECT_EQ(states["main"].height, 800);
}

}  // namespace
