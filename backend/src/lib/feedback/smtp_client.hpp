#pragma once
// Mail submission over implicit TLS (TLS from the first byte), AUTH PLAIN or LOGIN, one
// message to one recipient per connection.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr::mail {

struct SmtpRequest {
    std::string host;  // DNS name (or IP address) the certificate must match
    std::uint16_t port = 465;
    std::string user;
    std::string password;
    std::string ehlo_name;
    std::string mail_from;
    std::string rcpt_to;
    std::string_view message;  // CR LF line ends; dot-stuffed on the way out
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};  // connect, and every read and write
    std::string ca_file;  // trusted roots; empty: the system's set
};

// Ok once the server has accepted the end of DATA; otherwise "{kind}: {detail}", e.g.
// "permanent error (535): 5.7.8 Authentication failed" or "network error: read timed out".
Status smtp_submit(const SmtpRequest& request);

// The name for EHLO: host when it is a usable host name, else the loopback literal.
std::string ehlo_name_from(std::string_view host);

}  // namespace zr::mail
