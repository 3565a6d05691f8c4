/*
 * Carries out authenticated HTTP exchanges with a player and builds the information, upload and
 * reboot calls on them. Payloads are wrapped in a Body and go through request_body, which signs
 * with the remembered challenge, calls send and, on a 401, stores the new challenge and sends once
 * more. send feeds the Body to the transport through a callback and repeats an exchange at most
 * once after a transport failure. Calls change the stored challenge and its nonce count without a
 * lock, so one client serves one caller at a time.
 */
#include "lib/player/dws_client.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "lib/core/json_depth.hpp"
#include "lib/core/text.hpp"
#include "lib/net/http_transport.hpp"

namespace zr {
namespace {

const char* method_name(DwsMethod m) { return m == DwsMethod::Get ? "GET" : "PUT"; }

bool has_control(std::string_view s, bool allow_tab) {
    // Bytes are taken as unsigned so that those of non-ASCII UTF-8 text, negative where char is
    // signed, do not count as control characters.
    for (unsigned char c : s) {
        if ((c < 0x20 && !(allow_tab && c == '\t')) || c == 0x7F) return true;
    }
    return false;
}

// The first WWW-Authenticate value, when it holds only visible ASCII and tabs.
std::optional<std::string> usable_challenge(const net::HttpResponse& reply) {
    auto v = reply.header("WWW-Authenticate");
    if (!v) return std::nullopt;
    for (unsigned char c : *v) {
        // An unusable value is treated as absent, so request_body reports a 401 without a
        // challenge instead of parsing it.
        if (!((c >= 32 && c <= 126) || c == '\t')) return std::nullopt;
    }
    return v;
}

std::int64_t system_now_ns() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set before 1970 gives 0, not a negative number.
    return ns < 0 ? 0 : static_cast<std::int64_t>(ns);
}

}  // namespace

std::string dws_base_url(const Player& player) {
    return std::string(player.https ? "https" : "http") + "://" + player.ip + "/api/v1";
}

std::string dws_multipart_head(std::string_view boundary, std::string_view file_name) {
    std::string head = "--";
    head += boundary;
    head += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
    head += file_name;
    // The empty line ends the part headers; the file's first byte follows it directly.
    head += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    return head;
}

std::string dws_multipart_tail(std::string_view boundary) {
    // The leading line break belongs to the delimiter and not to the file, so the content arrives
    // without an extra line end. The dashes after the boundary close the whole body.
    std::string tail = "\r\n--";
    tail += boundary;
    tail += "--\r\n";
    return tail;
}

std::string dws_status_message(long status, std::string_view body) {
    return "HTTP " + std::to_string(status) + ": " + utf8_lossy(body, 300);
}

// Address and credentials are copied, so the player record need not outlive the client.
DwsClient::DwsClient(const Player& player, DwsOptions options)
    : base_url_(dws_base_url(player)),
      username_(player.dws_username),
      password_(player.dws_password),
      options_(std::move(options)) {
    // Filling in the default here lets upload_file call the clock without a check; calling an
    // empty std::function would throw.
    if (!options_.now_ns) options_.now_ns = system_now_ns;
    if (!options_.env) options_.env = net::process_env();
}

DwsClient::~DwsClient() = default;

// Each successful call uses up one nonce count, so the value is computed once for each send made
// by request_body. The path is signed as given, without the /api/v1 prefix of the base URL.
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

// Treats head, file and tail as one run of bytes and copies from whichever part holds the offset.
// With parts of 100, 50 and 20 bytes, a read of 100 at offset 90 takes 10, 50 and 20 and returns
// 80. No position is kept between calls, so a resend can start again at 0.
std::size_t DwsClient::Body::read(std::uint64_t at, char* to, std::size_t len, std::optional<std::string>& failure) const {
    // Without a source this is 0, so the middle branch, which dereferences source, cannot be
    // entered.
    const std::uint64_t middle = size() - head.size() - tail.size();
    std::size_t done = 0;
    while (done < len) {
        const std::size_t room = len - done;
        std::size_t take = 0;
        if (at < head.size()) {
            take = std::min<std::uint64_t>(room, head.size() - at);
            std::memcpy(to + done, head.data() + at, take);
        } else if (at < head.size() + middle) {
            const std::uint64_t from = at - head.size();
            take = std::min<std::uint64_t>(room, middle - from);
            if (source->file == nullptr) {
                std::memcpy(to + done, source->bytes.data() + from, take);
            } else {
                auto got = source->file->read_at(from, to + done, take);
                // The range lies within the length known at opening, so an end of file here means
                // that the file became shorter.
                if (!got || *got == 0) {
                    failure = source->read_failure + ": " +
                              (got ? std::string("the file changed while it was being sent") : got.error());
                    // Bytes already gathered in this call are given up; failure is what tells this
                    // 0 from the normal end of the body.
                    return 0;
                }
                // A short read is fine: the loop goes on from the new offset.
                take = *got;
                // The last byte as opened: a file that grew or was rewritten meanwhile is no good.
                if (from + take == middle && !source->file->unchanged()) {
                    failure = source->read_failure + ": the file changed while it was being sent";
                    return 0;
                }
            }
        } else if (at - head.size() - middle < tail.size()) {
            const std::uint64_t from = at - head.size() - middle;
            take = std::min<std::uint64_t>(room, tail.size() - from);
            std::memcpy(to + done, tail.data() + from, take);
        } else {
            // Past the tail the count collected so far is returned, which is 0 when the offset was
            // already at the end.
            break;
        }
        at += take;
        done += take;
    }
    return done;
}

Result<DwsClient::Reply> DwsClient::send(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                                         const std::optional<std::string>& authorization, const Body& body) {
    const std::string url = base_url_ + std::string(path);
    // The callback returns only a byte count, so the reason for a failed file read travels through
    // this variable. It is checked before the transport's own result.
    std::optional<std::string> source_failure;
    const net::RequestBody request_body{body.size(), [&](std::uint64_t at, char* to, std::size_t len) {
                                            return body.read(at, to, len, source_failure);
                                        }};
    net::HttpRequest request;
    request.url = url;
    request.method = method == DwsMethod::Get ? net::Method::Get : net::Method::Put;
    if (content_type) request.headers.emplace_back("Content-Type", *content_type);
    // Players on another host behind a redirect get no credentials of this one.
    if (authorization) request.same_host_headers.emplace_back("Authorization", *authorization);
    // A GET goes out without a body, whatever Body was passed in.
    if (method == DwsMethod::Put) request.body = &request_body;

    net::HttpOptions http;
    http.timeout = options_.timeout;
    // request_body judges the status itself: a 401 has to come back as a reply with its challenge,
    // and the text of other refusals goes into the error message.
    http.error_for_status = false;
    http.body_limit = kDwsBodyLimit;
    http.decode_content = false;
    http.verify_tls = false;  // players carry self-signed certificates
    http.http_1_1 = true;
    http.env = options_.env;

    // The one resend, whether we make it or libcurl did on a reused connection; the resend
    // opens a connection of its own, so libcurl cannot add a third.
    for (int attempt = 0;; ++attempt) {
        http.fresh_connection = attempt > 0;
        auto reply = transport_.perform(request, http);
        // Not a transport failure: sending it again would meet the same file.
        if (source_failure) return fail(std::move(*source_failure));
        // Any status counts as an answer here; only a failed exchange goes on to the resend
        // decision.
        if (reply) return Reply{reply->status, usable_challenge(*reply), std::move(reply->body)};
        const net::HttpFailure& f = reply.failure();
        // Never echo a header value: the Authorization one carries the digest response.
        if (f.stage == net::HttpFailure::Stage::Url) return fail("build request for " + url + ": " + f.reason);
        if (f.stage == net::HttpFailure::Stage::Body) return fail("read response body from " + url + ": " + f.reason);
        // The loop continues only after a first attempt that nobody has repeated yet, so it ends
        // on the second pass at the latest.
        if (attempt > 0 || f.resent) return fail(std::string(method_name(method)) + " " + url + ": " + f.reason);
    }
}

Result<std::string> DwsClient::request(DwsMethod method, std::string_view path, std::optional<std::string_view> content_type,
                                       std::string_view body) {
    // In-memory text travels as the head, with no source and an empty tail.
    return request_body(method, path, content_type, Body{body, nullptr, {}});
}

Result<std::string> DwsClient::request_body(DwsMethod method, std::string_view path,
                                            std::optional<std::string_view> content_type, const Body& body) {
    // Credentials must not be able to smuggle lines into what is sent.
    if (has_control(username_, false)) return fail("build request for " + base_url_ + std::string(path) + ": the DWS username contains a control character");
    if (has_control(password_, false)) return fail("build request for " + base_url_ + std::string(path) + ": the DWS password contains a control character");

    std::optional<std::string> auth;
    // The first request has no challenge and goes out unsigned. Later ones are signed at once,
    // which saves the 401 round trip while the player still accepts the nonce.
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
        // This also replaces a challenge the player no longer accepts. The new one starts with a
        // nonce count of 0, so the signature below uses 00000001.
        challenge_ = std::move(*parsed);
        auto a = authorization(method, path);
        if (!a) return std::move(a).take_error();
        // The same Body is read again from offset 0, so a large upload may be transmitted a second
        // time after a 401.
        reply = send(method, path, content_type, *a, body);
        if (!reply) return std::move(reply).take_error();
        // A second refusal is final, so wrong credentials cannot cause an endless exchange.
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
    // The parser throws on malformed text; the exception is turned into a failed Result so that
    // callers have one way to see errors.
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
    // The temporary source lives until this full expression ends, which covers the whole upload.
    return upload_file(file_name, UploadSource{bytes, nullptr, {}});
}

Status DwsClient::upload_file(std::string_view file_name, const UploadSource& source) {
    // The name goes into a part header of the body: a line break there would forge headers.
    if (has_control(file_name, false)) return fail("build request for " + base_url_ + "/files/sd: the file name contains a control character");
    // A clock value of 1234 gives "----DwsUploadBoundary1234". The same string must appear in the
    // head, the tail and the Content-Type, or the parts cannot be found; negative clock values are
    // raised to 0.
    const std::string boundary = "----DwsUploadBoundary" + std::to_string(std::max<std::int64_t>(0, options_.now_ns()));
    // The file's bytes go from their source straight into the request; only head and tail are made.
    const std::string head = dws_multipart_head(boundary, file_name);
    // Body holds only views, so head and tail stay in named strings until request_body returns.
    const std::string tail = dws_multipart_tail(boundary);
    auto r = request_body(DwsMethod::Put, "/files/sd", "multipart/form-data; boundary=" + boundary,
                          Body{head, &source, tail});
    if (!r) return std::move(r).take_error();
    return {};
}

Status DwsClient::reboot() {
    // Only success or failure is passed on; the reply text is dropped.
    auto r = request(DwsMethod::Put, "/control/reboot", std::nullopt, {});
    if (!r) return std::move(r).take_error();
    return {};
}

}  // namespace zr
