/*
 * Finds the user's base folders from the environment first and the password database second, and
 * checks whether an existing folder is fit for private data. The XDG lookup builds on the home
 * lookup, and both accept absolute paths only.
 */
#include "platform/user_folders.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace zr::platform {

namespace {
std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    // Unset, empty and relative values all count as absent, so the caller falls through to its
    // next source.
    if (v == nullptr || *v != '/') return std::nullopt;
    return std::filesystem::path(v);
}
}  // namespace

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_env("HOME")) return home;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // The system's figure is only a hint and may be -1 for no limit known; then 16384 bytes are
    // the start.
    std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    for (;;) {
        struct passwd pw {};
        struct passwd* found = nullptr;
        int rc = ::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found);
        // The entry did not fit: double and retry up to 1 MiB, which from 16384 is six doublings,
        // then give up.
        if (rc == ERANGE && buf.size() < (std::size_t{1} << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
        return std::filesystem::path(found->pw_dir);
    }
}

std::optional<std::filesystem::path> xdg_folder(XdgFolder which) {
    struct Rule {
        const char* variable;
        const char* below_home;
    };
    static constexpr Rule kRules[] = {
        {"XDG_DATA_HOME", ".local/share"}, {"XDG_CONFIG_HOME", ".config"}, {"XDG_CACHE_HOME", ".cache"}};
    // The enum value is the index, so kRules must keep the order Data, Config, Cache.
    const Rule& rule = kRules[static_cast<int>(which)];
    if (auto set = absolute_env(rule.variable)) return set;
    if (auto home = home_folder()) return *home / rule.below_home;
    return std::nullopt;
}

Status check_private_folder(const std::filesystem::path& dir) {
    const std::string name = dir.string();
    if (auto checked = check_path(dir); !checked) return Error{name + ": " + checked.error()};
    if (!dir.is_absolute()) return Error{name + ": not an absolute path"};
    struct stat st {};
    // stat follows symbolic links, so a link is judged by the folder it points to.
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};  // missing: whoever makes it reports why it cannot be
        return Error{name + ": " + os_error_text(errno)};
    }
    if (!S_ISDIR(st.st_mode)) return Error{name + ": not a folder"};
    if (st.st_uid != ::geteuid()) {
        return Error{name + ": owned by user " + std::to_string(st.st_uid) + ", not by the user running the program (" +
                     std::to_string(::geteuid()) + ")"};
    }
    // Only write access matters here: 0755 passes, while 0775 is refused for its group bit.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return Error{name + ": writable by other users (mode " + mode + ")"};
    }
    return {};
}

}  // namespace zr::platform
