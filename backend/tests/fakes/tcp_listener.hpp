#pragma once
// A listening socket on 127.0.0.1 with a port chosen by the system, handing out the
// program's own TCP streams (the mail fake).
#include <chrono>
#include <cstdint>

#include "lib/core/result.hpp"
#include "platform/tcp_socket.hpp"

namespace zr::test {

class TcpListener {
public:
    TcpListener() = default;
    TcpListener(TcpListener&& o) noexcept : fd_(o.fd_), port_(o.port_) { o.fd_ = -1; }
    TcpListener& operator=(TcpListener&& o) noexcept;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener() { close(); }

    static Result<TcpListener> bind_loopback();
    std::uint16_t port() const { return port_; }
    // Waits at most timeout for the next connection.
    Result<platform::TcpStream> accept(std::chrono::milliseconds timeout);
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace zr::test
