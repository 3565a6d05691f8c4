#include "lib/player/dws_client.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include "lib/core/json_depth.hpp"
#include "lib/core/text.hpp"
#include "lib/net/proxy.hpp"

namespace zr {
namespace {

const char* method_name(DwsMethod m) { return m == DwsMethod::Get ? "GET" : "PUT"; }

bool has_control(std::string_view s, bool allow_tab) {
    for (unsigned char c : s) {
        if ((c < 0x20 && !(allow_tab && c == '\t')) || c == 0x7F) return true;
    }
    return false;
}

bool starts_with_nocase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    return s;
}

void curl_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange's state, shared with libcurl's callbacks.
struct Attempt {
    // The body in three pieces; the file's bytes are read as they are sent.
    std::string_view head;
    const UploadSource* source = nullptr;
    std::string_view tail;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    std::optional<std::string> source_failure;  // the file could not be sent as it was opened

    long status = 0;
    bool www_seen = false;
    std::optional<std::string> www_authenticate;
    bool has_location = false;
    bool final_headers = false;  // the reply that is kept has all its headers
    bool over_limit = false;
    std::string body;
};

std::size_t on_read(char* buf, std::size_t size, std::size_t n, void* user) {
    auto* a = static_cast<Attempt*>(user);
    std::size_t want = size * n;
    std::size_t done = 0;
    const std::uint64_t middle = a->size - a->head.size() - a->tail.size();
    while (done < want && a->pos < a->size) {
        char* to = buf + done;
        const std::size_t room = want - done;
        if (a->pos < a->head.size()) {
            std::size_t take = std::min<std::uint64_t>(room, a->head.size() - a->pos);
            std::memcpy(to, a->head.data() + a->pos, take);
            a->pos += take;
            done += take;
        } else if (a->pos < a->head.size() + middle) {
            const std::uint64_t at = a->pos - a->head.size();
            std::size_t take = std::min<std::uint64_t>(room, middle - at);
            if (a->source->file == nullptr) {
                std::memcpy(to, a->source->bytes.data() + at, take);
            } else {
                auto got = a->source->file->read_at(at, to, take);
                if (!got || *got == 0) {
                    a->source_failure = a->source->read_failure + ": " +
                                        (got ? std::string("the file changed while it was being sent") : got.error());
                    return CURL_READFUNC_ABORT;
                }
                take = *got;
                // The last byte as opened: a file that grew or was rewritten meanwhile is no good.
                if (at + take == middle && !a->source->file->unchanged()) {
                    a->source_failure = a->source->read_failure + ": the file changed while it was being sent";
                    return CURL_READFUNC_ABORT;
                }
            }
            a->pos += take;
            done += take;
        } else {
            const std::uint64_t at = a->pos - a->head.size() - middle;
            std::size_t take = std::min<std::uint64_t>(room, a->tail.size() - at);
            std::memcpy(to, a->tail.data() + at, take);
            a->pos += take;
            done += take;
        }
    }
    return done;
}

int on_seek(void* user, curl_off_t offset, int origin) {
    auto* a = static_cast<Attempt*>(user);
    if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > a->size) return CURL_SEEKFUNC_FAIL;
    a->pos = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

std::size_t on_header(char* buf, std::size_t size, std::size_t n, void* user) {
    auto* a = static_cast<Attempt*>(user);
    std::string_view line(buf, size * n);
    if (line.substr(0, 5) == "HTTP/") {
        // A new reply (after 100 Continue or a redirect): forget the previous one.
        a->status = 0;
        a->www_seen = false;
        a->www_authenticate.reset();
        a->has_location = false;
        a->final_headers = false;
        a->body.clear();
        std::size_t sp = line.find(' ');
        if (sp != std::string_view::npos) a->status = std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    } else if (line == "\r\n" || line == "\n") {
        a->final_headers = a->status >= 200 && !(is_redirect(a->status) && a->has_location);
    } else if (starts_with_nocase(line, "location:")) {
        a->has_location = true;
    } else if (starts_with_nocase(line, "www-authenticate:") && !a->www_seen) {
        a->www_seen = true;
        std::string_view v = trim_ows(line.substr(std::strlen("www-authenticate:")));
        bool visible = true;
        for (unsigned char c : v) {
            if (!((c >= 32 && c <= 126) || c == '\t')) visible = false;
        }
        if (visible) a->www_authenticate = std::string(v);
    }
    return size * n;
}

std::size_t on_write(char* buf, std::size_t size, std::size_t n, void* user) {
    auto* a = static_cast<Attempt*>(user);
    std::size_t len = size * n;
    if (a->body.size() + len > kDwsBodyLimit) {
        a->over_limit = true;
        return 0;
    }
    a->body.append(buf, len);
    return len;
}

std::int64_t system_now_ns() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ns < 0 ? 0 : static_cast<std::int64_t>(ns);
}

}  // namespace

struct DwsClient::Transport {
    CURL* curl = nullptr;
    Transport() {
        curl_init_once();
        curl = curl_easy_init();
    }
    ~Transport() {
        if (curl != nullptr) curl_easy_cleanup(curl);
    }
};

std::string dws_base_url(const Player& player) {
    return std::string(player.https ? "https" : "http") + "://" + player.ip + "/api/v1";
}

std::string dws_multipart_head(std::string_view boundary, std::string_view file_name) {
    std::string head = "--";
    head += boundary;
    head += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
    head += file_name;
    head += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    return head;
}

std::string dws_multipart_tail(std::string_view boundary) {
    std::string tail = "\r\n--";
    tail += boundary;
    tail += "--\r\n";
    return tail;
}

std::string dws_multipart_body(std::string_view boundary, std::string_view file_name, std::string_view bytes) {
    std::string body = dws_multipart_head(boundary, file_name);
    body.reserve(body.size() + bytes.size() + boundary.size() + 8);
    body += bytes;
    body += dws_multipart_tail(boundary);
    return body;
}

std::string dws_status_message(long status, std::string_view body) {
    return "HTTP " + std::to_string(status) + ": " + utf8_lossy(body, 300);
}

DwsClient::DwsClient(const Player& player, DwsOptions options)
    : base_url_(dws_base_url(player)),
      username_(player.dws_username),
      password_(player.dws_password),
      options_(std::move(options)),
      transport_(std::make_unique<Transport>()) {
    if (!options_.now_ns) options_.now_ns = system_now_ns;
}

DwsClient::~DwsClient() = default;

Result<std::string> DwsClient::authorization(DwsMethod method, std::string_view path) {
    if (!challenge_) return fail("no digest challenge available");
    auto v = digest::authorization(*challenge_, {username_, password_, method_name(method), path});
    if (!v) return fail("compute digest response: " + v.error());
    return std::move(*v);
}

std::uint64_t DwsClient::Body::size() const {
    std::uint64_t middle = 0;
    if (source != nullptr) middle = source->file != nullptr ? source->file->size() : source->bytes.size();
    return head.size() + middle + tail.size();
}

Result<DwsClient::Reply> DwsClient::send(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                                         const std::optional<std::string>& authorization, const Body& body) {
    const std::string url = base_url_ + std::string(path);
    auto refuse = [&](const std::string& why) { return fail("build request for " + url + ": " + why); };

    CURLU* parsed = curl_url();
    CURLUcode uc = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0);
    curl_url_cleanup(parsed);
    if (uc != CURLUE_OK) return refuse(curl_url_strerror(uc));
    if (content_type && has_control(*content_type, true)) return refuse("invalid value for header Content-Type");
    // Never echo the value itself: it carries the digest response.
    if (authorization && has_control(*authorization, true)) return refuse("invalid value for header Authorization");
    if (!transport_->curl) return refuse("cannot create an HTTP handle");

    std::string content_type_line = content_type ? "Content-Type: " + std::string(*content_type) : "Content-Type:";
    std::string authorization_line = authorization ? "Authorization: " + *authorization : std::string();

    std::string last_error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        CURL* c = transport_->curl;
        // Reset keeps the open connections, so the one agent still reuses them.
        curl_easy_reset(c);
        Attempt a;
        a.head = body.head;
        a.source = body.source;
        a.tail = body.tail;
        a.size = body.size();
        char errbuf[CURL_ERROR_SIZE] = {0};

        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, content_type_line.c_str());
        if (authorization) headers = curl_slist_append(headers, authorization_line.c_str());
        headers = curl_slist_append(headers, "Expect:");

        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
        // Players carry self-signed certificates.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
        // Our own choice from the variables in either letter case; libcurl reads none itself.
        net::apply_proxy(c, url, net::process_env());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &a);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_write);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &a);
        if (method == DwsMethod::Get) {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(a.size));
            // Large reads: fewer calls, and the file is read in the pieces the socket takes.
            curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
            curl_easy_setopt(c, CURLOPT_READFUNCTION, on_read);
            curl_easy_setopt(c, CURLOPT_READDATA, &a);
            curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, on_seek);
            curl_easy_setopt(c, CURLOPT_SEEKDATA, &a);
        }

        CURLcode rc = curl_easy_perform(c);
        curl_slist_free_all(headers);
        // Not a transport failure: sending it again would meet the same file.
        if (a.source_failure) return fail(std::move(*a.source_failure));
        if (rc == CURLE_OK && a.final_headers) {
            long status = 0;
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
            return Reply{status, std::move(a.www_authenticate), std::move(a.body)};
        }
        std::string reason = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        if (a.over_limit) return fail("read response body from " + url + ": body exceeds the limit of " +
                                      std::to_string(kDwsBodyLimit) + " bytes");
        if (a.final_headers) return fail("read response body from " + url + ": " + reason);
        last_error = std::move(reason);
    }
    return fail(std::string(method_name(method)) + " " + url + ": " + last_error);
}

Result<std::string> DwsClient::request(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                                       std::string_view body) {
    return request_body(method, path, content_type, Body{body, nullptr, {}});
}

Result<std::string> DwsClient::request_body(DwsMethod method, std::string_view path,
                                            std::optional<std::string_view> content_type, const Body& body) {
    // Credentials must not be able to smuggle lines into what is sent.
    if (has_control(username_, false)) return fail("build request for " + base_url_ + std::string(path) + ": the DWS username contains a control character");
    if (has_control(password_, false)) return fail("build request for " + base_url_ + std::string(path) + ": the DWS password contains a control character");

    std::optional<std::string> auth;
    if (challenge_) {
        auto a = authorization(method, path);
        if (!a) return std::move(a).take_error();
        auth = std::move(*a);
    }
    auto reply = send(method, path, content_type, auth, body);
    if (!reply) return std::move(reply).take_error();
    if (reply->status == 401) {
        if (!reply->www_authenticate) return fail("server returned 401 without a WWW-Authenticate challenge");
        auto parsed = digest::parse_challenge(*reply->www_authenticate);
        if (!parsed) return fail("parse WWW-Authenticate header: " + parsed.error());
        challenge_ = std::move(*parsed);
        auto a = authorization(method, path);
        if (!a) return std::move(a).take_error();
        reply = send(method, path, content_type, *a, body);
        if (!reply) return std::move(reply).take_error();
        if (reply->status == 401) return fail("authentication failed (invalid DWS username or password)");
    }
    if (reply->status < 200 || reply->status > 299) return fail(dws_status_message(reply->status, reply->body));
    return std::move(reply->body);
}

Result<nlohmann::ordered_json> DwsClient::get_info() {
    auto body = request(DwsMethod::Get, "/info", std::nullopt, {});
    if (!body) return std::move(body).take_error();
    // The value is copied and written later, both by recursion: its depth is bounded first.
    if (json_text_deeper_than(*body))
        return fail("parse /info response: JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return nlohmann::ordered_json::parse(*body);
    } catch (const nlohmann::json::exception& e) {
        std::string reason = e.what();
        // Drop the library's "[json.exception.parse_error.101] " tag.
        if (!reason.empty() && reason.front() == '[') {
            if (auto end = reason.find("] "); end != std::string::npos) reason.erase(0, end + 2);
        }
        return fail("parse /info response: " + reason);
    }
}

Status DwsClient::upload_file(std::string_view file_name, std::string_view bytes) {
    return upload_file(file_name, UploadSource{bytes, nullptr, {}});
}

Status DwsClient::upload_file(std::string_view file_name, const UploadSource& source) {
    // The name goes into a part header of the body: a line break there would forge headers.
    if (has_control(file_name, false)) return fail("build request for " + base_url_ + "/files/sd: the file name contains a control character");
    const std::string boundary = "----DwsUploadBoundary" + std::to_string(std::max<std::int64_t>(0, options_.now_ns()));
    // The file's bytes go from their source straight into the request; only head and tail are made.
    const std::string head = dws_multipart_head(boundary, file_name);
    const std::string tail = dws_multipart_tail(boundary);
    auto r = request_body(DwsMethod::Put, "/files/sd", "multipart/form-data; boundary=" + boundary,
                          Body{head, &source, tail});
    if (!r) return std::move(r).take_error();
    return {};
}

Status DwsClient::reboot() {
    auto r = request(DwsMethod::Put, "/control/reboot", std::nullopt, {});
    if (!r) return std::move(r).take_error();
    return {};
}

}  // namespace zr
