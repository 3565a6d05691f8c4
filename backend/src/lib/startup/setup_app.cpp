#include "lib/startup/setup_app.hpp"

#include "config/settings_dir.hpp"
#include "config/settings_store.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"

namespace zr {

Status setup_app(const std::filesystem::path& settings, AssetScope& assets) {
    const std::filesystem::path store = backgrounds_dir(settings);
    ZR_TRY(check_settings_folder(settings));
    ZR_TRY(platform::make_dirs(store));
    // Checked again once made: a folder that appeared meanwhile is not taken on trust.
    ZR_TRY(check_settings_folder(settings));
    remove_stale_settings_temp_files(settings, &platform::process_is_running);
    return assets.allow_folder(store);
}

}  // namespace zr
