/*
 * Keeps one entry per player behind a single mutex, from begin through progress to end. The number
 * that begin hands out ties later calls to their upload, so a replaced upload can no longer change
 * the entry. Waiters sleep on a condition variable that begin and end signal; progress does not,
 * since it cannot finish a wait.
 */
#include "lib/player/upload_book.hpp"

namespace zr {

std::uint64_t UploadBook::begin(const std::string& player_id) {
    std::lock_guard lock(mu_);
    Entry& e = entries_[player_id];
    // Wipes the stage, the ended flag and the result of the player's earlier upload.
    e = Entry{};
    // Numbers start at 1 and are shared by all players, so the 0 of a fresh Entry matches no
    // upload.
    e.upload = ++next_;
    // Wakes those waiting for the replaced upload, who would otherwise sleep on until some later
    // end.
    changed_.notify_all();
    return e.upload;
}

void UploadBook::progress(const std::string& player_id, std::uint64_t upload, const std::string& stage,
                          const std::string& message) {
    std::lock_guard lock(mu_);
    auto it = entries_.find(player_id);
    // With upload 3 replaced by 4, an event still sent by 3 finds 4 here and is dropped.
    if (it == entries_.end() || it->second.upload != upload) return;
    it->second.stage = stage;
    it->second.message = message;
}

void UploadBook::end(const std::string& player_id, std::uint64_t upload, const Result<nlohmann::ordered_json>& result,
                     std::int64_t now_ns) {
    std::lock_guard lock(mu_);
    auto it = entries_.find(player_id);
    if (it == entries_.end() || it->second.upload != upload) return;
    // The flag and the result are set under one lock, so whoever sees ended also finds a result.
    it->second.ended = true;
    it->second.result = result;
    it->second.ended_ns = now_ns;
    changed_.notify_all();
}

void UploadBook::set_watcher(AppHandle* app) {
    std::lock_guard lock(mu_);
    watcher_ = app;
}

AppHandle* UploadBook::watcher() {
    std::lock_guard lock(mu_);
    return watcher_;
}

nlohmann::ordered_json UploadBook::states(std::int64_t now_ns) {
    std::lock_guard lock(mu_);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& [id, e] : entries_) {
        // Exactly 60 s after the end an upload is still listed. Older entries are skipped, not
        // erased, so wait can still answer from them.
        if (e.ended && now_ns - e.ended_ns > kKeepEndedNs) continue;
        nlohmann::ordered_json s;
        s["playerId"] = id;
        s["running"] = !e.ended;
        s["stage"] = e.stage;
        s["message"] = e.message;
        if (e.result) {
            if (e.result->ok()) {
                s["info"] = e.result->value();
            } else {
                s["error"] = e.result->error();
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

Result<nlohmann::ordered_json> UploadBook::wait(const std::string& player_id) {
    std::unique_lock lock(mu_);
    auto it = entries_.find(player_id);
    if (it == entries_.end()) return Error{"no upload to player " + player_id + " was started"};
    // Remembers which upload was current, so that a later one's answer is not taken for it. If it
    // has ended already, the wait returns at once.
    const std::uint64_t upload = it->second.upload;
    changed_.wait(lock, [&] {
        auto now = entries_.find(player_id);
        return now == entries_.end() || now->second.upload != upload || now->second.ended;
    });
    auto now = entries_.find(player_id);
    if (now == entries_.end() || now->second.upload != upload)
        return Error{"the upload to player " + player_id + " was replaced by another"};
    return *now->second.result;
}

UploadBook& upload_book() {
    static UploadBook book;
    return book;
}

}  // namespace zr
