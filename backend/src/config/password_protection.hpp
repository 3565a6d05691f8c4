#pragma once
// Player passwords at rest: "dpapi:" + Base64 of AES-256-GCM (nonce | ciphertext | tag),
// the key derived by HKDF-SHA256 from the machine id and a random salt kept in the settings
// folder, so that the text reads back on this machine only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/core/result.hpp"

namespace zr {

// The machine's secret input (the machine id); a failure message when it cannot be read.
using MachineSecret = std::function<Result<std::string>()>;
// /etc/machine-id (or the D-Bus copy of it).
MachineSecret system_machine_secret();

inline constexpr std::string_view kProtectedPrefix = "dpapi:";
// File in the settings folder holding the random salt of the key.
inline constexpr std::string_view kSaltFileName = ".password-key-salt";

// Creates the salt file when missing (the folder must exist).
Result<std::string> protect_password(const std::filesystem::path& dir, const MachineSecret& secret,
                                     std::string_view plain);
// nullopt when the text cannot be turned back (other machine, damaged, no salt).
std::optional<std::string> unprotect_password(const std::filesystem::path& dir, const MachineSecret& secret,
                                              std::string_view stored);

// The places are settings.players[*].dwsPassword when a string; nothing else is touched.
// Protecting: every non-empty string; unprotecting: every string with the prefix (empty
// when it does not read back), others unchanged.
Status protect_passwords(nlohmann::json& settings, const std::filesystem::path& dir, const MachineSecret& secret);
void unprotect_passwords(nlohmann::json& settings, const std::filesystem::path& dir, const MachineSecret& secret);

}  // namespace zr
