#pragma once
// The two player commands' logic: deploying a design (device check, script, images,
// reboot) with its progress events, and the connection test.
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/commands/app_handle.hpp"
#include "lib/core/result.hpp"
#include "lib/model/records.hpp"
#include "lib/player/dws_client.hpp"

namespace zr {

// One "upload:progress" event; a failure to deliver it does not stop the upload.
void emit_upload_progress(AppHandle& app, std::string_view player_id, std::string_view stage, std::string_view message);

// Most characters kept of each device text: no real player sends more, and the record is
// saved with the player and shown on its card.
inline constexpr std::size_t kPlayerInfoTextLimit = 256;

// The four device texts from an /info reply: data.result when both are there, else the
// reply itself; a missing or non-text field gives "". Each is cut after
// kPlayerInfoTextLimit characters.
PlayerInfo player_info_from(const nlohmann::ordered_json& reply);

// settings_dir holds lumatrope-zirerir.cfg (video window limit, page reload period).
Result<PlayerInfo> upload_to_player(AppHandle& app, const Design& design, const Player& player,
                                    const std::filesystem::path& settings_dir, DwsOptions options = {});

// The /info reply exactly as the player sent it.
Result<nlohmann::ordered_json> test_connection(const Player& player, DwsOptions options = {});

}  // namespace zr
