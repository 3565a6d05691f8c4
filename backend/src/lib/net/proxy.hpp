#pragma once
// Proxy choice from the environment, made by us rather than by libcurl: libcurl reads only
// some of the variables, and only in some letter cases.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zr::net {

// Looks up one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
EnvLookup process_env();

// The proxy URL for a request to scheme://host, or "" to go direct. The scheme's own
// variable (https_proxy / HTTPS_PROXY, http_proxy / HTTP_PROXY) comes first, then
// all_proxy / ALL_PROXY; the lower-case spelling wins when both are set, empty values count
// as unset. no_proxy / NO_PROXY lists host names, domain suffixes and addresses separated by
// commas, or "*" for every host.
std::string proxy_for(std::string_view scheme, std::string_view host, const EnvLookup& env);

// The same for a whole URL; "" when the URL does not parse.
std::string proxy_for_url(std::string_view url, const EnvLookup& env);

// Tells a libcurl easy handle to use exactly this choice for url and to read no proxy
// variables itself (CURLOPT_PROXY and an empty CURLOPT_NOPROXY). Call it again for every
// redirect hop, since the target host and scheme may change.
void apply_proxy(void* curl_easy, std::string_view url, const EnvLookup& env);

}  // namespace zr::net
