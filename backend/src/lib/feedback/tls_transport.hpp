#pragma once
// The TCP stream under a TLS session: every read and write waits at most the time-out, and
// the first system-level failure is kept, since the TLS layer reports it only as "syscall".
#include <chrono>
#include <string>

#include <openssl/bio.h>

#include "platform/tcp_socket.hpp"

namespace zr::mail {

struct TlsTransport {
    platform::TcpStream tcp;
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    std::string error;  // first read or write failure
    bool eof = false;   // the peer has closed its side
};

// A BIO reading and writing t, which must outlive it; hand it to SSL_set_bio.
BIO* new_transport_bio(TlsTransport& t);

}  // namespace zr::mail
