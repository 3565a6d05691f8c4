/*
 * Runs one GET or PUT exchange on a kept libcurl handle and follows redirects in a loop of its
 * own. perform checks the URL and headers, sets the handle up once, then gives each hop a new
 * Exchange that the callbacks fill. A callback cuts a transfer short by its return value and
 * leaves the cause in Exchange::stop, which has to be read before the CURLcode, because libcurl
 * reports such a cut as an error. A hop stopped at a redirect yields the next target or a failure,
 * and any other hop becomes the result in final_answer. One deadline, taken at the start, covers
 * all hops.
 */
#include "lib/net/http_transport.hpp"

#include "lib/core/build_identity.hpp"
#include "lib/core/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>

#include <curl/curl.h>


namespace zr::net {

namespace {

bool is_ows(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into s, so it lives no longer than s does. CR and LF count as blanks
// because header lines arrive with their line end.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
    return s;
}

// Has to run before the first handle is made. call_once makes threads that arrive together wait
// until the one initialisation is done.
void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One deleter for three libcurl types: the pointer type picks the overload, and a header list is
// freed whole from its head.
struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Why we cut a transfer short from a callback.
enum class Stop { None, Redirect, Status, HeadersOnly, TooLarge };

// Other 3xx codes, such as 304, are final responses and go back to the caller.
bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop.
struct Exchange {
    // Both pointers are borrowed from perform's caller or its statics and must outlive the hop.
    const HttpOptions* options = nullptr;
    const RequestBody* body = nullptr;  // what a PUT sends on this hop
    // Offset of the next body byte to send; on_seek moves it when libcurl rewinds the body.
    std::uint64_t pos = 0;
    int sends = 0;  // requests libcurl started on this hop
    // Stays 0 until a status line with a readable code has come in.
    long status = 0;
    std::vector<Header> headers;
    // Kept apart from the header list so that the first Location of the current block decides.
    std::optional<std::string> location;
    bool final_headers = false;  // the headers of the response we hand back are complete
    // None together with a failing CURLcode means that libcurl itself gave up.
    Stop stop = Stop::None;
    // Never grows past body_limit; on_body relies on that.
    std::string body_bytes;
};

// The first match in arrival order wins, and the value is returned as a copy.
std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (ascii_iequals(k, name)) return v;
    }
    return std::nullopt;
}

// Decides at the end of a header block whether to go on reading this response.
bool headers_complete(Exchange& ex) {
    // 101 is left out because no further HTTP response follows it. For the others final_headers
    // stays false, so a connection lost after a bare 100 is still a Request failure.
    if (ex.status >= 100 && ex.status < 200 && ex.status != 101) return true;  // interim, more follows
    // A 302 without a Location, or with an empty one, has nowhere to lead and is treated as the
    // final response.
    if (is_followed_redirect(ex.status) && ex.location && !ex.location->empty()) {
        ex.stop = Stop::Redirect;
        return false;
    }
    // From here on, a transfer error is put down to the body, not to the request.
    ex.final_headers = true;
    // Tested before headers_only, so a 404 fails a headers-only request too when error_for_status
    // is set.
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
            // A number too big for n is over any limit, while text that is not wholly a number is
            // passed over here. With a limit of 10485760, a declared 10485760 goes on and 10485761
            // stops.
            if (ec == std::errc::result_out_of_range || (ec == std::errc() && p == t.data() + t.size() && n > ex.options->body_limit)) {
                ex.stop = Stop::TooLarge;
                return false;
            }
        }
    }
    return true;
}

// libcurl calls this once for each complete header line, the status line and the closing blank
// line included. Returning n goes on; another count aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    // A status line opens a new block, so what an interim response left behind is dropped and only
    // the last response's headers remain.
    if (line.rfind("HTTP/", 0) == 0) {
        ex.status = 0;
        ex.headers.clear();
        ex.location.reset();
        std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            // The three characters after the first space: "HTTP/1.1 404 Not Found" and "HTTP/2
            // 404" both give 404. Unless all of them are digits, the status stays 0.
            std::string_view code = line.substr(sp + 1, 3);
            long v = 0;
            auto [p, ec] = std::from_chars(code.data(), code.data() + code.size(), v);
            if (ec == std::errc() && p == code.data() + code.size()) ex.status = v;
        }
        return n;
    }
    // The blank line ends the block. It still holds its line end, so n is above 0 and returning 0
    // does abort.
    if (trim_ows(line).empty()) return headers_complete(ex) ? n : 0;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string name(trim_ows(line.substr(0, colon)));
    std::string value(trim_ows(line.substr(colon + 1)));
    // A second Location is still listed among the headers but does not change the redirect.
    if (ascii_iequals(name, "location") && !ex.location) ex.location = value;
    ex.headers.emplace_back(std::move(name), std::move(value));
    return n;
}

// With decode_content set, the bytes come here already decoded, so the limit holds for the decoded
// size.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    if (ex.stop != Stop::None) return 0;
    // Written as a subtraction because a sum could overflow, and it cannot wrap as the body never
    // exceeds the limit. With a limit of 10 and 8 bytes held, a piece of 2 fits and a piece of 3
    // stops the transfer before any of it is stored.
    if (n > ex.options->body_limit - ex.body_bytes.size()) {
        ex.stop = Stop::TooLarge;
        return 0;
    }
    ex.body_bytes.append(data, n);
    return n;
}

// Feeds a PUT body to libcurl piece by piece; returning 0 tells it that the body is complete.
std::size_t on_read(char* buf, std::size_t size, std::size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    // The smaller of libcurl's buffer and what is left. pos stays within size as long as the
    // reader keeps to the length it is given.
    const std::size_t want = std::min<std::uint64_t>(size * count, ex.body->size - ex.pos);
    // Must come before the read: the empty body has no reader function, and calling an empty
    // std::function throws.
    if (want == 0) return 0;
    const std::size_t got = ex.body->read(ex.pos, buf, want);
    // Bytes are still due here, so a plain 0 would pass for the regular end of the body; the abort
    // makes the transfer fail instead.
    if (got == 0) return CURL_READFUNC_ABORT;
    ex.pos += got;
    return got;
}

// libcurl rewinds through this before it sends a body again. Only absolute offsets are taken, up
// to and including the end of the body.
int on_seek(void* user, curl_off_t offset, int origin) {
    auto& ex = *static_cast<Exchange*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > ex.body->size) return CURL_SEEKFUNC_FAIL;
    ex.pos = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// Called once a connection is there, before each request goes out: libcurl sends a request
// again by itself when a reused connection dies under it, and that counts as a send.
int on_prerequest(void* user, char*, char*, int, int) {
    // A new Exchange starts at 0, so 2 means that this hop's request went out twice.
    ++static_cast<Exchange*>(user)->sends;
    return CURL_PREREQFUNC_OK;
}

// Takes an unsigned char so that bytes from 0x80 up are not negative and do not count as control
// bytes.
bool is_control(unsigned char c, bool allow_tab) { return (c < 0x20 && !(allow_tab && c == '\t')) || c == 0x7F; }

// A field name is a token; a value may hold tabs but no other control byte.
std::optional<std::string> header_fault(const Header& h) {
    const auto& [name, value] = h;
    bool name_ok = !name.empty();
    for (unsigned char c : name) {
        // A colon would end the name early when the line is read at the other end.
        if (is_control(c, false) || c == ':' || c == ' ') name_ok = false;
    }
    if (!name_ok) return "invalid header name";
    // A CR or LF in a value would end the line and start another header, and a NUL would cut it
    // short when hop_headers passes it on as a C string.
    for (unsigned char c : value) {
        if (is_control(c, true)) return "invalid value for header " + name;
    }
    return std::nullopt;
}

// Exact comparison is enough, since parse_url hands out the scheme in lower case.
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

// resent starts as false; final_answer sets it afterwards for transfer errors.
HttpFailure failure(HttpFailure::Stage stage, std::string message, std::string reason) {
    return HttpFailure{stage, std::move(message), std::move(reason), false};
}

}  // namespace

std::string default_user_agent() { return "lumatrope-zirerir/" + std::string(build::VERSION); }

std::optional<std::string> HttpResponse::header(std::string_view name) const { return find_header(headers, name); }

// Touches nothing but spaces, so escapes already there are not encoded twice: "/a b%20c" becomes
// "/a%20b%20c".
std::string encode_spaces(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ') out += "%20";
        else out += c;
    }
    return out;
}

Result<ParsedUrl> parse_url(const std::string& url, const std::string* base) {
    std::unique_ptr<CURLU, CurlDeleter> u(curl_url());
    if (!u) return fail("out of memory");
    if (base != nullptr) (void)curl_url_set(u.get(), CURLUPART_URL, base->c_str(), CURLU_NON_SUPPORT_SCHEME);
    CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) return fail(curl_url_strerror(rc));
    char* full = nullptr;
    char* scheme = nullptr;
    char* host = nullptr;
    ParsedUrl out;
    // The URL and scheme are both required: if either fails, out.url stays empty and the test
    // below reports it. A missing host just leaves host empty.
    if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) == CURLUE_OK &&
        curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        out.url = full;
        out.scheme = ascii_lower(scheme);
        if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) out.host = ascii_lower(host);
    }
    // libcurl allocated these strings, so it must free them; curl_free takes a null for those
    // never filled.
    curl_free(full);
    curl_free(scheme);
    curl_free(host);
    if (out.url.empty()) return fail("invalid URL");
    return out;
}

// Defined here so that the header needs nothing from curl.h.
struct HttpTransport::Handle {
    std::unique_ptr<CURL, CurlDeleter> curl;
};

// Initialises the library before the handle is created. A handle that could not be created stays
// null, and perform reports it.
HttpTransport::HttpTransport() : handle_(std::make_unique<Handle>()) {
    ensure_curl();
    handle_->curl.reset(curl_easy_init());
}

// Must stay in this file, where Handle is complete; unique_ptr cannot delete an incomplete type.
HttpTransport::~HttpTransport() = default;

namespace {

using Stage = HttpFailure::Stage;

// The request's headers checked for what would break the request apart; whether it names
// its own User-Agent.
Result<bool, HttpFailure> check_headers(const HttpRequest& request) {
    bool own_agent = false;
    for (const auto* list : {&request.headers, &request.same_host_headers}) {
        for (const auto& h : *list) {
            // The first fault ends the check, before anything is sent. It is reported under the
            // Url stage, which also stands for requests that cannot be sent as given.
            if (auto fault = header_fault(h)) return failure(Stage::Url, "invalid request header: " + h.first, *fault);
            if (ascii_iequals(h.first, "user-agent")) own_agent = true;
        }
    }
    return own_agent;
}

// What holds for every hop of one exchange.
void configure(CURL* h, const HttpOptions& options, char* errbuf, const std::string* agent) {
    // Reset keeps the open connections, so later requests of this transport reuse them.
    curl_easy_reset(h);
    // Keeps libcurl from using signals for its time-outs, which do not mix with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    if (options.decode_content) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // gzip, br, deflate
    if (options.http_1_1) curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (!options.verify_tls) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (options.fresh_connection) curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    // A proxy's answer to CONNECT is no response of the server's.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Receives libcurl's detailed error text, which final_answer prefers to the general text for
    // the code.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &on_prerequest);
    if (agent != nullptr) curl_easy_setopt(h, CURLOPT_USERAGENT, agent->c_str());
}

// The header lines of one hop; none when memory runs out.
std::unique_ptr<curl_slist, CurlDeleter> hop_headers(const HttpRequest& request, Method method, bool same_host, bool& ok) {
    std::unique_ptr<curl_slist, CurlDeleter> list;
    ok = true;
    auto add = [&](const std::string& line) {
        // Append returns the head of the list, a new one only for the first line, so only that one
        // is taken over. On failure it returns null and leaves the old list to its owner.
        curl_slist* head = curl_slist_append(list.get(), line.c_str());
        if (head == nullptr) ok = false;
        else if (!list) list.reset(head);
    };
    for (const auto& [name, value] : request.headers) add(name + ": " + value);
    if (same_host) {
        for (const auto& [name, value] : request.same_host_headers) add(name + ": " + value);
    }
    // The body goes out at once, without waiting for an interim reply.
    if (method == Method::Put) add("Expect:");
    return list;
}

// Sends one hop and reads its answer into ex.
CURLcode send_hop(CURL* h, const std::string& url, Method method, curl_slist* headers, std::chrono::milliseconds left,
                  const HttpOptions& options, Exchange& ex) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Only what is left of the whole time-out. libcurl reads 0 as no limit, which is why perform
    // refuses to send a hop with less than 1 ms left.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    // libcurl does not copy the list, so the caller must hold it until the transfer is over.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &ex);
    if (method == Method::Get) {
        // Also undoes the upload setting that an earlier PUT hop left on the same handle.
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        // A known size lets the length be declared up front; the reader then has to deliver
        // exactly that many bytes.
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(ex.body->size));
        // Large reads: fewer calls, and a file is read in the pieces the socket takes.
        curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &on_read);
        curl_easy_setopt(h, CURLOPT_READDATA, &ex);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &on_seek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &ex);
    }
    // Chosen anew for each hop, because a redirect may change the scheme or host that the proxy
    // variables are matched against.
    apply_proxy(h, url, options.env);
    return curl_easy_perform(h);
}

// The next hop's URL from a redirect response.
Result<ParsedUrl, HttpFailure> redirect_target(const Exchange& ex, const ParsedUrl& from, int redirects,
                                               const HttpRequest& request, const HttpOptions& options) {
    // redirects counts those already followed: with a maximum of 10 the eleventh fails, and with 0
    // the first does.
    if (redirects >= options.max_redirects) {
        std::string why = "too many redirects (more than " + std::to_string(options.max_redirects) + ")";
        return failure(Stage::Request, why + " starting at " + request.url, why);
    }
    // A relative Location is resolved against the hop that sent it, not against the first URL.
    auto next = parse_url(encode_spaces(*ex.location), &from.url);
    if (!next) {
        std::string why = "bad redirect from " + from.url + ": invalid URL: " + next.error();
        return failure(Stage::Request, why, why);
    }
    // parse_url accepts other schemes, so a redirect to an ftp URL is caught here.
    if (!allowed_scheme(next->scheme)) {
        std::string why = "redirect to a URL that is not http or https: " + next->url;
        return failure(Stage::Request, why, why);
    }
    return std::move(*next);
}

// The answer of a hop that was not redirected.
HttpResult final_answer(Exchange& ex, CURLcode rc, const char* errbuf, const std::string& url, const HttpOptions& options) {
    // Names the whole time-out, even when a later hop had only part of it left.
    const std::string timeout_text = "timed out after " + std::to_string(options.timeout.count()) + " ms";
    // Our own stops come before rc, which holds an error for them too; HeadersOnly is a success
    // all the same.
    switch (ex.stop) {
        case Stop::Status: {
            std::string why = "HTTP status " + status_text(ex.status);
            return failure(Stage::Request, why + " from " + url, why);
        }
        case Stop::TooLarge:
            return failure(Stage::Body,
                           "response body from " + url + " is larger than " + std::to_string(options.body_limit) + " bytes",
                           "body exceeds the limit of " + std::to_string(options.body_limit) + " bytes");
        case Stop::HeadersOnly: return HttpResponse{ex.status, url, std::move(ex.headers), {}};
        // perform handles redirects itself, so only None goes on to the code below.
        case Stop::Redirect:
        case Stop::None: break;
    }
    const Stage stage = ex.final_headers ? Stage::Body : Stage::Request;
    if (rc != CURLE_OK) {
        // perform clears the buffer before each hop, so text found here belongs to this one.
        std::string detail = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
        HttpFailure f = rc == CURLE_OPERATION_TIMEDOUT ? failure(stage, timeout_text + " (" + url + ")", detail)
                                                       : failure(stage, "error fetching " + url + ": " + detail, detail);
        // Lets a caller see that the request may have reached the server more than once.
        f.resent = ex.sends > 1;
        return f;
    }
    // libcurl reported success, but no final header block was completed.
    if (!ex.final_headers) return failure(Stage::Request, "no response from " + url, "no response");
    return HttpResponse{ex.status, url, std::move(ex.headers), std::move(ex.body_bytes)};
}

}  // namespace

HttpResult HttpTransport::perform(const HttpRequest& request, const HttpOptions& options) {
    // Taken before the URL is parsed, so all the work of the exchange counts against the time-out.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;

    auto first = parse_url(request.url, nullptr);
    if (!first) return failure(Stage::Url, "invalid URL: " + first.error(), first.error());
    ParsedUrl target = std::move(*first);
    if (!allowed_scheme(target.scheme)) {
        std::string why = "URL scheme is not http or https: " + target.scheme;
        return failure(Stage::Url, why, why);
    }
    auto own_agent = check_headers(request);
    if (!own_agent) return std::move(own_agent).take_error();

    CURL* h = handle_->curl.get();
    if (h == nullptr) return failure(Stage::Request, "cannot create an HTTP client", "cannot create an HTTP handle");
    // Declared outside the loop because the handle keeps a pointer to it through all hops.
    char errbuf[CURL_ERROR_SIZE] = {0};
    const std::string agent = default_user_agent();
    configure(h, options, errbuf, *own_agent ? nullptr : &agent);

    // Stands in for a missing body. Its size of 0 means that its empty reader is never called.
    static const RequestBody kEmpty{0, {}};
    // Each hop is compared with the first host, not the previous one: going from a to b and back
    // to a, the last hop carries the same_host headers again.
    const std::string first_host = target.host;
    Method method = request.method;
    for (int redirects = 0;; ++redirects) {
        // The cast drops fractions, so less than a millisecond left counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            std::string why = "timed out after " + std::to_string(options.timeout.count()) + " ms";
            return failure(Stage::Request, why + " (" + target.url + ")", why);
        }
        bool listed = false;
        auto headers = hop_headers(request, method, target.host == first_host, listed);
        if (!listed) return failure(Stage::Request, "out of memory", "out of memory");

        // New for each hop, so the headers, body position and send count of a redirect do not
        // carry over.
        Exchange ex;
        ex.options = &options;
        ex.body = request.body != nullptr ? request.body : &kEmpty;
        errbuf[0] = '\0';
        const CURLcode rc = send_hop(h, target.url, method, headers.get(), left, options, ex);
        if (ex.stop != Stop::Redirect) return final_answer(ex, rc, errbuf, target.url, options);

        auto next = redirect_target(ex, target, redirects, request, options);
        if (!next) return std::move(next).take_error();
        // A 303 is answered with a GET of the new place; the other codes repeat the request.
        if (ex.status == 303) method = Method::Get;
        target = std::move(*next);
    }
}

// The views point at string literals and so stay valid for the whole run.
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
