/*
 * Checks the two halves of an e-mail address and answers which one is wrong. validate_address
 * splits the text, tries the local part as a dot-atom or quoted string, and tries the domain as a
 * name, an IP address, a bracketed literal or an internationalised name. The character helpers
 * take whole UTF-8 characters and trust the lead byte for the length, so both halves must pass
 * is_valid_utf8 before they get there. Length limits count bytes, not characters.
 */
#include "lib/feedback/address.hpp"

#include "lib/core/text.hpp"

#include <cstdlib>
#include <memory>
#include <string>

#include <idn2.h>

#include "platform/tcp_socket.hpp"


namespace zr::mail {

namespace {

// One character of UTF-8 text (checked valid beforehand).
std::size_t char_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Non-ASCII characters that may stand in atoms and labels: anything that is neither white
// space nor a C1 control (U+0080 to U+009F, lead byte C2 with 80..9F).
bool is_non_ascii_word_char(std::string_view ch) {
    if (static_cast<unsigned char>(ch[0]) == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) return false;
    // Trimming a lone white-space character leaves nothing, which makes this a white-space test.
    return !trim_unicode(ch).empty();
}

bool is_letter_or_digit(std::string_view ch) { return ch.size() > 1 ? is_non_ascii_word_char(ch) : is_ascii_alnum(ch[0]); }

bool is_atom_char(std::string_view ch) {
    if (is_letter_or_digit(ch)) return true;
    return ch.size() == 1 && std::string_view("!#$%&'*+-/=?^_`{|}~").find(ch[0]) != std::string_view::npos;
}

// Calls f with each character of valid UTF-8 text until f answers false.
template <class F>
bool each_char(std::string_view text, F&& f) {
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t n = char_length(static_cast<unsigned char>(text[pos]));
        if (!f(text.substr(pos, n))) return false;
        pos += n;
    }
    return true;
}

// Atoms (one or more atom characters) joined by single dots.
bool is_dot_atom(std::string_view text) {
    // True while the current atom has at least one character. A leading dot and the second dot of
    // "a..b" find it false, and empty text and "a." end with it false.
    bool atom_open = false;
    bool ok = each_char(text, [&](std::string_view ch) {
        if (ch == ".") {
            if (!atom_open) return false;
            atom_open = false;
            return true;
        }
        atom_open = true;
        return is_atom_char(ch);
    });
    return ok && atom_open;
}

bool is_visible_ascii(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

bool is_quoted_string(std::string_view text) {
    // Refuses a pair of quotes with nothing between them, and a single quote mark that would match
    // as both ends.
    if (text.size() < 3 || text.front() != '"' || text.back() != '"') return false;
    std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c == '\\') {
            // The escaped character is skipped, so an escaped quote does not count as a bare one;
            // a backslash right before the closing quote has no partner and fails.
            if (i + 1 >= inner.size() || !is_visible_ascii(static_cast<unsigned char>(inner[i + 1]))) return false;
            ++i;
        } else if (c == '"' || !(is_visible_ascii(c) || c == ' ' || c == '\t')) {
            return false;
        }
    }
    return true;
}

bool is_label(std::string_view label) {
    if (label.empty() || label.size() > 63) return false;
    std::string_view last;
    bool ok = each_char(label, [&](std::string_view ch) {
        // last is empty only at the first character, so this holds the start to a letter or digit,
        // as the final return does the end: "a-b" passes, "-a" and "a-" do not.
        if (last.empty() && !is_letter_or_digit(ch)) return false;
        last = ch;
        return is_atom_char(ch);
    });
    return ok && is_letter_or_digit(last);
}

bool is_domain_name(std::string_view domain) {
    if (domain.empty() || domain.size() > 254) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = domain.find('.', start);
        // An empty label fails, so "a..b" and a name with a trailing dot are refused here.
        if (!is_label(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
            return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

bool is_domain_literal(std::string_view text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
    for (char ch : text.substr(1, text.size() - 2)) {
        const auto c = static_cast<unsigned char>(ch);
        if (!is_visible_ascii(c) || c == '[' || c == ']' || c == '\\') return false;
    }
    return true;
}

bool is_idn_domain(std::string_view domain) {
    std::string input(domain);
    // The library takes a C string and would stop at a NUL, judging only the text before it.
    if (input.find('\0') != std::string::npos) return false;
    char* ascii = nullptr;
    if (idn2_to_ascii_8z(input.c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) return false;
    std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, &idn2_free);
    return is_domain_name(ascii);
}

// Controls and white space would end the command or header the address is written into.
bool has_control_or_space(std::string_view text) {
    bool found = false;
    each_char(text, [&](std::string_view ch) {
        const auto c = static_cast<unsigned char>(ch[0]);
        found = c <= 0x20 || c == 0x7F || (c == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) ||
                (ch.size() > 1 && trim_unicode(ch).empty());
        return !found;
    });
    return found;
}

bool is_valid_domain(std::string_view domain) {
    if (has_control_or_space(domain)) return false;
    if (is_domain_name(domain)) return true;
    if (is_ip_address(domain)) return true;
    if (domain.size() > 2 && domain.front() == '[' && domain.back() == ']' &&
        is_ip_address(domain.substr(1, domain.size() - 2)))
        return true;
    // The conversion can still accept a name that the byte limits refused: a label of 30
    // three-byte characters is 90 bytes, over 63, yet its ASCII form may fit.
    return is_domain_literal(domain) || is_idn_domain(domain);
}

}  // namespace

bool is_ip_address(std::string_view text) { return platform::is_ip_address(text); }

Status validate_address(std::string_view address) {
    // The last '@' separates the halves, so a quoted local part may hold one itself:
    // "a@b"@example.com splits into "a@b" and example.com.
    std::size_t at = address.rfind('@');
    if (at == std::string_view::npos) return fail(std::string(kMissingDomainOrUser));
    std::string_view local = address.substr(0, at);
    std::string_view domain = address.substr(at + 1);
    if (local.empty() || local.size() > 64 || !is_valid_utf8(local) || !(is_dot_atom(local) || is_quoted_string(local)))
        return fail(std::string(kInvalidEmailUser));
    if (!is_valid_utf8(domain) || !is_valid_domain(domain)) return fail(std::string(kInvalidEmailDomain));
    return {};
}

}  // namespace zr::mail
