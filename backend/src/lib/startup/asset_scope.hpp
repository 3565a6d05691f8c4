#pragma once
// Which local files the page may load through the asset scheme: pictures (.png, .jpg,
// .jpeg) that are regular files lying directly in one allowed folder (the image store),
// never in its sub-folders.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr {

inline constexpr std::string_view kAssetUriPrefix = "zr-asset://localhost/";

// The absolute path that an asset URI names ("zr-asset://localhost/" and the percent-encoded
// path); nullopt for another scheme or host, a bad escape, a NUL or a relative path.
std::optional<std::filesystem::path> asset_path_from_uri(std::string_view uri);

class AssetScope {
public:
    // Allows the files directly inside folder (not recursively); the folder must exist.
    Status allow_folder(const std::filesystem::path& folder);
    // The canonical path of the file to serve, or nullopt when the path is outside the scope:
    // not a regular file, not a picture, a "." or ".." step, in a sub-folder, or a link
    // leading out.
    std::optional<std::filesystem::path> resolve(const std::filesystem::path& requested) const;

private:
    mutable std::mutex mu_;
    std::optional<std::filesystem::path> folder_;  // canonical
};

}  // namespace zr
