/*
 * Fetches a page's headers to judge whether it may be framed, or a URL's body to return it as
 * text. Both go through http_get with their own time-out, and failures become plain values: an
 * empty FrameCheckResult or nullopt. The judgement on the headers is a function of its own that
 * needs no network.
 */
#include "lib/net/page_checks.hpp"

#include "lib/core/text.hpp"
#include "lib/net/http_client.hpp"

namespace zr::net {

namespace {

// Bytes from 0x80 up fail whether char is signed or not: they are either below the space or above
// the tilde.
bool visible_ascii(std::string_view v) {
    for (char c : v) {
        if (c != '\t' && (c < ' ' || c > '~')) return false;
    }
    return true;
}

std::string_view trim_blanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool http_scheme(std::string_view url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

FrameCheckResult judge_frame_headers(const std::optional<std::string>& xfo, const std::optional<std::string>& csp) {
    if (xfo && visible_ascii(*xfo)) {
        std::string up = ascii_upper(*xfo);
        // Searches within the value, so lists such as "SAMEORIGIN, DENY" match too. Other values
        // fall through to the policy.
        if (up.find("DENY") != std::string::npos || up.find("SAMEORIGIN") != std::string::npos) {
            return {true, "X-Frame-Options: " + *xfo};
        }
    }
    if (!csp || !visible_ascii(*csp)) return {};
    const std::string policy = ascii_lower(*csp);
    constexpr std::string_view kName = "frame-ancestors";
    std::string_view rest = policy;
    for (;;) {
        // Without a semicolon, semi is npos and substr takes all that is left.
        std::size_t semi = rest.find(';');
        std::string_view directive = trim_blanks(rest.substr(0, semi));
        if (directive.rfind(kName, 0) == 0) {
            // The first frame-ancestors directive decides. In "default-src 'self'; frame-ancestors
            // 'none'" the first piece is skipped and the second blocks; a star anywhere in its
            // sources gives the not-blocked answer.
            if (directive.substr(kName.size()).find('*') != std::string_view::npos) return {};
            return {true, "Content-Security-Policy: frame-ancestors"};
        }
        if (semi == std::string_view::npos) return {};
        rest.remove_prefix(semi + 1);
    }
}

FrameCheckResult check_frame_embeddable(std::string_view url, std::chrono::milliseconds timeout) {
    if (!http_scheme(url)) return {};
    HttpOptions options;
    options.timeout = timeout;
    // Ends the transfer once the final headers are in, so a large page costs no download.
    options.headers_only = true;
    auto r = http_get({std::string(url), {{"User-Agent", std::string(BROWSER_USER_AGENT)}}}, options);
    if (!r.ok()) return {};
    return judge_frame_headers(r.value().header("X-Frame-Options"), r.value().header("Content-Security-Policy"));
}

std::optional<std::string> http_get_text(std::string_view url, std::chrono::milliseconds timeout) {
    HttpOptions options;
    options.timeout = timeout;
    auto r = http_get({std::string(url), {}}, options);
    if (!r.ok()) return std::nullopt;
    // The bytes are read as UTF-8, whatever charset the response declares.
    return utf8_lossy(r.value().body);
}

}  // namespace zr::net
