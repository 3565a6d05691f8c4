#pragma once
// The one HTTP client of the online services: a GET over libcurl with one time-out over the
// whole exchange, redirects followed by us (so every hop is checked for its scheme and gets
// its own proxy choice), a body limit that holds for decoded bodies and bodies of unknown
// length, and gzip/br decoding.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lib/net/proxy.hpp"

namespace zr::net {

using Header = std::pair<std::string, std::string>;

inline constexpr std::size_t kDefaultBodyLimit = 10 * 1024 * 1024;

// What the feed reader and the framing check send, so that servers answer them as they
// would a desktop browser.
inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";

// Sent when a request sets no User-Agent of its own.
std::string default_user_agent();

struct HttpRequest {
    std::string url;
    std::vector<Header> headers;  // sent as given; a User-Agent here replaces the default
};

struct HttpOptions {
    std::chrono::milliseconds timeout{30000};  // the whole exchange, every hop and the body
    int max_redirects = 10;
    bool error_for_status = true;              // a final status of 400 or above is a failure
    std::size_t body_limit = kDefaultBodyLimit;  // most decoded body bytes accepted
    bool headers_only = false;                 // stop once the final response's headers are in
    EnvLookup env = process_env();             // where proxy variables are read
};

struct HttpResponse {
    long status = 0;
    std::string url;                 // of the final hop
    std::vector<Header> headers;     // of the final response, in arrival order
    std::string body;                // decoded bytes (empty with headers_only)

    // The first header of that name (names compare without regard to case).
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpFailure {
    enum class Stage {
        Url,      // the URL is no request URL we can send (parse fault, scheme)
        Request,  // no usable response: connection, TLS, proxy, time-out, redirects, status
        Body,     // the final response came but its body could not be read whole
    };
    Stage stage;
    std::string message;  // one line, our own words
};

class HttpResult {
public:
    HttpResult(HttpResponse r) : v_(std::move(r)) {}
    HttpResult(HttpFailure f) : v_(std::move(f)) {}
    bool ok() const { return v_.index() == 0; }
    HttpResponse& response() { return std::get<0>(v_); }
    const HttpResponse& response() const { return std::get<0>(v_); }
    const HttpFailure& failure() const { return std::get<1>(v_); }

private:
    std::variant<HttpResponse, HttpFailure> v_;
};

// One GET with a client of its own, dropped before it returns. Only http and https URLs,
// redirects included.
HttpResult http_get(const HttpRequest& request, const HttpOptions& options);

// "Not Found" for 404; "" for a code without a standard phrase.
std::string_view reason_phrase(long status);

}  // namespace zr::net
