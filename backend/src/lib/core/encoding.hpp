#pragma once
// Small byte helpers shared by the serial, the updater, the password store and the mail.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Lowercase hexadecimal, two digits per byte.
std::string hex_encode(std::string_view bytes);
// SHA-256 digest of bytes (32 raw bytes).
std::string sha256(std::string_view bytes);
// Standard Base64 (RFC 4648 section 4) with "=" padding.
std::string base64_encode(std::string_view bytes);
// Strict decoder of the same alphabet; nullopt on any fault.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zr
