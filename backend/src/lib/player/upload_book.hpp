#pragma once
// The uploads of this run, by player: their last progress and, for a while after, how they
// ended. A page that loads while an upload runs (its web process crashed) takes it over:
// it sees the upload's stage, receives its further events and waits for its result.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/commands/app_handle.hpp"
#include "lib/core/result.hpp"

namespace zr {

class UploadBook {
public:
    // How long an ended upload is still told to a page that loads.
    static constexpr std::int64_t kKeepEndedNs = 60'000'000'000;

    // Returns the upload's number; a new upload of the same player replaces the old entry.
    std::uint64_t begin(const std::string& player_id);
    void progress(const std::string& player_id, std::uint64_t upload, const std::string& stage,
                  const std::string& message);
    void end(const std::string& player_id, std::uint64_t upload, const Result<nlohmann::ordered_json>& result,
             std::int64_t now_ns);

    // The page that took the uploads over last; events of an upload also go to it.
    void set_watcher(AppHandle* app);
    AppHandle* watcher();

    // [{playerId, running, stage, message[, info | error]}] of running uploads and of those
    // ended within kKeepEndedNs.
    nlohmann::ordered_json states(std::int64_t now_ns);
    // Until the player's current upload has ended: its answer.
    Result<nlohmann::ordered_json> wait(const std::string& player_id);

private:
    struct Entry {
        std::uint64_t upload = 0;
        std::string stage, message;
        bool ended = false;
        std::optional<Result<nlohmann::ordered_json>> result;
        std::int64_t ended_ns = 0;
    };
    std::mutex mu_;
    std::condition_variable changed_;
    std::map<std::string, Entry> entries_;
    std::uint64_t next_ = 0;
    AppHandle* watcher_ = nullptr;
};

// The program's one book.
UploadBook& upload_book();

}  // namespace zr
