/*
 * Stores one text in the settings folder and hands it back unchanged. Saving and loading share one
 * size limit, and a missing draft is a normal answer to loading and discarding, not an error.
 */
#include "config/draft_file.hpp"

#include <cerrno>
#include <system_error>

#include "platform/files.hpp"

namespace zr {

namespace {

const char* const kName = "draft.json";
// Answered by both load_draft and save_draft; the number has to follow kMaxDraftBytes, 16 << 20 =
// 16777216 bytes.
const std::string kTooLarge = "the draft is larger than 16 MiB";

}  // namespace

Result<std::optional<std::string>> load_draft(const std::filesystem::path& settings_dir) {
    const auto path = settings_dir / kName;
    auto text = platform::read_file(path, kMaxDraftBytes);
    if (!text) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) || text.error() == platform::kNotRegularFile)
            return std::optional<std::string>{};
        // Told apart by the wording of read_file's message: if that wording changes, an oversized
        // draft falls through to the general error below.
        if (text.error().starts_with("file is larger than")) return Error{kTooLarge};
        return Error{"read " + path.string() + ": " + text.error()};
    }
    return std::optional<std::string>(std::move(*text));
}

Status save_draft(const std::filesystem::path& settings_dir, std::string_view text) {
    if (text.size() > kMaxDraftBytes) return Error{kTooLarge};
    if (auto made = platform::make_dirs(settings_dir, 0700); !made)
        return Error{"create " + settings_dir.string() + ": " + made.error()};
    const auto target = settings_dir / kName;
    const auto tmp = settings_dir / (std::string(kName) + "." + platform::process_id() + ".tmp");
    if (auto put = platform::replace_file(target, tmp, text, 0600); !put) return Error{put.error()};
    return {};
}

Status discard_draft(const std::filesystem::path& settings_dir) {
    const auto path = settings_dir / kName;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // When a parent in the path is a file and not a folder, no draft can be there, so that counts
    // as discarded too.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        return Error{"remove " + path.string() + ": " + platform::os_error_text(ec)};
    return {};
}

}  // namespace zr
