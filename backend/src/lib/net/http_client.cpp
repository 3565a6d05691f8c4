/*
 * Fetches one URL with a libcurl GET and follows redirects in its own loop rather than inside
 * libcurl. Each hop gets a fresh Exchange, which on_header and on_body fill while
 * curl_easy_perform runs. When headers or size settle the outcome early, a callback records the
 * reason in Exchange::stop and returns a short count, which makes libcurl abort. http_get
 * therefore reads stop before it looks at libcurl's result code. One easy handle and one deadline
 * serve all hops.
 */
#include "lib/net/http_client.hpp"

#include "lib/core/build_identity.hpp"
#include "lib/core/text.hpp"

#include <charconv>
#include <memory>
#include <mutex>

#include <curl/curl.h>


namespace zr::net {

namespace {

bool is_ows(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Also strips the CR LF that ends a header line, so a blank line trims to empty, which on_header
// uses to spot the end of a block.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
    return s;
}

// call_once makes concurrent first callers wait until the global setup has finished, so no handle
// is created before it.
void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The pointer type picks the overload, so one deleter serves the easy handle, the URL handle and
// the header list.
struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Why we cut a transfer short from a callback.
enum class Stop { None, Redirect, Status, HeadersOnly, TooLarge };

// Other 3xx codes, such as 300 or 304, are not followed and come back to the caller as ordinary
// responses.
bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop.
struct Exchange {
    // Must be set before the transfer starts, because both callbacks dereference it.
    const HttpOptions* options = nullptr;
    long status = 0;
    std::vector<Header> headers;
    std::optional<std::string> location;
    // Tells a failure while reading the body from one before the response arrived. Stays false for
    // interim and followed redirect responses.
    bool final_headers = false;  // the headers of the response we hand back are complete
    Stop stop = Stop::None;
    std::string body;
};

// Names match without regard to case. With duplicates the first one received wins.
std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (ascii_iequals(k, name)) return v;
    }
    return std::nullopt;
}

// Decides at the end of a header block whether to go on reading this response.
bool headers_complete(Exchange& ex) {
    // Going on without setting final_headers lets the next status line replace this block: after
    // 103 and then 200, only the headers of the 200 remain.
    if (ex.status >= 100 && ex.status < 200 && ex.status != 101) return true;  // interim, more follows
    // Tested before the status and headers_only checks, so a headers_only request still follows
    // redirects. A redirect code with a missing or empty Location counts as the final response.
    if (is_followed_redirect(ex.status) && ex.location && !ex.location->empty()) {
        ex.stop = Stop::Redirect;
        return false;
    }
    ex.final_headers = true;
    // Comes before headers_only, so a 404 is reported as a failure even when only headers were
    // asked for.
    if (ex.options->error_for_status && ex.status >= 400) {
        ex.stop = Stop::Status;
        return false;
    }
    if (ex.options->headers_only) {
        ex.stop = Stop::HeadersOnly;
        return false;
    }
    // A declared length over the limit fails before any byte is read; with a content coding
    // the declared length says nothing about the decoded size, which the writer counts.
    auto coding = find_header(ex.headers, "content-encoding");
    if (!coding || ascii_iequals(trim_ows(*coding), "identity")) {
        if (auto len = find_header(ex.headers, "content-length")) {
            std::string_view t = trim_ows(*len);
            unsigned long long n = 0;
            auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            // With a limit of 1000, a length of 1001 stops here and 1000 passes. A number too big
            // for the type is surely over the limit too. Text that is not a plain number is
            // ignored, which leaves the counting to on_body.
            if (ec == std::errc::result_out_of_range || (ec == std::errc() && p == t.data() + t.size() && n > ex.options->body_limit)) {
                ex.stop = Stop::TooLarge;
                return false;
            }
        }
    }
    return true;
}

// libcurl hands over one header line per call. Returning n continues the transfer; returning 0 for
// the blank line aborts it.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        // A status line starts a new block, so whatever an earlier block left is dropped. The
        // status stays 0 unless three digits follow the first space: "HTTP/1.1 200 OK" gives 200.
        ex.status = 0;
        ex.headers.clear();
        ex.location.reset();
        std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            std::string_view code = line.substr(sp + 1, 3);
            long v = 0;
            auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), v);
            if (ec == std::errc() && p == code.data() + code.size()) ex.status = v;
        }
        return n;
    }
    if (trim_ows(line).empty()) return headers_complete(ex) ? n : 0;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string name(trim_ows(line.substr(0, colon)));
    std::string value(trim_ows(line.substr(colon + 1)));
    // Keeps the first Location. This copy has to come before the next statement moves value away.
    if (ascii_iequals(name, "location") && !ex.location) ex.location = value;
    ex.headers.emplace_back(std::move(name), std::move(value));
    return n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    if (ex.stop != Stop::None) return 0;
    // The body never exceeds the limit, so the subtraction cannot go below zero. With a limit of
    // 10 and 8 bytes held, a chunk of 2 fits and one of 3 stops the transfer. The bytes arrive
    // already decoded, so a small compressed response can still hit the limit.
    if (n > ex.options->body_limit - ex.body.size()) {
        ex.stop = Stop::TooLarge;
        return 0;
    }
    ex.body.append(data, n);
    return n;
}

HttpFailure failure(HttpFailure::Stage stage, std::string message) { return HttpFailure{stage, std::move(message)}; }

// CR or LF would end the header line early and start another one; NUL would cut the text when it
// is passed on as a C string.
bool plain_header_text(std::string_view s) {
    for (char c : s) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

// Parses url (relative to base when given) into its normalised form and scheme.
struct ParsedUrl {
    std::string url;
    std::string scheme;
};

// A raw space goes out percent-encoded, as a browser sends it; curl's parser refuses it.
std::string encode_spaces(std::string_view url) {
    // Only spaces change: "a b" becomes "a%20b", while an existing "%20" is left alone and not
    // encoded twice.
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

std::variant<ParsedUrl, std::string> parse_url(const std::string& url, const std::string* base) {
    std::unique_ptr<CURLU, CurlDeleter> u(curl_url());
    if (!u) return std::string("out of memory");
    if (base != nullptr) (void)curl_url_set(u.get(), CURLUPART_URL, base->c_str(), CURLU_NON_SUPPORT_SCHEME);
    CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, encode_spaces(url).c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) return std::string("invalid URL: ") + curl_url_strerror(rc);
    char* full = nullptr;
    char* scheme = nullptr;
    ParsedUrl out;
    if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        out.url = full;
        out.scheme = ascii_lower(scheme);
    }
    // Both strings belong to libcurl and are freed here on success and failure alike; curl_free
    // accepts null.
    curl_free(full);
    curl_free(scheme);
    if (out.url.empty()) return std::string("invalid URL");
    return out;
}

bool allowed_scheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// Gives "404 Not Found", or the bare number when the code has no known phrase.
std::string status_text(long status) {
    std::string s = std::to_string(status);
    std::string_view phrase = reason_phrase(status);
    if (!phrase.empty()) {
        s += ' ';
        s += phrase;
    }
    return s;
}

}  // namespace

std::string default_user_agent() { return "lumatrope-zirerir/" + std::string(build::VERSION); }

std::optional<std::string> HttpResponse::header(std::string_view name) const { return find_header(headers, name); }

// Blocks until the response is complete or has failed. The failure stage tells how far it got: Url
// for input refused before any transfer, Request up to the final headers, Body after them.
HttpResult http_get(const HttpRequest& request, const HttpOptions& options) {
    using Stage = HttpFailure::Stage;
    ensure_curl();
    // Fixed once, so redirects share the timeout instead of each starting a new one. The steady
    // clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;

    auto first = parse_url(request.url, nullptr);
    if (auto* err = std::get_if<std::string>(&first)) return failure(Stage::Url, *err);
    ParsedUrl target = std::get<ParsedUrl>(first);
    if (!allowed_scheme(target.scheme)) return failure(Stage::Url, "URL scheme is not http or https: " + target.scheme);

    bool own_agent = false;
    for (const auto& [name, value] : request.headers) {
        // A colon inside a name would shift the point where the receiver splits name from value.
        if (name.empty() || !plain_header_text(name) || name.find(':') != std::string::npos || !plain_header_text(value)) {
            return failure(Stage::Url, "invalid request header: " + name);
        }
        if (ascii_iequals(name, "user-agent")) own_agent = true;
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        curl_slist* head = curl_slist_append(headers.get(), (name + ": " + value).c_str());
        if (head == nullptr) return failure(Stage::Request, "out of memory");
        // Later appends return the same head, so it is stored once; resetting to the same pointer
        // would free the list still in use. If an append fails, the list built so far is still
        // owned and gets freed.
        if (!headers) headers.reset(head);
    }

    std::unique_ptr<CURL, CurlDeleter> h(curl_easy_init());
    if (!h) return failure(Stage::Request, "cannot create an HTTP client");
    char errbuf[CURL_ERROR_SIZE] = {0};
    const std::string agent = default_user_agent();
    // Keeps libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(h.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Off so that each redirect comes back to the loop below, where its scheme is checked, the
    // proxy is set again and the count is kept.
    curl_easy_setopt(h.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h.get(), CURLOPT_ACCEPT_ENCODING, "");  // every coding libcurl decodes: gzip, br, deflate
    // Without this, a proxy's reply to CONNECT would reach on_header and its blank line would be
    // taken for the end of the real response's headers.
    curl_easy_setopt(h.get(), CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h.get(), CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, &on_body);
    if (headers) curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    if (!own_agent) curl_easy_setopt(h.get(), CURLOPT_USERAGENT, agent.c_str());

    const std::string timeout_text =
        "timed out after " + std::to_string(options.timeout.count()) + " ms";
    for (int redirects = 0;; ++redirects) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Zero must not reach CURLOPT_TIMEOUT_MS, where it means no timeout at all. With 5000 ms
        // in total and 3200 ms spent on the first hop, the second gets 1800 ms.
        if (left.count() <= 0) return failure(Stage::Request, timeout_text + " (" + target.url + ")");

        Exchange ex;
        ex.options = &options;
        // Cleared so that a message from an earlier hop cannot be reported for this one.
        errbuf[0] = '\0';
        curl_easy_setopt(h.get(), CURLOPT_URL, target.url.c_str());
        curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &ex);
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &ex);
        // Repeated for each hop because a redirect can change the scheme or host.
        apply_proxy(h.get(), target.url, options.env);
        CURLcode rc = curl_easy_perform(h.get());

        switch (ex.stop) {
            case Stop::Redirect: {
                // With max_redirects at 5, five redirects are followed and a sixth fails; with 0
                // the first one fails.
                if (redirects >= options.max_redirects) {
                    return failure(Stage::Request, "too many redirects (more than " + std::to_string(options.max_redirects) +
                                                       ") starting at " + request.url);
                }
                // A relative Location is resolved against the hop that sent it, not against the
                // URL first requested.
                auto next = parse_url(*ex.location, &target.url);
                if (auto* err = std::get_if<std::string>(&next)) {
                    return failure(Stage::Request, "bad redirect from " + target.url + ": " + *err);
                }
                ParsedUrl n = std::get<ParsedUrl>(next);
                if (!allowed_scheme(n.scheme)) {
                    return failure(Stage::Request, "redirect to a URL that is not http or https: " + n.url);
                }
                target = std::move(n);
                // Continues the enclosing for loop, not the switch, and so also counts the
                // redirect.
                continue;
            }
            case Stop::Status:
                return failure(Stage::Request, "HTTP status " + status_text(ex.status) + " from " + target.url);
            case Stop::TooLarge:
                return failure(Stage::Body, "response body from " + target.url + " is larger than " +
                                                std::to_string(options.body_limit) + " bytes");
            case Stop::HeadersOnly:
                // The URL handed back is that of the last hop, which differs from the requested
                // one after a redirect.
                return HttpResponse{ex.status, target.url, std::move(ex.headers), {}};
            case Stop::None: break;
        }
        const Stage stage = ex.final_headers ? Stage::Body : Stage::Request;
        if (rc == CURLE_OPERATION_TIMEDOUT) return failure(stage, timeout_text + " (" + target.url + ")");
        if (rc != CURLE_OK) {
            // The buffer usually holds more detail, but libcurl may leave it empty, hence the
            // general text for the code.
            std::string detail = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
            return failure(stage, "error fetching " + target.url + ": " + detail);
        }
        if (!ex.final_headers) return failure(Stage::Request, "no response from " + target.url);
        return HttpResponse{ex.status, target.url, std::move(ex.headers), std::move(ex.body)};
    }
}

// Codes not listed give an empty view, which status_text takes as a sign to print the number
// alone. The views point at string literals and stay valid for the whole run.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Content";
        case 426: return "Upgrade Required";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return "";
    }
}

}  // namespace zr::net
