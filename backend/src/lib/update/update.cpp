/*
 * Compares the running version with one named in a small text file on a server, and downloads,
 * checks and opens an installer. check_update fetches the text and read_update_file turns its
 * lines into an UpdateInfo; run_update works from a URL and a digest. Its order matters: nothing
 * is written to disk before the digest matches, and exit is requested only after the launch
 * succeeded. Folder, launcher, time limit and architecture come in through InstallerSeams, so
 * these can be swapped without touching the steps.
 */
#include "lib/update/update.hpp"

#include <atomic>
#include <charconv>
#include <random>
#include <system_error>

#include "config/text_lines.hpp"
#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"
#include "lib/net/http_client.hpp"
#include "lib/net/page_checks.hpp"
#include "lib/update/deb_package.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace zr::update {

namespace {

bool ascii_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// One or more digits after an optional single "+", within 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
    // from_chars does not take a leading "+", so it is removed here; the second one in "++1" then
    // fails the digit test.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (!ascii_digits(s)) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number past 64 bits sets ec and gives nothing instead of a wrapped value.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// Keeps empty pieces: "1." gives "1" and "", and empty text gives one empty piece. The pieces are
// views into s and live no longer than its text.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> out;
    for (;;) {
        std::size_t dot = s.find('.');
        out.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos) return out;
        s.remove_prefix(dot + 1);
    }
}

// Saved under a fresh private name first, then renamed over the final one, so the file
// at the final name is always whole.
Status save_installer(const std::filesystem::path& folder, const std::string& name, std::string_view data) {
    ZR_TRY(platform::make_dirs(folder, 0700));
    std::error_code ec;
    // make_dirs leaves the mode of an existing folder alone, so owner-only access is set here in
    // either case.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    if (ec) return fail(platform::os_error_text(ec));
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    // The counter separates saves within this process; the process id and the random number
    // separate those of different processes.
    const std::filesystem::path tmp = folder / ("." + name + "." + platform::process_id() + "-" +
                                                std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rd()) + ".part");
    ZR_TRY(platform::create_file_exclusive(tmp, data, 0600));
    // Both names are in one folder, so the rename stays within a file system; an earlier download
    // of the same name is replaced.
    std::filesystem::rename(tmp, folder / name, ec);
    if (ec) {
        std::error_code ignored;
        // The removal has an error code of its own, so the message below still tells why the
        // rename failed.
        std::filesystem::remove(tmp, ignored);
        return fail(platform::os_error_text(ec));
    }
    return {};
}

}  // namespace

UpdateSource update_source(std::string_view host, std::string_view update_file_path) {
    const std::string base = "https://" + std::string(host);
    // The path is joined on as it stands and must begin with "/".
    return UpdateSource{base + std::string(update_file_path), base + std::string(DEFAULT_INSTALLER_PATH), CHECK_TIMEOUT};
}

UpdateSource build_update_source() { return update_source(ZIRERIR_UPDATE_HOST, UPDATE_FILE_PATH); }

std::optional<std::uint64_t> version_key(std::string_view version) {
    const auto pieces = split_dots(trim_unicode(version));
    if (pieces.size() == 3) {
        auto a = number(pieces[0]), b = number(pieces[1]), c = number(pieces[2]);
        if (!a || !b || !c) return std::nullopt;
        // "1.4.12" gives 10000 + 400 + 12 = 10412.
        return *a * 10000u + *b * 100u + *c;
    }
    // The short form needs exactly four digits after the dot, so "1.4" has no key.
    if (pieces.size() == 2 && pieces[1].size() == 4 && ascii_digits(pieces[1])) {
        auto a = number(pieces[0]);
        if (!a) return std::nullopt;
        // The four digits split into two pairs: "1.0412" gives bb = 4 and cc = 12, the same key
        // 10412 as "1.4.12".
        const std::uint64_t bb = static_cast<std::uint64_t>((pieces[1][0] - '0') * 10 + (pieces[1][1] - '0'));
        const std::uint64_t cc = static_cast<std::uint64_t>((pieces[1][2] - '0') * 10 + (pieces[1][3] - '0'));
        return *a * 10000u + bb * 100u + cc;
    }
    return std::nullopt;
}

UpdateInfo read_update_file(const std::optional<std::string>& text, const std::string& default_installer_url) {
    UpdateInfo info;
    info.current = std::string(RUNNING_VERSION);
    info.url = default_installer_url;
    if (text) {
        const auto lines = split_lines(*text);
        // Lines are version, URL and digest in that order; one that is missing reads as empty, so
        // a short file is no error.
        auto line = [&](std::size_t i) { return i < lines.size() ? std::string(trim_unicode(lines[i])) : std::string(); };
        info.latest = line(0);
        if (std::string u = line(1); !u.empty()) info.url = u;
        info.sha256 = line(2);
    }
    // If either version has no key, no update is offered; nor is one for an equal or older
    // version.
    auto latest = version_key(info.latest), current = version_key(info.current);
    info.available = latest && current && *current < *latest;
    return info;
}

UpdateInfo check_update(const UpdateSource& source) {
    return read_update_file(net::http_get_text(source.update_file_url, source.timeout), source.default_installer_url);
}

std::string installer_file_name(std::string_view url, std::string_view fallback) {
    std::size_t slash = url.rfind('/');
    std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
    const bool only_dots = last.find_first_not_of('.') == std::string_view::npos;
    // A URL ending in "/" leaves an empty name, and "Setup.deb?x=1" has a "?", so both take the
    // fallback. Names of dots alone would mean a folder. The length 4 is given because the list
    // holds a NUL, which would otherwise end it early.
    const bool plain = !last.empty() && !only_dots && last.find_first_of(std::string_view("?\\:\0", 4)) == std::string_view::npos;
    return std::string(plain ? last : fallback);
}

Result<std::filesystem::path> installer_folder() {
    auto cache = platform::xdg_folder(platform::XdgFolder::Cache);
    if (!cache) return fail("no cache folder: neither XDG_CACHE_HOME nor a home folder is set");
    // Only names the folder; save_installer creates it.
    return *cache / build::APP_ID / "updates";
}

InstallerSeams desktop_installer_seams() {
    return InstallerSeams{&installer_folder, &platform::spawn_detached, DOWNLOAD_TIMEOUT, std::string(BUILD_PACKAGE_ARCHITECTURE)};
}

Status run_update(std::string_view url, std::string_view sha256, AppHandle& app, const InstallerSeams& seams) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return fail("update URL must be http(s)://");
    const std::string expected(trim_unicode(sha256));
    // Refused before the download starts; read_update_file leaves the digest empty when the third
    // line is missing.
    if (expected.empty()) return fail("the update has no SHA-256 digest, so it is not installed");

    net::HttpOptions options;
    options.timeout = seams.timeout;
    options.body_limit = INSTALLER_MAX_BYTES;
    auto r = net::http_get({std::string(url), {}}, options);
    if (!r.ok()) return fail(r.failure().message);
    // The digest, the package test and the save use these same bytes in memory, which r owns until
    // the end of the method.
    const std::string& body = r.response().body;

    const std::string actual = hex_encode(zr::sha256(body));
    // Case is ignored because hexadecimal digests are written in either.
    if (!ascii_iequals(expected, actual)) return fail("checksum mismatch: expected " + expected + ", got " + actual);

    auto folder = seams.folder();
    if (!folder) return std::move(folder).take_error();
    // Decided from the content, so a misleading ending in the URL changes nothing.
    const bool installable = installable_deb(body, seams.architecture);
    const std::string name = installer_file_name(url, installable ? FALLBACK_PACKAGE_NAME : FALLBACK_INSTALLER_NAME);
    ZR_TRY(save_installer(*folder, name, body));
    // Ending the program for an installer of another system would install nothing and lose
    // the unsaved design.
    if (!installable) {
        return fail("the update " + name + " cannot be installed on this system; it was saved to " + folder->string());
    }
    // If the launch fails, the application keeps running and the installer stays in the folder.
    ZR_TRY(seams.launch({"xdg-open", (*folder / name).string()}));
    app.request_exit(0);
    return {};
}

}  // namespace zr::update
