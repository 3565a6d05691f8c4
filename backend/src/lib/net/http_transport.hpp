#pragma once
// The one HTTP transport over libcurl that every HTTP client of the program sends through:
// GET or PUT with one time-out over the whole exchange, redirects followed by us (so every
// hop is checked for its scheme and gets its own proxy choice), headers that go only to the
// first host, a body limit that holds for decoded bodies and bodies of unknown length, and a
// count of how often libcurl put the request on the wire.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/core/result.hpp"
#include "lib/net/proxy.hpp"

namespace zr::net {

using Header = std::pair<std::string, std::string>;

inline constexpr std::size_t kDefaultBodyLimit = 10 * 1024 * 1024;

// Sent when a request sets no User-Agent of its own.
std::string default_user_agent();

enum class Method { Get, Put };

// A request body of known size, read as it goes out (from the start again when it is sent again).
struct RequestBody {
    std::uint64_t size = 0;
    // Copies up to len bytes from offset at into buf and answers how many; 0 ends the exchange.
    std::function<std::size_t(std::uint64_t at, char* buf, std::size_t len)> read;
};

struct HttpRequest {
    std::string url;
    std::vector<Header> headers;  // sent as given; a User-Agent here replaces the default
    Method method = Method::Get;
    // Sent on every hop that stays on the first URL's host (whatever its scheme and port).
    std::vector<Header> same_host_headers{};
    const RequestBody* body = nullptr;  // a PUT's; none sends an empty one
};

struct HttpOptions {
    std::chrono::milliseconds timeout{30000};  // the whole exchange, every hop and the body
    int max_redirects = 10;
    bool error_for_status = true;              // a final status of 400 or above is a failure
    std::size_t body_limit = kDefaultBodyLimit;  // most decoded body bytes accepted
    bool headers_only = false;                 // stop once the final response's headers are in
    bool decode_content = true;                // ask for every coding libcurl decodes
    bool verify_tls = true;                    // the certificate chain and the host name
    bool http_1_1 = false;                     // never negotiate a later version
    bool fresh_connection = false;             // open a new connection for every hop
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
        Url,      // the request cannot be sent as given (URL parse fault, scheme, header)
        Request,  // no usable response: connection, TLS, proxy, time-out, redirects, status
        Body,     // the final response came but its body could not be read whole
    };
    Stage stage;
    std::string message;  // one line, our own words, naming the URL
    std::string reason;   // the cause alone, for callers that word the URL their own way
    bool resent = false;  // libcurl already sent the request a second time on its own
};

using HttpResult = Result<HttpResponse, HttpFailure>;

// A URL checked and normalised by libcurl's parser.
struct ParsedUrl {
    std::string url;
    std::string scheme;  // lower case
    std::string host;    // lower case
};

// url read on its own, or relative to base.
Result<ParsedUrl> parse_url(const std::string& url, const std::string* base = nullptr);

// A raw space percent-encoded, as a browser sends it; libcurl's parser refuses it.
std::string encode_spaces(std::string_view url);

// One libcurl handle; the connections it opens are kept for its later requests.
class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // One exchange; only http and https URLs, redirects included.
    HttpResult perform(const HttpRequest& request, const HttpOptions& options);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

// "Not Found" for 404; "" for a code without a standard phrase.
std::string_view reason_phrase(long status);

}  // namespace zr::net
