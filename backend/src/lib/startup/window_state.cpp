/*
 * Keeps window sizes, positions and modes in a JSON file, one object per window label.
 * window_state_file gives the path once its folder has passed the private folder check;
 * read_window_states and write_window_states convert between that file and a map. Reading is
 * lenient and drops what it cannot use, while writing reports its failures.
 */
#include "lib/startup/window_state.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "platform/user_folders.hpp"

namespace zr {

namespace {

// Gives nullopt for a missing key and for a number written as a fraction, such as 800.0.
std::optional<int> int_member(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number_integer()) return std::nullopt;
    auto v = it->get<long long>();
    // A million either way fits an int, so the cast below loses nothing.
    if (v < -1000000 || v > 1000000) return std::nullopt;
    return static_cast<int>(v);
}

bool bool_member(const nlohmann::json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::filesystem::path window_state_folder(const std::string& identifier) {
    // Without any home the path stays relative, which window_state_file refuses.
    return platform::xdg_folder(platform::XdgFolder::Config).value_or(std::filesystem::path()) / identifier;
}

Result<std::filesystem::path> window_state_file(const std::string& identifier) {
    const std::filesystem::path folder = window_state_folder(identifier);
    if (auto checked = platform::check_private_folder(folder); !checked) {
        return Error{"window state folder " + checked.error()};
    }
    return folder / kWindowStateFile;
}

std::map<std::string, WindowState> read_window_states(const std::filesystem::path& file) {
    std::map<std::string, WindowState> out;
    std::ifstream in(file, std::ios::binary);
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text yields a discarded value, which is not an object, so the
    // result is an empty map.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) return out;
    for (const auto& [label, v] : doc.items()) {
        if (!v.is_object()) continue;
        auto w = int_member(v, "width");
        auto h = int_member(v, "height");
        // Without a usable size the whole entry is dropped, whereas a bad position or mode only
        // loses itself.
        if (!w || !h || *w <= 0 || *h <= 0) continue;
        WindowState s;
        s.width = *w;
        s.height = *h;
        auto x = int_member(v, "x");
        auto y = int_member(v, "y");
        // A position counts only as a pair: an x without a y leaves both unset.
        if (x && y) {
            s.x = x;
            s.y = y;
        }
        s.maximized = bool_member(v, "maximized");
        s.fullscreen = bool_member(v, "fullscreen");
        out.emplace(label, s);
    }
    return out;
}

Status write_window_states(const std::filesystem::path& file, const std::map<std::string, WindowState>& states) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [label, s] : states) {
        nlohmann::ordered_json v;
        v["width"] = s.width;
        v["height"] = s.height;
        if (s.x && s.y) {
            v["x"] = *s.x;
            v["y"] = *s.y;
        }
        v["maximized"] = s.maximized;
        v["fullscreen"] = s.fullscreen;
        doc[label] = std::move(v);
    }
    ZR_TRY(platform::make_dirs(file.parent_path()));
    // The temporary name carries the process id, so two processes saving at once do not write to
    // the same one. It lies beside the target, which keeps the rename within one folder.
    const std::filesystem::path tmp = file.string() + "." + platform::process_id() + ".tmp";
    if (auto err = platform::replace_file(file, tmp, doc.dump(2) + "\n", 0600)) {
        // Names the path the failed step was working on: the temporary file for a write, otherwise
        // the target.
        return fail((err->step == platform::ReplaceError::Write ? "write " + tmp.string() : "rename to " + file.string()) +
                    ": " + err->cause);
    }
    return {};
}

}  // namespace zr
