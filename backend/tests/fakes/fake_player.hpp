#pragma once
// A player's diagnostic web server on 127.0.0.1 (port 0) for tests: Digest with each
// algorithm and qop form, checked against the header's own uri; nonce rotation, scripted
// failures, https with a certificate made when it starts, and a log of every request.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

namespace zr::test {

struct FakePlayerReply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct FakePlayerRequest {
    std::string method;
    std::string target;  // as sent on the request line (absolute when it came through a proxy)
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::size_t body_size = 0;  // also when bodies are not kept
    // Digest parameters of the Authorization header, when there was one.
    std::map<std::string, std::string> digest;
    bool authorized = false;  // the Digest response checked out

    std::optional<std::string> header(std::string_view name) const;  // first, any letter case
    bool has_header(std::string_view name) const { return header(name).has_value(); }
    std::string path() const;  // the target without scheme and authority
};

// The single "file" part of an upload, when the body has exactly the client's layout.
struct FakePlayerUpload {
    std::string boundary;
    std::string file_name;
    std::string bytes;
};
std::optional<FakePlayerUpload> parse_upload(const FakePlayerRequest& r);

class FakePlayer {
public:
    struct Config {
        bool require_auth = true;
        std::string username = "admin";
        std::string password = "s3cret";
        std::string realm = "BrightSign";
        std::string algorithm = "MD5";  // as advertised; empty: no algorithm parameter (MD5)
        std::string qop = "auth";       // advertised qop list; empty: the form without qop
        std::string opaque = "5ccc069c403ebaf9f0171e9517f40e41";
        int nonce_uses = 0;             // a nonce goes stale after this many accepted uses; 0: never
        bool always_401 = false;
        // Raw WWW-Authenticate value in place of the Digest challenge; "" sends no header.
        std::optional<std::string> challenge;
        std::vector<std::string> more_challenges;  // further WWW-Authenticate headers after it
        std::string info_body =
            R"({"data":{"result":{"serial":"D7E8F9000123","model":"XT1144","FWVersion":"8.5.47","bootVersion":"8.5.36","power":{"source":"PoE"}}}})";
        // Replies by path below /api/v1 that replace the normal ones (after authentication).
        std::map<std::string, FakePlayerReply> replies;
        std::chrono::milliseconds delay{0};  // before each reply
        bool close_without_reply = false;    // read the request, then hang up
        // Reset the connection (RST) once half the body of a PUT to /files/sd is in.
        bool reset_uploads = false;
        // Answer every request with 307 to this base followed by the request's path.
        std::string redirect_base;
        bool tls = false;
        bool keep_bodies = true;
        std::chrono::seconds lifetime{120};  // stops by itself after this
    };

    FakePlayer() : FakePlayer(Config{}) {}
    explicit FakePlayer(Config config);
    ~FakePlayer();
    FakePlayer(const FakePlayer&) = delete;
    FakePlayer& operator=(const FakePlayer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<FakePlayerRequest> requests() const;
    void clear_requests();
    void stop();

private:
    struct Conn;
    void accept_loop();
    void serve(int fd);
    FakePlayerReply answer(FakePlayerRequest& req);
    FakePlayerReply challenge_reply(bool stale);
    bool check_digest(FakePlayerRequest& req, bool& stale);

    Config cfg_;
    int listen_fd_ = -1;
    int port_ = 0;
    void* ssl_ctx_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mu_;
    std::vector<std::thread> workers_;
    std::set<int> open_fds_;
    std::vector<FakePlayerRequest> log_;
    // Every challenge brings a nonce of its own, as players do.
    struct NonceState {
        int accepted = 0;
        unsigned long last_nc = 0;
    };
    std::map<std::string, NonceState> nonces_;
    int nonce_serial_ = 0;
};

}  // namespace zr::test
