/*
 * Prepares the folders the program works in at start-up. setup_app checks the settings folder,
 * makes the image store, clears leftover temporary files and finally hands the store to the asset
 * scope; the first failing check or step ends it with that error.
 */
#include "lib/startup/setup_app.hpp"

#include "config/config_file.hpp"
#include "config/password_protection.hpp"
#include "config/settings_dir.hpp"
#include "config/settings_store.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace zr {

void remove_write_leftovers(const std::filesystem::path& settings, const std::filesystem::path& store,
                            const std::function<bool(long)>& process_is_running) {
    const std::string salt = std::string(kSaltFileName) + ".";
    const std::string config = std::string(kConfigFileName) + ".";
    for (const platform::LeftoverName& name : {platform::LeftoverName{"settings.json.", false, ".tmp"},
                                              platform::LeftoverName{salt, false, ".tmp"},
                                              platform::LeftoverName{config, false, ".tmp"}, platform::kPendingFileLeftover}) {
        platform::remove_leftovers(settings, name, process_is_running);
    }
    // Of the four name patterns, only the one for pending files is looked for in the store.
    platform::remove_leftovers(store, platform::kPendingFileLeftover, process_is_running);
}

Status setup_app(const std::filesystem::path& settings, AssetScope& assets) {
    const std::filesystem::path store = backgrounds_dir(settings);
    ZR_TRY(check_settings_folder(settings));
    ZR_TRY(platform::make_dirs(store));
    // Checked again once made: a folder that appeared meanwhile is not taken on trust.
    ZR_TRY(check_settings_folder(settings));
    remove_write_leftovers(settings, store, &platform::process_is_running);
    // Comes after make_dirs because allow_folder resolves the path with canonical, which fails
    // when the folder does not exist.
    return assets.allow_folder(store);
}

}  // namespace zr
