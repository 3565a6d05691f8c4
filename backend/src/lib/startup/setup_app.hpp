#pragma once
#include <filesystem>
#include <functional>

#include "lib/core/result.hpp"
#include "lib/startup/asset_scope.hpp"

namespace zr {

// Creates the image store with its parents and opens it, not recursively, to the asset
// scheme; removes what killed writes left behind. The failure is the system's text, or the
// scope's.
Status setup_app(const std::filesystem::path& settings, AssetScope& assets);

// The temporary files of ended processes in the settings folder and the image store: those
// of settings.json, the salt and the operator file, and of files written apart and linked
// into place. A live process's file may be a write in progress and stays.
void remove_write_leftovers(const std::filesystem::path& settings, const std::filesystem::path& store,
                            const std::function<bool(long)>& process_is_running);

}  // namespace zr
