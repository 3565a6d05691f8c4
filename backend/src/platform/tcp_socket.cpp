/*
 * Keeps every socket non-blocking and turns each operation into a bounded wait: the call is tried
 * first, and when the kernel would block, poll waits for readiness until a deadline before the
 * next try. connect looks the name up, walks the addresses and hands back an open stream; the
 * reads and writes then work on that descriptor, which the stream alone owns and closes. Failures
 * come back as text, not exceptions.
 */
#include "platform/tcp_socket.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace zr::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for events on fd until deadline: 1 ready, 0 timed out, -errno on failure.
int wait_for(int fd, short events, Clock::time_point deadline) {
    while (true) {
        // Recomputed on each pass, so a wait interrupted by a signal resumes with the time that is
        // left, not the full timeout.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A negative timeout would make poll wait forever; zero makes a passed deadline a single
        // check.
        if (left < 0) left = 0;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
        if (rc > 0) return 1;
        if (rc == 0) return 0;
        if (errno != EINTR) return -errno;
    }
}

Error errno_error(int err) { return Error{os_error_text(err)}; }

}  // namespace

bool is_ip_address(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN || text.find('\0') != std::string_view::npos) return false;
    const std::string s(text);
    // Sized for the larger family: 16 bytes, where an IPv4 result fills only the first 4.
    in6_addr buf{};
    return inet_pton(AF_INET, s.c_str(), &buf) == 1 || inet_pton(AF_INET6, s.c_str(), &buf) == 1;
}

TcpStream& TcpStream::operator=(TcpStream&& o) noexcept {
    if (this != &o) {
        // The descriptor held so far is closed before the new one is taken over, or it would leak.
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

void TcpStream::close() {
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Marks the stream as closed, so a second close or the destructor does not touch a number the
    // system may have reused.
    fd_ = -1;
}

Result<TcpStream> TcpStream::connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc == EAI_SYSTEM) return errno_error(errno);
    if (rc != 0) return Error{std::string("failed to lookup address information: ") + ::gai_strerror(rc)};
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);

    std::string last_error = "could not resolve to any address";
    for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            last_error = os_error_text(errno);
            continue;
        }
        // Owns fd from here on, so each continue below closes the failed attempt's socket.
        TcpStream s(fd);
        // Started anew for each address: with 5 s and two silent addresses, connect can take 10 s,
        // plus the name lookup, which no deadline covers.
        const auto deadline = Clock::now() + timeout;
        int err = 0;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            err = errno;
            // In both cases the connection goes on being set up in the background, and calling
            // connect again would be wrong.
            if (err == EINPROGRESS || err == EINTR) {
                int w = wait_for(fd, POLLOUT, deadline);
                if (w == 0) {
                    last_error = "connection timed out";
                    continue;
                }
                if (w < 0) {
                    err = -w;
                } else {
                    // Writable only means that the attempt has ended; SO_ERROR tells how, with 0
                    // for connected.
                    socklen_t len = sizeof err;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
                }
            }
        }
        if (err != 0) {
            last_error = os_error_text(err);
            continue;
        }
        // Turns off the delay that gathers small writes, so short protocol commands go out at
        // once.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return s;
    }
    return Error{last_error};
}

Result<std::size_t> TcpStream::read_some(char* buf, std::size_t len, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return errno_error(EBADF);
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Tried before any waiting, so data already buffered is returned even with a timeout of
        // zero.
        ssize_t n = ::recv(fd_, buf, len, 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno_error(errno);
        int w = wait_for(fd_, POLLIN, deadline);
        if (w == 0) return Error{"read timed out"};
        if (w < 0) return errno_error(-w);
    }
}

Result<std::size_t> TcpStream::write_some(const char* buf, std::size_t len, std::chrono::milliseconds timeout) {
    if (fd_ < 0) return errno_error(EBADF);
    const auto deadline = Clock::now() + timeout;
    while (true) {
        ssize_t n = ::send(fd_, buf, len, MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno_error(errno);
        int w = wait_for(fd_, POLLOUT, deadline);
        if (w == 0) return Error{"write timed out"};
        if (w < 0) return errno_error(-w);
    }
}

Status TcpStream::write_all(const char* buf, std::size_t len, std::chrono::milliseconds timeout) {
    while (len > 0) {
        // The timeout applies to each piece, not to the whole buffer; after an error, part of the
        // data may already have been sent.
        auto n = write_some(buf, len, timeout);
        if (!n) return std::move(n).take_error();
        buf += *n;
        len -= *n;
    }
    return {};
}

}  // namespace zr::platform
