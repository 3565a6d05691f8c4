#pragma once
// Debian binary packages recognised by their content: the ar archive that dpkg reads, with
// "debian-binary" first and the control file in the control member.
#include <optional>
#include <string>
#include <string_view>

namespace zr::update {

// The Architecture field of the package held in bytes; nothing when the bytes are not a
// Debian binary package or its control file has no such field.
std::optional<std::string> deb_architecture(std::string_view bytes);

// Whether bytes are a package that installs on a system whose packages are of
// architecture arch: of that architecture, or "all".
bool installable_deb(std::string_view bytes, std::string_view arch);

}  // namespace zr::update
