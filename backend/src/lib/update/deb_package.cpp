/*
 * Finds the architecture of a Debian package held wholly in memory, using two libarchive readers:
 * an outer one walks the ar members and an inner one the tar inside the control member. Bytes pass
 * from the ar member to the tar, from there to the control file and last to a single field. A step
 * that meets something unexpected answers nothing, so callers see one kind of refusal without a
 * reason. Member order counts: "debian-binary" first, then the control member, with nothing but
 * "_" names between them.
 */
#include "lib/update/deb_package.hpp"

#include <cstring>
#include <memory>

#include <archive.h>
#include <archive_entry.h>

#include "lib/core/text.hpp"

namespace zr::update {

namespace {

// Control files are a few kilobytes; anything near this is no package of ours.
constexpr std::size_t kControlFileLimit = 1024 * 1024;

using Archive = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The current member's data, or nothing when it cannot be read or passes limit.
std::optional<std::string> member_data(archive* a, std::size_t limit) {
    std::string out;
    char buf[16384];
    for (;;) {
        // Negative results cover libarchive's warnings as well as its errors, so a member that
        // reads with a warning is refused too.
        la_ssize_t n = archive_read_data(a, buf, sizeof buf);
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        // Tested before the append, so out never grows past limit; a member of exactly limit bytes
        // still passes.
        if (out.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// The control member: "control.tar" plain or compressed as dpkg-deb writes it.
std::optional<std::string> control_file(std::string_view control_tar) {
    Archive tar(archive_read_new(), archive_read_free);
    if (!tar) return std::nullopt;
    archive_read_support_format_tar(tar.get());
    archive_read_support_filter_gzip(tar.get());
    archive_read_support_filter_xz(tar.get());
    archive_read_support_filter_zstd(tar.get());
    // The reader works on control_tar's own memory, which must stay in place until tar is freed.
    if (archive_read_open_memory(tar.get(), control_tar.data(), control_tar.size()) != ARCHIVE_OK) return std::nullopt;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(tar.get(), &entry) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        if (name == nullptr || (std::strcmp(name, "./control") != 0 && std::strcmp(name, "control") != 0)) continue;
        if (archive_entry_filetype(entry) != AE_IFREG) return std::nullopt;
        return member_data(tar.get(), kControlFileLimit);
    }
    return std::nullopt;
}

// The value of a single-line field of a control paragraph; field names ignore case.
std::optional<std::string> control_field(std::string_view control, std::string_view field) {
    while (!control.empty()) {
        const std::size_t end = control.find('\n');
        std::string_view line = control.substr(0, end);
        control = end == std::string_view::npos ? std::string_view() : control.substr(end + 1);
        // Lines that begin with a blank continue the field above, so an "Architecture:" inside a
        // long description is not taken for the field.
        if (line.empty() || line.front() == ' ' || line.front() == '\t') continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !ascii_iequals(line.substr(0, colon), field)) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
        // "Architecture: amd64" gives "amd64"; a field with nothing after the colon ends the
        // search as if it were absent.
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> deb_architecture(std::string_view bytes) {
    if (!bytes.starts_with("!<arch>\n")) return std::nullopt;
    Archive ar(archive_read_new(), archive_read_free);
    if (!ar) return std::nullopt;
    archive_read_support_format_ar(ar.get());
    if (archive_read_open_memory(ar.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return std::nullopt;

    archive_entry* entry = nullptr;
    if (archive_read_next_header(ar.get(), &entry) != ARCHIVE_OK) return std::nullopt;
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr || std::strcmp(name, "debian-binary") != 0) return std::nullopt;
    auto format = member_data(ar.get(), 64);
    if (!format || !format->starts_with("2.")) return std::nullopt;

    // Members whose names begin with "_" are reserved and skipped, as dpkg does.
    while (archive_read_next_header(ar.get(), &entry) == ARCHIVE_OK) {
        name = archive_entry_pathname(entry);
        if (name == nullptr) return std::nullopt;
        if (name[0] == '_') continue;
        // Comparing 11 characters lets "control.tar.xz" and "control.tar" through alike; the
        // compression is told from the data, not from the ending.
        if (std::strncmp(name, "control.tar", 11) != 0) return std::nullopt;
        // A stored member cannot be larger than the package around it; what it unpacks to is
        // limited in control_file.
        auto control_tar = member_data(ar.get(), bytes.size());
        if (!control_tar) return std::nullopt;
        auto control = control_file(*control_tar);
        if (!control) return std::nullopt;
        return control_field(*control, "Architecture");
    }
    return std::nullopt;
}

bool installable_deb(std::string_view bytes, std::string_view arch) {
    auto found = deb_architecture(bytes);
    // With an empty arch, only packages marked "all" are accepted.
    return found && (*found == "all" || (!arch.empty() && *found == arch));
}

}  // namespace zr::update
