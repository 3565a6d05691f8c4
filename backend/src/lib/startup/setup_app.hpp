#pragma once
#include <filesystem>

#include "lib/core/result.hpp"
#include "lib/startup/asset_scope.hpp"

namespace zr {

// Creates the image store with its parents and opens it, not recursively, to the asset
// scheme; removes what killed saves of settings.json left behind. The failure is the
// system's text, or the scope's.
Status setup_app(const std::filesystem::path& settings, AssetScope& assets);

}  // namespace zr
