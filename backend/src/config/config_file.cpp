/*
 * Reads numbers from an operator-edited key=value file and keeps that file complete.
 * read_config_number creates a missing file from the template, reads it back, looks the key up
 * with find_config_value and turns its text into a number with parse_u32. A key that is absent
 * gets its block from template_block appended. The two load functions supply key and fallback and
 * raise 0 to 1.
 */
#include "config/config_file.hpp"

#include <mutex>

#include "config/text_lines.hpp"
#include "lib/core/text.hpp"
#include "platform/files.hpp"

namespace zr {

const std::string_view kConfigTemplate =
    "# Lumatrope Zirerir main configuration file.\n"
    "#\n"
    "# max_video_player: maximum number of simultaneous video windows a design can\n"
    "# use - caps both the toolbar's \"+ Add Video\" entry and how many videos\n"
    "# survive loading a design/.sig that has more. 2 is the tested default;\n"
    "# increase for larger, more capable players.\n"
    "max_video_player=2\n"
    "#\n"
    "# html_reload_minutes: how often a deployed HTML widget's page reloads\n"
    "# itself from scratch, to pick up content that changed since it first\n"
    "# loaded. 15 is the tested default; raise it for slow-changing content, or\n"
    "# lower it for content that needs to stay fresher.\n"
    "html_reload_minutes=15\n";

namespace {

// Every read may write the file back; one at a time within the process, so that no
// operator line or appended block is lost between two readers.
std::mutex& config_mutex() {
    static std::mutex m;
    return m;
}

// A line without '=' has no key, while "=5" has an empty one. The result points into raw, so raw's
// text has to outlive it.
std::optional<std::string_view> line_key(std::string_view raw) {
    std::string_view line = trim_unicode(raw);
    if (line.empty() || line.front() == '#') return std::nullopt;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return trim_unicode(line.substr(0, eq));
}

// The key's line with the comment and empty lines right above it, joined by line feeds.
std::optional<std::string> template_block(std::string_view key) {
    auto lines = split_lines(kConfigTemplate);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto k = line_key(lines[i]);
        if (!k || *k != key) continue;
        std::size_t first = i;
        // For html_reload_minutes the walk goes from index 12 up to the bare "#" at index 7 and
        // stops below max_video_player=2, which gives a block of six lines.
        while (first > 0) {
            std::string_view above = trim_unicode(lines[first - 1]);
            if (!above.empty() && above.front() != '#') break;
            --first;
        }
        std::string block;
        for (std::size_t j = first; j <= i; ++j) {
            if (j > first) block += '\n';
            block += lines[j];
        }
        return block;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so v stays far below the 64-bit limit: 4294967296 reaches
        // 429496729 * 10 + 6 and is refused here.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::optional<std::string> find_config_value(std::string_view text, std::string_view key) {
    for (std::string_view raw : split_lines(text)) {
        auto k = line_key(raw);
        if (!k || *k != key) continue;
        std::string_view line = trim_unicode(raw);
        // Cut at the first '=', so "a=b=c" gives "b=c". A "#" after the value stays part of it: "2
        // # two" is then no number and reads as the fallback.
        return std::string(trim_unicode(line.substr(line.find('=') + 1)));
    }
    return std::nullopt;
}

std::uint32_t read_config_number(const std::filesystem::path& dir, std::string_view key, std::uint32_t fallback) {
    std::lock_guard lock(config_mutex());
    const std::filesystem::path file = dir / kConfigFileName;
    std::error_code ec;
    // exists also answers false when the check itself fails; ec tells that apart, and nothing is
    // created then.
    if (!std::filesystem::exists(file, ec) && !ec) {
        if (platform::make_dirs(dir).ok()) (void)platform::create_file_exclusive(file, kConfigTemplate, 0644);
    }
    auto text = platform::read_file(file, kMaxOperatorFileBytes);
    if (!text || !is_valid_utf8(*text)) return fallback;

    // A key with an unreadable number still counts as present: the operator's line stays and no
    // second block is added.
    if (auto value = find_config_value(*text, key)) return parse_u32(*value).value_or(fallback);

    auto block = template_block(key);
    if (!block) return fallback;
    std::string updated = *text;
    // Without this the block's first line would run on from an unfinished last line.
    if (!updated.empty() && updated.back() != '\n') updated += '\n';
    updated += *block;
    updated += '\n';
    auto perms = std::filesystem::status(file, ec).permissions();
    unsigned mode = ec ? 0644u : static_cast<unsigned>(perms) & 07777u;
    std::filesystem::path tmp = file;
    // Appended piece by piece: g++ 12 at -O3 takes "." + std::string for an overlapping copy (-Wrestrict).
    tmp += '.';
    tmp += platform::process_id();
    tmp += ".tmp";
    // A failed write is ignored; it leaves no temporary file.
    (void)platform::replace_file(file, tmp, updated, mode);
    // The appended number is seen from the next call on, so the fallback has to agree with the
    // template, as 2 and 15 do.
    return fallback;
}

std::uint32_t load_max_video_player(const std::filesystem::path& dir) {
    std::uint32_t v = read_config_number(dir, "max_video_player", 2);
    return v == 0 ? 1 : v;
}

std::uint32_t load_html_reload_minutes(const std::filesystem::path& dir) {
    std::uint32_t v = read_config_number(dir, "html_reload_minutes", 15);
    return v == 0 ? 1 : v;
}

}  // namespace zr
