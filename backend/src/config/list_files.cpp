/*
 * Reads operator-edited lists of one entry a line and falls back to built-in defaults as a whole,
 * not entry by entry. read_list_file does the file work for both lists; resolutions then go
 * through parse_resolution, while frequencies are passed on as written.
 */
#include "config/list_files.hpp"

#include "config/config_file.hpp"
#include "config/text_lines.hpp"
#include "lib/core/text.hpp"
#include "platform/files.hpp"

namespace zr {

std::vector<std::string> read_list_file(const std::filesystem::path& file, const std::vector<std::string>& defaults) {
    std::string joined;
    for (const auto& d : defaults) joined += d + "\n";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
        if (platform::make_dirs(file.parent_path()).ok()) (void)platform::create_file_exclusive(file, joined, 0644);
    }
    auto text = platform::read_file(file, kMaxOperatorFileBytes);
    if (!text || !is_valid_utf8(*text)) return defaults;
    std::vector<std::string> out;
    for (std::string_view raw : split_lines(*text)) {
        std::string_view line = trim_unicode(raw);
        if (line.empty() || line.front() == '#') continue;
        // Reached at the 4097th entry; the list is given up whole instead of being cut short.
        if (out.size() == kMaxListEntries) return defaults;
        out.emplace_back(line);
    }
    return out.empty() ? defaults : out;
}

std::optional<Resolution> parse_resolution(std::string_view entry) {
    std::size_t x = entry.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto w = parse_u32(trim_unicode(entry.substr(0, x)));
    // Blanks around the "x" are allowed. In "1920x1080x60" the second part is "1080x60", which is
    // no number, so the entry is refused.
    auto h = parse_u32(trim_unicode(entry.substr(x + 1)));
    if (!w || !h) return std::nullopt;
    return Resolution{*w, *h};
}

std::vector<Resolution> load_resolutions(const std::filesystem::path& dir) {
    std::vector<Resolution> out;
    for (const auto& entry : read_list_file(dir / "resolutions.cfg", {"1920x1080", "3840x2160"})) {
        // Entries that do not parse are dropped. The defaults step in for a file without entries,
        // not for one whose entries are all dropped here.
        if (auto r = parse_resolution(entry)) out.push_back(*r);
    }
    return out;
}

std::vector<std::string> load_frequencies(const std::filesystem::path& dir) {
    return read_list_file(dir / "frequency.cfg", {"25p", "30p", "50p", "60p"});
}

nlohmann::ordered_json write_resolutions(const std::vector<Resolution>& list) {
    // Made an array up front, so that an empty list is written as [] and not as null.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& r : list) {
        nlohmann::ordered_json o;
        o["width"] = r.width;
        o["height"] = r.height;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace zr
