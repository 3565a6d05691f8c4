#include "brs_codegen/literals.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>

namespace zr {

namespace {

// Decodes one UTF-8 sequence at s[i]; an invalid sequence yields kInvalid and length 1.
constexpr std::uint32_t kInvalid = 0xFFFFFFFF;

std::uint32_t decode_utf8(std::string_view s, std::size_t i, std::size_t& len) {
    auto b = static_cast<unsigned char>(s[i]);
    len = 1;
    if (b < 0x80) return b;
    std::size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : 0;
    if (extra == 0 || b > 0xF4 || i + extra >= s.size()) return kInvalid;
    std::uint32_t cp = b & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return kInvalid;
        cp = (cp << 6) | (c & 0x3F);
    }
    len = extra + 1;
    return cp;
}

// Characters shown as they are: all but those of the categories control, format, surrogate,
// private use, unassigned, and the separators other than the plain space.
bool printable(std::uint32_t cp) {
    if (cp == ' ') return true;
    if (cp > 0x10FFFF) return false;
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR: return false;
        default: return true;
    }
}

}  // namespace

std::string quoted_form(std::string_view value) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size();) {
        std::size_t len = 1;
        std::uint32_t cp = decode_utf8(value, i, len);
        char buf[16];
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            case kInvalid: out += "\\u{fffd}"; break;
            default:
                if (printable(cp)) {
                    out.append(value.substr(i, len));
                } else {
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
                    out += buf;
                }
        }
        i += len;
    }
    return out + "\"";
}

Status brs_literal_check(std::string_view value) {
    // Three memchr scans: find_first_of would look each byte up in the set, slowly.
    auto has = [&](char c) { return !value.empty() && std::memchr(value.data(), c, value.size()) != nullptr; };
    if (has('"') || has('\r') || has('\n')) {
        return fail(
            "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
            "BrightScript has no string escape mechanism): " +
            quoted_form(value));
    }
    return {};
}

Result<std::string> brs_string_literal(std::string_view value) {
    ZR_TRY(brs_literal_check(value));
    std::string out;
    out.reserve(value.size() + 2);
    out += '"';
    out.append(value);
    out += '"';
    return out;
}

std::string js_string_literal(std::string_view value) {
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            default: out += c;
        }
    }
    out += '\'';
    return out;
}

}  // namespace zr
