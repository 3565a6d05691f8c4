/*
 * Keeps the settings as one JSON file, with passwords protected on disk and plain in memory.
 * Loading goes through read_stored and parse_settings and then unprotects the passwords;
 * load_stored_theme takes the same path but stops before that, so it needs no machine secret.
 * Saving checks the depth, protects a copy and replaces the file under a mutex. Temporary files
 * left by processes that ended are cleared separately by remove_stale_settings_temp_files.
 */
#include "config/settings_store.hpp"

#include <charconv>
#include <exception>
#include <mutex>
#include <string_view>

#include "lib/core/json_depth.hpp"
#include "lib/core/text.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

// The stored text as one JSON value; nullopt for anything that does not read.
std::optional<nlohmann::json> parse_settings(const std::string& text) {
    // The JSON parser would skip a byte order mark by itself, so the text is refused here first.
    if (!is_valid_utf8(text) || text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    bool too_deep = false;
    auto depth_guard = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        // depth counts the containers around this one: the outermost object comes with 0 and is
        // level 1, hence the + 1.
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) + 1 > kMaxJsonDepth) {
            too_deep = true;
        }
        // Returning false would merely drop the one value and keep the rest; the flag refuses the
        // whole text after the parse.
        return true;
    };
    nlohmann::json v = nlohmann::json::parse(text, depth_guard, /*allow_exceptions=*/false);
    if (v.is_discarded() || too_deep) return std::nullopt;
    return v;
}

std::optional<nlohmann::json> read_stored(const std::filesystem::path& dir) {
    auto text = platform::read_file(dir / "settings.json");
    if (!text) return std::nullopt;
    return parse_settings(*text);
}

std::mutex& save_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

nlohmann::json load_settings(const std::filesystem::path& dir) { return load_settings(dir, system_machine_secret()); }

nlohmann::json load_settings(const std::filesystem::path& dir, const MachineSecret& secret) {
    auto value = read_stored(dir);
    // Missing, unreadable and malformed files all read as empty settings, so the caller cannot
    // tell them apart.
    if (!value) return nlohmann::json::object();
    unprotect_passwords(*value, dir, secret);
    return std::move(*value);
}

StoredTheme load_stored_theme(const std::filesystem::path& dir) {
    StoredTheme out;
    const auto value = read_stored(dir);
    if (!value || !value->is_object()) return out;
    for (auto [key, field] : {std::pair{"theme", &out.theme}, std::pair{"mode", &out.mode}}) {
        // A missing key or a value that is not a string leaves the field as StoredTheme sets it.
        if (auto it = value->find(key); it != value->end() && it->is_string()) *field = it->get<std::string>();
    }
    return out;
}

Status save_settings(const std::filesystem::path& dir, const nlohmann::json& value) {
    return save_settings(dir, value, system_machine_secret());
}

Status save_settings(const std::filesystem::path& dir, const nlohmann::json& value, const MachineSecret& secret) {
    // What could not be read back is not written; copying it would recurse past the stack.
    if (json_deeper_than(value))
        return Error{"settings nest deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    // The temporary name differs by process, not by call, so two saves within the process would
    // otherwise write to the same one.
    std::lock_guard lock(save_mutex());
    // Has to come before protect_passwords, which may create the salt file in this folder.
    if (auto made = platform::make_dirs(dir, 0700); !made) return Error{"create " + dir.string() + ": " + made.error()};
    // Passwords are protected in a copy, so the caller's value keeps them readable.
    nlohmann::json stored = value;
    ZR_TRY(protect_passwords(stored, dir, secret));
    std::string text;
    // dump throws when a string in the tree is not valid UTF-8; that becomes an ordinary error and
    // the stored file stays as it was.
    try {
        text = stored.dump(2);
    } catch (const std::exception& e) {
        return Error{e.what()};
    }
    const std::filesystem::path target = dir / "settings.json";
    const std::filesystem::path tmp = dir / ("settings.json." + platform::process_id() + ".tmp");
    if (auto err = platform::replace_file(target, tmp, text, 0600)) {
        if (err->step == platform::ReplaceError::Write) return Error{"write " + tmp.string() + ": " + err->cause};
        return Error{"rename to " + target.string() + ": " + err->cause};
    }
    return {};
}

void remove_stale_settings_temp_files(const std::filesystem::path& dir, const std::function<bool(long)>& process_is_running) {
    constexpr std::string_view prefix = "settings.json.", suffix = ".tmp";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length check comes first because prefix and suffix can share a dot:
        // "settings.json.tmp" has 17 characters and matches both, and 17 - 14 - 4 would wrap
        // around. "settings.json.1234.tmp" has 22 and leaves the 4 digits.
        if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) continue;
        const std::string_view digits = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        long pid = 0;
        auto [end_of_number, err] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
        // Only names this program writes: a decimal process id without a sign or leading zero.
        if (err != std::errc() || end_of_number != digits.data() + digits.size() || pid <= 0 || digits.front() == '0') continue;
        std::error_code type_ec;
        // Links and folders of such a name are left alone, and so is the file of a running
        // process, which may be in the middle of a save.
        if (!std::filesystem::is_regular_file(it->symlink_status(type_ec)) || process_is_running(pid)) continue;
        std::error_code ignored;
        // A file that cannot be removed is passed over, and the loop goes on with the next one.
        std::filesystem::remove(it->path(), ignored);
    }
}

}  // namespace zr
