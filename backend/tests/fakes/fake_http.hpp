#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 (port 0) for the online-service tests. Each
// request goes to a handler that says what to send back and how (length, chunked, closed,
// slowly). It also serves as a plain proxy: absolute-form targets and CONNECT reach the
// handler like any other request. It stops when destroyed, and on its own after two minutes.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zr::test {

struct FakeRequest {
    std::string method;
    std::string target;  // as sent: "/path?q", "http://host/path" (proxy) or "host:443" (CONNECT)
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> header(std::string_view name) const;  // first, any letter case
};

struct FakeReply {
    enum class Framing { Length, Chunked, Close };
    int status = 200;
    std::string reason = "Fake";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::size_t fill = 0;      // when non-zero, the body is this many fill_char bytes instead
    char fill_char = 'z';
    Framing framing = Framing::Length;
    std::optional<std::string> content_length;  // sent instead of the true length
    std::chrono::milliseconds delay{0};          // before the status line
    std::chrono::milliseconds drip{0};           // between body pieces of drip_size bytes
    std::size_t drip_size = 16;
    bool close_after = false;                    // close the connection after this reply
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;
    explicit FakeHttpServer(Handler handler);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    std::string base() const;                      // "http://127.0.0.1:PORT"
    std::string url(std::string_view path) const;  // base() + path
    std::vector<FakeRequest> requests() const;

private:
    void accept_loop();
    void serve(int fd);
    bool nap(std::chrono::milliseconds d) const;  // false when stopping
    bool send_all(int fd, std::string_view data) const;

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mu_;
    std::vector<FakeRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// A reply with a body and optional headers, for the common case.
FakeReply reply(int status, std::string body = {}, std::vector<std::pair<std::string, std::string>> headers = {});

// gzip and br encodings of data, for content-coding tests.
std::string gzip_bytes(std::string_view data);
std::string brotli_bytes(std::string_view data);

}  // namespace zr::test
