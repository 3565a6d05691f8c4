/*
 * Turns run-time text into quoted forms: a BrightScript literal, a JavaScript literal, and an
 * escaped display form for messages. brs_string_literal runs brs_literal_check before it copies
 * anything, and a refusal carries the text through quoted_form, so that the offending quote or
 * line break shows as an escape. The functions share no state.
 */
#include "brs_codegen/literals.hpp"

#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>

#include "lib/core/text.hpp"

namespace zr {

namespace {

// Characters shown as they are: all but those of the categories control, format, surrogate,
// private use, unassigned, and the separators other than the plain space.
bool printable(char32_t cp) {
    // The plain space is itself a U_SPACE_SEPARATOR, so it must pass before the switch; a no-break
    // space is refused there.
    if (cp == ' ') return true;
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
        const auto [cp, len] = utf8_char_at(value, i);
        char buf[16];
        switch (cp) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case 0: out += "\\0"; break;
            // One per maximal invalid subpart, as utf8_lossy replaces them.
            case kMalformedUtf8: out += "\\u{fffd}"; break;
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

// An empty view may hold a null pointer, which memchr must not be given, so has tests for empty
// first.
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
    // Exact size: nothing is escaped, only two quotes are added.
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
    // Going byte by byte keeps UTF-8 whole, since the escaped characters are ASCII and never occur
    // inside a longer sequence. The text it's becomes 'it\'s'.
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
