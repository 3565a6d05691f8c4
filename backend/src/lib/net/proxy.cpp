/*
 * Picks the proxy for a URL from environment variables and sets it on a curl handle. apply_proxy
 * has the URL split into scheme and host, proxy_for looks up the matching variable and then tests
 * the host against no_proxy, and an empty string stands for a direct connection throughout.
 * Variables are read through an EnvLookup, so a caller can supply a source other than the process
 * environment.
 */
#include "lib/net/proxy.hpp"

#include "lib/core/text.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>


namespace zr::net {

namespace {

// Lets "[::1]" and "::1" compare as equal.
std::string_view strip_brackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// Lower case first, then upper case; an empty value counts as unset.
std::optional<std::string> lookup(const EnvLookup& env, const std::string& lower) {
    for (const std::string& name : {lower, ascii_upper(lower)}) {
        auto v = env(name);
        if (v && !v->empty()) return v;
    }
    return std::nullopt;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool bypassed(std::string_view host, std::string_view no_proxy) {
    std::string h = ascii_lower(strip_brackets(host));
    while (!h.empty() && h.back() == '.') h.pop_back();
    std::size_t pos = 0;
    // Setting pos to end + 1 steps past the size after the last entry and ends the loop: for "a,b"
    // pos goes 0, 2, 4.
    while (pos <= no_proxy.size()) {
        std::size_t end = no_proxy.find(',', pos);
        if (end == std::string_view::npos) end = no_proxy.size();
        std::string_view entry = no_proxy.substr(pos, end - pos);
        while (!entry.empty() && is_blank(entry.front())) entry.remove_prefix(1);
        while (!entry.empty() && is_blank(entry.back())) entry.remove_suffix(1);
        pos = end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        std::string e = ascii_lower(strip_brackets(entry));
        while (!e.empty() && e.front() == '.') e.erase(0, 1);
        while (!e.empty() && e.back() == '.') e.pop_back();
        // An entry made only of dots is empty by now and must be skipped, as an empty suffix would
        // fit any host.
        if (e.empty()) continue;
        if (h == e) return true;
        // The dot test keeps matches to whole labels. For the entry "example.com",
        // "api.example.com" has a dot before the suffix and matches, while "badexample.com" has a
        // "d" there and does not.
        if (h.size() > e.size() && h.compare(h.size() - e.size(), e.size(), e) == 0 &&
            h[h.size() - e.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace

EnvLookup process_env() {
    // Reads the environment at each call, so later changes are seen.
    return [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

std::string proxy_for(std::string_view scheme, std::string_view host, const EnvLookup& env) {
    std::string s = ascii_lower(scheme);
    std::optional<std::string> proxy;
    // For https the order is https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY; other schemes go
    // straight to the last two.
    if (s == "https" || s == "http") proxy = lookup(env, s + "_proxy");
    if (!proxy) proxy = lookup(env, "all_proxy");
    if (!proxy) return "";
    // Applies to a proxy found through all_proxy as well.
    if (auto no = lookup(env, "no_proxy"); no && bypassed(host, *no)) return "";
    return *proxy;
}

std::string proxy_for_url(std::string_view url, const EnvLookup& env) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return "";
    std::string text(url);
    // A URL that does not parse gives no proxy and no error.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return "";
    char* scheme = nullptr;
    char* host = nullptr;
    std::string out;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        out = proxy_for(scheme, host, env);
    }
    curl_free(scheme);
    curl_free(host);
    return out;
}

// The handle comes as void* so that the header can do without curl.h.
void apply_proxy(void* curl_easy, std::string_view url, const EnvLookup& env) {
    CURL* h = static_cast<CURL*>(curl_easy);
    std::string proxy = proxy_for_url(url, env);
    // An empty CURLOPT_PROXY means "no proxy" and stops libcurl reading the variables;
    // an empty CURLOPT_NOPROXY stops it applying no_proxy on its own.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
}

}  // namespace zr::net
