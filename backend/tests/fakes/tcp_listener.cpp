#include "fakes/tcp_listener.hpp"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/files.hpp"

namespace zr::test {

namespace {

Error errno_error(int err) { return Error{platform::os_error_text(err)}; }

}  // namespace

TcpListener& TcpListener::operator=(TcpListener&& o) noexcept {
    if (this != &o) {
        // Closes its own socket first; the source then gets -1 so that its destructor leaves the
        // moved one open.
        close();
        fd_ = o.fd_;
        port_ = o.port_;
        o.fd_ = -1;
    }
    return *this;
}

void TcpListener::close() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

Result<TcpListener> TcpListener::bind_loopback() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno_error(errno);
    TcpListener l;
    l.fd_ = fd;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        // errno is read before l is destroyed, so closing the socket on the way out can't change
        // the reported error.
        return errno_error(errno);
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return errno_error(errno);
    l.port_ = ntohs(addr.sin_port);
    return l;
}

Result<platform::TcpStream> TcpListener::accept(std::chrono::milliseconds timeout) {
    if (fd_ < 0) return errno_error(EBADF);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tried before the clock is looked at, so a connection already waiting is taken even with
        // a zero timeout.
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) return platform::TcpStream(fd);
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return errno_error(errno);
        // Recomputed each round, so interruptions don't stretch the wait; less than a whole
        // millisecond rounds down to zero and times out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Error{"accept timed out"};
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return errno_error(errno);
    }
}

}  // namespace zr::test
