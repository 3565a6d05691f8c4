/*
 * Adds the commands that go online to the command table. Each handler that takes arguments reads
 * them first and hands back a missing or wrong one's error, then calls the fetch, feed or update
 * code and turns the outcome into JSON. The fetching commands are registered for the Task thread
 * and the update commands for the Loop thread.
 */
#include "lib/commands/command.hpp"
#include "lib/model/json_io.hpp"
#include "lib/net/page_checks.hpp"
#include "lib/update/update.hpp"
#include "rss/feed_reader.hpp"

namespace zr {

void register_online_commands(CommandTable& t) {
    t.add("probe_url", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto url = a.text("url");
        if (!url) return std::move(url).take_error();
        // A failed fetch is the answer false, not an error of the command.
        return OrderedJson(net::http_get_text(*url).has_value());
    });
    t.add("preview_rss_feed", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto url = a.text("feedUrl");
        if (!url) return std::move(url).take_error();
        auto preview = rss::fetch_feed_preview(*url);
        if (!preview) return std::move(preview).take_error();
        return to_json(*preview);
    });
    t.add("check_frame_embeddable", CommandThread::Task, [](const CommandArgs& a) -> Answer {
        auto url = a.text("url");
        if (!url) return std::move(url).take_error();
        // Has no error path, because a failed fetch already comes back as the not-blocked result.
        return to_json(net::check_frame_embeddable(*url));
    });
    t.add("check_update", CommandThread::Loop, [](const CommandArgs&) -> Answer { return to_json(update::check_update()); });
    t.add("run_update", CommandThread::Loop, [](const CommandArgs& a) -> Answer {
        auto url = a.text("url");
        if (!url) return std::move(url).take_error();
        auto sha = a.text("sha256");
        if (!sha) return std::move(sha).take_error();
        Status s = update::run_update(*url, *sha, a.app(), update::desktop_installer_seams());
        if (!s) return std::move(s).take_error();
        // Success has nothing to report, so the answer is a JSON null.
        return OrderedJson(nullptr);
    });
}

}  // namespace zr
