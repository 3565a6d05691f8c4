#pragma once
// TCP connections with a time-out on every step, for clients that speak their own protocol
// (the mail submission). No step raises SIGPIPE.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr::platform {

// The whole text is one IPv4 address in dotted-decimal form or one IPv6 address.
bool is_ip_address(std::string_view text);

class TcpStream {
public:
    TcpStream() = default;
    explicit TcpStream(int fd) : fd_(fd) {}
    TcpStream(TcpStream&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    TcpStream& operator=(TcpStream&& o) noexcept;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;
    ~TcpStream() { close(); }

    // Resolves host and tries each of its addresses in turn, each attempt bounded by
    // timeout. Fails with "could not resolve to any address", the resolver's text, or the
    // last attempt's error ("connection timed out" or the system's text).
    static Result<TcpStream> connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

    // Waits at most timeout for data; 0 means the peer has closed its side.
    Result<std::size_t> read_some(char* buf, std::size_t len, std::chrono::milliseconds timeout);
    // Writes at least one byte, waiting at most timeout for room.
    Result<std::size_t> write_some(const char* buf, std::size_t len, std::chrono::milliseconds timeout);
    Status write_all(const char* buf, std::size_t len, std::chrono::milliseconds timeout);

    // Ends both directions, then releases the socket.
    void close();

private:
    int fd_ = -1;
};

}  // namespace zr::platform
