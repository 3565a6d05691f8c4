#pragma once
// The GET of the online services, over the one HTTP transport: a client of its own for
// each call, gzip and br decoding, and URLs given as a browser would take them.
#include "lib/net/http_transport.hpp"

namespace zr::net {

// What the feed reader and the framing check send, so that servers answer them as they
// would a desktop browser.
inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36";

// One GET with a client of its own, dropped before it returns. Only http and https URLs,
// redirects included.
HttpResult http_get(const HttpRequest& request, const HttpOptions& options);

}  // namespace zr::net
