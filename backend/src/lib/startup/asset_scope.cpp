/*
 * Turns an asset URI into a local path and decides whether that path may be served.
 * asset_path_from_uri works on text alone: it strips the prefix and decodes the escapes without
 * touching the disk. AssetScope::resolve then checks a path against the one folder that
 * allow_folder stored, and refuses everything until a folder is set. mu_ guards that folder.
 */
#include "lib/startup/asset_scope.hpp"

#include <system_error>

#include "lib/model/assets.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::filesystem::path> asset_path_from_uri(std::string_view uri) {
    if (uri.substr(0, kAssetUriPrefix.size()) != kAssetUriPrefix) return std::nullopt;
    std::string_view rest = uri.substr(kAssetUriPrefix.size());
    // Cut before decoding, so an escaped "%3F" or "%23" stays part of the file name.
    if (auto cut = rest.find_first_of("?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
    std::string decoded;
    decoded.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            if (i + 2 >= rest.size()) return std::nullopt;
            int hi = hex_value(rest[i + 1]);
            int lo = hex_value(rest[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // For example "%2F" gives 2 * 16 + 15 = 47, which is '/'; i then skips both digits.
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        decoded += c;
    }
    std::filesystem::path p(decoded);
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

Status AssetScope::allow_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec) return fail("allow " + folder.string() + ": " + platform::os_error_text(ec));
    if (!std::filesystem::is_directory(canonical, ec)) return fail("allow " + folder.string() + ": not a folder");
    std::lock_guard lock(mu_);
    // A later call replaces the folder; a failed one leaves the earlier folder in force.
    folder_ = std::move(canonical);
    return {};
}

std::optional<std::filesystem::path> AssetScope::resolve(const std::filesystem::path& requested) const {
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(mu_);
        // Copied out so that the file system calls below run without the lock.
        folder = folder_;
    }
    if (!folder || !requested.is_absolute()) return std::nullopt;
    for (const auto& step : requested) {
        if (step == "." || step == "..") return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(requested, ec);
    if (ec) return std::nullopt;
    // Both sides are canonical, so a link in the folder that points elsewhere shows its target's
    // parent here and is refused.
    if (canonical.parent_path() != *folder) return std::nullopt;
    // The store holds pictures; anything else found there (a page, a script) is not served.
    const std::string ext = path_extension(canonical.native());
    if (ext != "png" && ext != "jpg" && ext != "jpeg") return std::nullopt;
    if (!std::filesystem::is_regular_file(canonical, ec)) return std::nullopt;
    return canonical;
}

}  // namespace zr
