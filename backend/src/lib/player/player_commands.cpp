/*
 * Puts the player commands into the command table. An upload is entered in the shared UploadBook,
 * runs with a wrapped app handle so that its progress reaches the book as well as the page, and
 * leaves its final answer in the book. The remaining commands read that book, so a page that did
 * not start an upload can list it, follow it and wait for its answer. The connection test leaves
 * the book alone.
 */
#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"
#include "lib/player/upload.hpp"
#include "lib/player/upload_book.hpp"

namespace zr {

namespace {

DwsOptions options_for(const CommandArgs& a) {
    DwsOptions o;
    o.now_ns = a.runtime().now_ns;
    return o;
}

// Without a clock the time is 0. An upload then ends at 0 and is later asked about at 0, so its
// age stays 0 and upload_states goes on listing it.
std::int64_t now_ns(const CommandArgs& a) { return a.runtime().now_ns ? a.runtime().now_ns() : 0; }

// The page that started an upload, as its events see it: each event is also noted in the
// book and given to a page that took the upload over.
class BookedApp : public AppHandle {
public:
    BookedApp(AppHandle& app, UploadBook& book, std::string player_id, std::uint64_t upload)
        : app_(app), book_(book), player_id_(std::move(player_id)), upload_(upload) {}
    bool has_window(const std::string& label) override { return app_.has_window(label); }
    Status show_window(const std::string& label) override { return app_.show_window(label); }
    Status focus_window(const std::string& label) override { return app_.focus_window(label); }
    FileDialogs& dialogs() override { return app_.dialogs(); }
    void request_exit(int code) override { app_.request_exit(code); }
    // The book is written first, then the starting page gets the event, then the watcher. The
    // watcher is looked up anew for each event, so a page that takes over halfway gets the events
    // from then on. A payload that is not an object is passed on without being noted.
    void emit(const std::string& event, const OrderedJson& payload) override {
        if (payload.is_object()) {
            book_.progress(player_id_, upload_, payload.value("stage", std::string()), payload.value("message", std::string()));
        }
        app_.emit(event, payload);
        // The comparison keeps a page that is both starter and watcher from getting the event
        // twice.
        if (AppHandle* other = book_.watcher(); other != nullptr && other != &app_) other->emit(event, payload);
    }

private:
    AppHandle& app_;
    UploadBook& book_;
    std::string player_id_;
    std::uint64_t upload_;
};

}  // namespace

void register_player_commands(CommandTable& t) {
    t.add("upload_to_player", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto design = a.record<Design>("design", read_design_value);
        if (!design) return std::move(design).take_error();
        auto player = a.record<Player>("player", read_player_value);
        if (!player) return std::move(player).take_error();
        UploadBook& book = upload_book();
        // Both records are read before this, so a malformed request cannot replace the entry of an
        // upload that is still running.
        const std::uint64_t upload = book.begin(player->id);
        BookedApp app(a.app(), book, player->id, upload);
        auto info = upload_to_player(app, *design, *player, a.runtime().settings_dir, options_for(a));
        // Success and failure become one Answer, so the caller here and those waiting in
        // await_upload get the same result.
        Answer answer = info ? Answer(to_json(*info)) : Answer(Error{info.error()});
        book.end(player->id, upload, answer, now_ns(a));
        return answer;
    });
    t.add("test_connection", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto player = a.record<Player>("player", read_player_value);
        if (!player) return std::move(player).take_error();
        return test_connection(*player, options_for(a));
    });
    // A page that loads takes over the uploads still running (its events come to it too).
    t.add("upload_states", CommandThread::Loop, [](const CommandArgs& a) -> Answer {
        // The watcher is set before the states are read. An event noted after the reading then
        // still reaches this page; in the other order it could fall between the two and be lost.
        upload_book().set_watcher(&a.app());
        return upload_book().states(now_ns(a));
    });
    t.add("await_upload", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto id = a.text("playerId");
        if (!id) return std::move(id).take_error();
        // Blocks this command's thread until the upload ends or is replaced, hence a Task like the
        // upload itself.
        return upload_book().wait(*id);
    });
}

}  // namespace zr
