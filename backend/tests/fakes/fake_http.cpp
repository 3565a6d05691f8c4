/*
 * Answers each connection on a worker thread of its own: read a request head, log it, ask the
 * handler, write the reply, and repeat until one side closes. The acceptor and the workers wait in
 * short slices and look at stop_ between them, which is how the destructor ends them. mu_ guards
 * the request log and the worker list, but is not held while the handler runs, so handlers may run
 * at the same time on different connections.
 */
#include "fakes/fake_http.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <brotli/encode.h>
#include <zlib.h>

#include "fakes/loopback.hpp"
#include "lib/core/text.hpp"

namespace zr::test {

namespace {

// When this runs out the accept loop sets stop_ itself, which ends the workers too.
constexpr auto kLifetime = std::chrono::minutes(2);

// Every server of the tests is on loopback: a proxy set for the machine the tests run on
// must not catch their requests. Tests that want a proxy set their own.
const bool kNoOutsideProxy = [] {
    // Runs during static initialization, before main starts the tests. Both letter cases are
    // cleared because clients differ in which one they read.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
        ::unsetenv(name);
    }
    return true;
}();

FakeRequest parse_head(std::string_view head) {
    RequestHead h = parse_request_head(head);
    FakeRequest r;
    r.method = std::move(h.method);
    r.target = std::move(h.target);
    r.headers = std::move(h.headers);
    return r;
}

}  // namespace

std::optional<std::string> FakeRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (ascii_iequals(k, name)) return v;
    }
    return std::nullopt;
}

FakeReply reply(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers) {
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

FakeHttpServer::FakeHttpServer(Handler handler) : handler_(std::move(handler)) {
    const LoopbackSocket s = listen_on_loopback("fake http");
    listen_fd_ = s.fd;
    port_ = s.port;
    // Started last, since the thread reads the handler and the listening socket at once.
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters. Joining the acceptor first means no worker can be added afterwards. The
// workers are then joined without the lock, because one of them may be waiting for mu_ to log a
// request and the join would never return.
FakeHttpServer::~FakeHttpServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mu_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    ::close(listen_fd_);
}

std::string FakeHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }
std::string FakeHttpServer::url(std::string_view path) const { return base() + std::string(path); }

std::vector<FakeRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mu_);
    return requests_;
}

// Sleeps in slices of at most 5 ms so that a stop is noticed quickly; a 12 ms nap takes about 5, 5
// and 2.
bool FakeHttpServer::nap(std::chrono::milliseconds d) const {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
        if (stop_) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(5), until - std::chrono::steady_clock::now()));
    }
    return !stop_;
}

bool FakeHttpServer::send_all(int fd, std::string_view data) const {
    while (!data.empty()) {
        if (stop_) return false;
        pollfd p{fd, POLLOUT, 0};
        // A timeout is no failure: the loop goes round to look at stop_ and waits again for a slow
        // reader.
        if (::poll(&p, 1, 50) <= 0) continue;
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that
        // would end the test program. A send may take only part of the data, hence the loop.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void FakeHttpServer::accept_loop() {
    const auto end = std::chrono::steady_clock::now() + kLifetime;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mu_);
        // The worker owns the descriptor and closes it after serve returns, whichever way that
        // happens.
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
    stop_ = true;
}

void FakeHttpServer::serve(int fd) {
    std::string buf;
    for (;;) {
        // Read one request head.
        std::size_t end;
        while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
            if (stop_) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            buf.append(chunk, static_cast<std::size_t>(n));
        }
        // Keeps the line end of the last header and leaves out the blank line. Bytes after the
        // blank line stay in buf as the start of the next request.
        FakeRequest req = parse_head(std::string_view(buf).substr(0, end + 2));
        buf.erase(0, end + 4);
        {
            // Logged before the handler runs, so a client that has its reply finds the request in
            // requests(). The lock ends with this block, so the handler may call requests()
            // itself.
            std::lock_guard lock(mu_);
            requests_.push_back(req);
        }
        FakeReply r = handler_(req);
        if (r.delay.count() > 0 && !nap(r.delay)) return;

        const std::size_t size = r.fill != 0 ? r.fill : r.body.size();
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
        for (const auto& [k, v] : r.headers) head += k + ": " + v + "\r\n";
        bool close = r.close_after || r.framing == FakeReply::Framing::Close;
        if (r.framing == FakeReply::Framing::Length) {
            // A content_length override may disagree with the bytes sent, so the connection ends
            // after such a reply: the client could not tell where the next one starts.
            head += "Content-Length: " + (r.content_length ? *r.content_length : std::to_string(size)) + "\r\n";
        } else if (r.framing == FakeReply::Framing::Chunked) {
            head += "Transfer-Encoding: chunked\r\n";
        }
        if (close) head += "Connection: close\r\n";
        head += "\r\n";
        if (!send_all(fd, head)) return;
        // A tunnel opens without a body; a refusal carries one like any reply.
        if (req.method == "HEAD" || (req.method == "CONNECT" && r.status / 100 == 2) || r.status == 304 || r.status == 204) {
            if (close) return;
            continue;
        }

        // With a drip set, drip_size must be above zero, or the loop below would not advance.
        const std::size_t piece = r.drip.count() > 0 ? r.drip_size : 64 * 1024;
        std::string block;
        for (std::size_t off = 0; off < size; off += piece) {
            std::size_t n = std::min(piece, size - off);
            // Filler is made piece by piece, so a very large body is not held in memory whole.
            block = r.fill != 0 ? std::string(n, r.fill_char) : r.body.substr(off, n);
            if (r.framing == FakeReply::Framing::Chunked) {
                char len[32];
                // Chunk sizes are hexadecimal: a full piece of 65536 bytes is announced as
                // "10000".
                std::snprintf(len, sizeof len, "%zx\r\n", n);
                block = len + block + "\r\n";
            }
            if (!send_all(fd, block)) return;
            if (r.drip.count() > 0 && !nap(r.drip)) return;
        }
        // The zero-size chunk ends the body. For an empty body it is all that is sent.
        if (r.framing == FakeReply::Framing::Chunked && !send_all(fd, "0\r\n\r\n")) return;
        if (close || r.content_length) return;
    }
}

std::string gzip_bytes(std::string_view data) {
    z_stream s{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The bound leaves room for the whole result, so a single Z_FINISH call can complete.
    std::string out(deflateBound(&s, data.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string brotli_bytes(std::string_view data) {
    // Goes in as the buffer's capacity and comes back as the encoded length, to which the string
    // is then cut.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                          reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

}  // namespace zr::test
