/*
 * Plays a player's HTTP or HTTPS service on loopback, with digest authentication done by its own
 * arithmetic. The acceptor gives each connection to a worker in serve, which reads a request with
 * its body, lets answer choose the reply, logs the request and writes the reply. A nonce issued by
 * challenge_reply is remembered with its use count, and check_digest accepts only those. mu_
 * guards the log, the nonces, the open sockets and the worker list. Workers block in reads, so
 * stopping has to shut their sockets down before joining them.
 */
#include "fakes/fake_player.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "fakes/loopback.hpp"
#include "lib/core/text.hpp"

namespace zr::test {
namespace {

// The fake's own digest arithmetic, kept apart from the client's so that one checks the other.
std::string hex_hash(const std::string& algorithm, const std::string& text) {
    std::string a = ascii_lower(algorithm);
    // MD5 stands for an empty or unknown name. Matching by prefix lets the "-sess" variants choose
    // the same hash as their plain forms.
    const EVP_MD* md = EVP_md5();
    if (a.rfind("sha-256", 0) == 0) md = EVP_sha256();
    if (a.rfind("sha-512-256", 0) == 0) md = EVP_sha512_256();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), out, &len, md, nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < len; ++i) {
        std::snprintf(two, sizeof two, "%02x", out[i]);
        hex += two;
    }
    return hex;
}

// Names are lower-cased and quoted values unescaped: Digest realm="a\"b", nc=00000001 gives realm
// as a"b and nc as 00000001. Another scheme gives an empty map, which answer treats like a missing
// header.
std::map<std::string, std::string> parse_digest_params(std::string_view v) {
    std::map<std::string, std::string> out;
    if (ascii_lower(v.substr(0, 7)) != "digest ") return out;
    std::size_t i = 7;
    while (i < v.size()) {
        while (i < v.size() && (v[i] == ' ' || v[i] == ',')) ++i;
        std::size_t eq = v.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string key = ascii_lower(v.substr(i, eq - i));
        i = eq + 1;
        std::string value;
        if (i < v.size() && v[i] == '"') {
            ++i;
            while (i < v.size() && v[i] != '"') {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the value.
                if (v[i] == '\\' && i + 1 < v.size()) ++i;
                value += v[i++];
            }
            ++i;
        } else {
            while (i < v.size() && v[i] != ',' && v[i] != ' ') value += v[i++];
        }
        // emplace keeps the first value when a name occurs twice.
        out.emplace(key, value);
    }
    return out;
}

const char* reason_phrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Builds a throwaway self-signed certificate, so a client that verifies against its usual
// authorities will refuse it. The caller owns the returned context and must free it.
SSL_CTX* make_tls_context() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts an hour in the past and ends an hour ahead, which allows for small clock
    // differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("brightsign-player"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    // Signing comes after the fields are set, because the signature covers them.
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    // The context holds its own references to the certificate and key, so these can be released
    // here.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ctx;
}

}  // namespace

std::optional<std::string> FakePlayerRequest::header(std::string_view name) const {
    std::string want = ascii_lower(name);
    for (const auto& [k, v] : headers) {
        if (ascii_lower(k) == want) return v;
    }
    return std::nullopt;
}

std::string FakePlayerRequest::path() const {
    std::string_view t = target;
    if (auto s = t.find("://"); s != std::string_view::npos) {
        auto slash = t.find('/', s + 3);
        t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
    }
    return std::string(t);
}

// Accepts just one byte layout, a single part named "file" with fixed headers, and answers nothing
// for a deviation from it. It needs the request body, so with keep_bodies off there is nothing to
// parse.
std::optional<FakePlayerUpload> parse_upload(const FakePlayerRequest& r) {
    auto ct = r.header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    if (!ct || ct->rfind(prefix, 0) != 0) return std::nullopt;
    FakePlayerUpload u;
    u.boundary = ct->substr(prefix.size());
    const std::string& b = r.body;
    const std::string head = "--" + u.boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"";
    const std::string tail = "\r\n--" + u.boundary + "--\r\n";
    // The size is checked before the tail is compared; otherwise the subtraction could wrap
    // around, and head and tail could overlap.
    if (b.rfind(head, 0) != 0 || b.size() < head.size() + tail.size() || b.compare(b.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    const std::string mid = "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::size_t m = b.find(mid, head.size());
    // The part headers have to end before the closing boundary begins. This also keeps the length
    // computed for bytes from going below zero.
    if (m == std::string::npos || m + mid.size() > b.size() - tail.size()) return std::nullopt;
    u.file_name = b.substr(head.size(), m - head.size());
    u.bytes = b.substr(m + mid.size(), b.size() - tail.size() - m - mid.size());
    return u;
}

// Gives serve one way to read and write with or without TLS; a null ssl means plain TCP. It frees
// nothing itself: serve closes the descriptor and releases the TLS object.
struct FakePlayer::Conn {
    int fd;
    SSL* ssl = nullptr;
    // An orderly close and an error both come back as -1, since serve ends the connection either
    // way.
    long read(char* buf, std::size_t n) {
        if (ssl != nullptr) {
            int r = SSL_read(ssl, buf, static_cast<int>(n));
            return r > 0 ? r : -1;
        }
        ssize_t r = ::recv(fd, buf, n, 0);
        return r > 0 ? static_cast<long>(r) : -1;
    }
    bool write_all(std::string_view data) {
        while (!data.empty()) {
            // SSL_write has no counterpart to MSG_NOSIGNAL, which is why serve also blocks SIGPIPE
            // for its thread.
            long w = ssl != nullptr ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                                    : static_cast<long>(::send(fd, data.data(), data.size(), MSG_NOSIGNAL));
            if (w <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(w));
        }
        return true;
    }
};

FakePlayer::FakePlayer(Config config) : cfg_(std::move(config)) {
    // The context must exist before the acceptor starts, because serve decides between TLS and
    // plain by looking at it.
    if (cfg_.tls) ssl_ctx_ = make_tls_context();
    const LoopbackSocket s = listen_on_loopback("fake player");
    listen_fd_ = s.fd;
    port_ = s.port;
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakePlayer::~FakePlayer() {
    stop();
    // Freed only after stop has joined the workers, which create their connections from it.
    if (ssl_ctx_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

// Only the first call does the work, so a test may stop the player early and the destructor can
// still call this. The acceptor is joined first so that no connection is added behind the
// shutdown. The workers are joined without the lock, because each takes mu_ on its way out.
void FakePlayer::stop() {
    if (stopping_.exchange(true)) return;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mu_);
        // shutdown wakes a worker blocked in a read but leaves the descriptor open; the worker
        // still owns it and closes it.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    ::close(listen_fd_);
}

std::vector<FakePlayerRequest> FakePlayer::requests() const {
    std::lock_guard lock(mu_);
    return log_;
}

void FakePlayer::clear_requests() {
    std::lock_guard lock(mu_);
    log_.clear();
}

void FakePlayer::accept_loop() {
    const auto deadline = std::chrono::steady_clock::now() + cfg_.lifetime;
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The socket is registered and its worker stored under one lock, so stop sees both
        // together.
        std::lock_guard lock(mu_);
        open_fds_.insert(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
    std::lock_guard lock(mu_);
    // Also reached when the lifetime runs out. Idle workers then leave their reads, and their
    // threads wait to be joined in stop.
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
}

void FakePlayer::serve(int fd) {
    // A client that hangs up first makes the TLS close write to a dead socket: EPIPE, not a
    // signal that ends the whole test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // The signal mask belongs to the thread, so the rest of the test program is unaffected.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Conn c{fd};
    if (ssl_ctx_ != nullptr) {
        c.ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
        SSL_set_fd(c.ssl, fd);
        // Fails, for example, when the client rejects the certificate. No close message is
        // attempted then; the connection is only taken off the list and closed.
        if (SSL_accept(c.ssl) != 1) {
            SSL_free(c.ssl);
            c.ssl = nullptr;
            std::lock_guard lock(mu_);
            open_fds_.erase(fd);
            ::close(fd);
            return;
        }
    }
    std::string buf;
    std::vector<char> chunk(256 * 1024);
    bool open = true;
    while (open && !stopping_) {
        std::size_t end;
        while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
            long n = c.read(chunk.data(), chunk.size());
            if (n <= 0) {
                open = false;
                break;
            }
            buf.append(chunk.data(), static_cast<std::size_t>(n));
        }
        if (!open) break;
        RequestHead head = parse_request_head(std::string_view(buf).substr(0, end));
        buf.erase(0, end + 4);
        FakePlayerRequest req;
        req.method = std::move(head.method);
        req.target = std::move(head.target);
        req.headers = std::move(head.headers);
        std::size_t length = 0;
        // Without a Content-Length the request is taken to have no body.
        if (auto cl = req.header("Content-Length")) length = std::stoul(*cl);
        // Such a client holds its body back until it gets this interim reply, so the reply has to
        // go out before the body is read. It is skipped when the body has already arrived.
        if (req.header("Expect") && ascii_lower(*req.header("Expect")) == "100-continue" && buf.size() < length) {
            c.write_all("HTTP/1.1 100 Continue\r\n\r\n");
        }
        // Bytes read past the head are the beginning of the body.
        std::string body = std::move(buf);
        buf.clear();
        const bool reset = cfg_.reset_uploads && req.method == "PUT" && req.path() == "/api/v1/files/sd";
        // Half the body is enough for the connection to break in mid-upload: of 1000 declared
        // bytes, the reset comes once at least 500 have arrived.
        const std::size_t wanted = reset ? length / 2 : length;
        while (body.size() < wanted) {
            long n = c.read(chunk.data(), chunk.size());
            if (n <= 0) {
                open = false;
                break;
            }
            body.append(chunk.data(), static_cast<std::size_t>(n));
        }
        if (!open) break;
        if (reset) {
            // Records the bytes that really arrived, not the declared length.
            req.body_size = body.size();
            {
                std::lock_guard lock(mu_);
                log_.push_back(std::move(req));
            }
            // A zero linger time makes the close send RST instead of FIN.
            linger hard{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
        // The loop above guarantees at least length bytes here. Anything beyond them belongs to
        // the next request.
        buf = body.substr(length);
        body.resize(length);
        // Set even when the body itself is dropped, so tests can check large uploads without
        // holding them in memory.
        req.body_size = length;
        if (cfg_.keep_bodies) req.body = std::move(body);

        // Fills in the digest and authorized fields of the request, so it must run before the
        // request is moved into the log. It takes mu_ itself and therefore has to be called
        // without the lock.
        FakePlayerReply reply = answer(req);
        bool close_after = req.header("Connection") && ascii_lower(*req.header("Connection")) == "close";
        {
            std::lock_guard lock(mu_);
            log_.push_back(std::move(req));
        }
        // The request is in the log by now, so a test can tell that it arrived although no reply
        // follows.
        if (cfg_.close_without_reply) break;
        if (cfg_.delay.count() > 0) {
            auto until = std::chrono::steady_clock::now() + cfg_.delay;
            while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
        bool has_length = false;
        for (const auto& [k, v] : reply.headers) {
            out += k + ": " + v + "\r\n";
            if (ascii_lower(k) == "content-length") has_length = true;
        }
        // A configured reply may bring its own Content-Length, which then goes out unchanged.
        if (!has_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        if (close_after) out += "Connection: close\r\n";
        out += "\r\n";
        out += reply.body;
        if (!c.write_all(out) || close_after) break;
    }
    if (c.ssl != nullptr) {
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
    }
    std::lock_guard lock(mu_);
    // Taken off the list before the close and under the lock, so stop cannot shut down a
    // descriptor number that has since been reused.
    open_fds_.erase(fd);
    ::close(fd);
}

// The caller must hold mu_, because this issues a nonce and records it.
FakePlayerReply FakePlayer::challenge_reply(bool stale) {
    FakePlayerReply r;
    r.status = 401;
    r.body = "Unauthorized";
    if (cfg_.challenge) {
        // A configured challenge replaces the generated one, and no nonce is issued for it. An
        // empty one adds no header of its own.
        if (!cfg_.challenge->empty()) r.headers.emplace_back("WWW-Authenticate", *cfg_.challenge);
        for (const auto& more : cfg_.more_challenges) r.headers.emplace_back("WWW-Authenticate", more);
        return r;
    }
    std::string v = "Digest realm=\"" + cfg_.realm + "\"";
    if (!cfg_.qop.empty()) v += ", qop=\"" + cfg_.qop + "\"";
    // The serial number makes each nonce different, so its uses can be counted separately.
    const std::string nonce = "nonce-" + std::to_string(++nonce_serial_) + "-dcd98b7102dd2f0e8b11d0f600bfb0c093";
    nonces_[nonce] = NonceState{};
    v += ", nonce=\"" + nonce + "\"";
    if (!cfg_.opaque.empty()) v += ", opaque=\"" + cfg_.opaque + "\"";
    if (!cfg_.algorithm.empty()) v += ", algorithm=" + cfg_.algorithm;
    // Tells the client that only the nonce has expired, so it can retry with the same credentials.
    if (stale) v += ", stale=true";
    r.headers.emplace_back("WWW-Authenticate", v);
    return r;
}

// Recomputes the response from the configured credentials and compares. The caller must hold mu_.
// stale is set only for a known nonce that is used up; an unknown nonce or a wrong answer is a
// plain refusal.
bool FakePlayer::check_digest(FakePlayerRequest& req, bool& stale) {
    auto& d = req.digest;
    auto get = [&](const char* k) -> std::string {
        auto it = d.find(k);
        return it == d.end() ? std::string() : it->second;
    };
    const std::string nonce = get("nonce");
    auto state = nonces_.find(nonce);
    if (state == nonces_.end()) return false;
    // Zero means no limit. With nonce_uses at 2, a third request with the same nonce is refused as
    // stale.
    if (cfg_.nonce_uses > 0 && state->second.accepted >= cfg_.nonce_uses) {
        stale = true;
        return false;
    }
    if (get("username") != cfg_.username || get("realm") != cfg_.realm || !d.count("uri")) return false;
    if (!cfg_.opaque.empty() && get("opaque") != cfg_.opaque) return false;
    std::string algorithm = cfg_.algorithm.empty() ? "MD5" : cfg_.algorithm;
    if (!cfg_.algorithm.empty() && ascii_lower(get("algorithm")) != ascii_lower(cfg_.algorithm)) return false;
    std::string ha1 = hex_hash(algorithm, cfg_.username + ":" + cfg_.realm + ":" + cfg_.password);
    // The session variants hash the first result again with the nonce and the client's nonce.
    if (ascii_lower(algorithm).size() > 5 && ascii_lower(algorithm).substr(ascii_lower(algorithm).size() - 5) == "-sess") {
        if (!d.count("cnonce")) return false;
        ha1 = hex_hash(algorithm, ha1 + ":" + nonce + ":" + get("cnonce"));
    }
    std::string ha2 = hex_hash(algorithm, req.method + ":" + get("uri"));
    std::string expected;
    if (cfg_.qop.empty()) {
        // A challenge without qop asks for the older, shorter formula, in which these parameters
        // have no place.
        if (d.count("qop") || d.count("nc")) return false;
        expected = hex_hash(algorithm, ha1 + ":" + nonce + ":" + ha2);
    } else {
        if (get("qop") != "auth" || get("nc").size() != 8 || get("cnonce").empty()) return false;
        // The count is eight hexadecimal digits, so "0000000a" is 10. It must rise but may skip:
        // after 3, a 5 passes and another 3 does not.
        unsigned long nc = std::stoul(get("nc"), nullptr, 16);
        if (nc <= state->second.last_nc) return false;  // a replayed count
        expected = hex_hash(algorithm, ha1 + ":" + nonce + ":" + get("nc") + ":" + get("cnonce") + ":auth:" + ha2);
        // Moves only on a correct response, so a failed attempt does not use up the count.
        if (expected == get("response")) state->second.last_nc = nc;
    }
    if (expected != get("response")) return false;
    ++state->second.accepted;
    return true;
}

// The first rule that applies decides: redirect, permanent 401, authentication, configured reply,
// then the built-in endpoints. The lock is held throughout because the nonce table is read and
// changed on the way.
FakePlayerReply FakePlayer::answer(FakePlayerRequest& req) {
    std::lock_guard lock(mu_);
    // Parsed before the other decisions, so the log shows the credentials even for a redirected or
    // refused request.
    if (auto auth = req.header("Authorization")) req.digest = parse_digest_params(*auth);
    // A 307 makes the client repeat the same method and body at the new place.
    if (!cfg_.redirect_base.empty()) return FakePlayerReply{307, {{"Location", cfg_.redirect_base + req.path()}}, ""};
    if (cfg_.always_401) return challenge_reply(false);
    if (cfg_.require_auth) {
        bool stale = false;
        if (req.digest.empty() || !check_digest(req, stale)) return challenge_reply(stale);
        req.authorized = true;
    }
    std::string path = req.path();
    const std::string base = "/api/v1";
    // Configured replies are therefore keyed without the prefix, as in "/info". A query stays part
    // of the path and has to match too.
    if (path.rfind(base, 0) == 0) path.erase(0, base.size());
    if (auto it = cfg_.replies.find(path); it != cfg_.replies.end()) return it->second;
    FakePlayerReply ok;
    ok.headers.emplace_back("Content-Type", "application/json");
    if (path == "/info" && req.method == "GET") {
        ok.body = cfg_.info_body;
    } else if ((path == "/files/sd" || path == "/control/reboot") && req.method == "PUT") {
        ok.body = R"({"data":{"result":{"success":true}}})";
    } else {
        ok.status = 404;
        ok.body = "no such endpoint";
    }
    return ok;
}

}  // namespace zr::test
