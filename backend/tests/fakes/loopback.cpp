#include "fakes/loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zr::test {

namespace {

// The result points into the caller's text, and a CR is dropped only at the back.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

LoopbackSocket listen_on_loopback(std::string_view who) {
    LoopbackSocket s;
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.fd < 0) throw std::runtime_error(std::string(who) + ": no socket");
    int one = 1;
    ::setsockopt(s.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // getsockname has to come last: it overwrites addr with the port the system picked for the
    // requested port 0.
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s.fd, 64) != 0 ||
        ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(s.fd);
        throw std::runtime_error(std::string(who) + ": cannot listen on 127.0.0.1");
    }
    s.port = ntohs(addr.sin_port);
    return s;
}

RequestHead parse_request_head(std::string_view head) {
    RequestHead r;
    std::size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    std::size_t a = line.find(' ');
    std::size_t b = line.rfind(' ');
    r.method = std::string(line.substr(0, a));
    // With a single space, as in "GET /x", a equals b and the rest of the line is the target; "GET
    // /a b HTTP/1.1" gives "/a b".
    if (a != std::string_view::npos) r.target = std::string(line.substr(a + 1, b > a ? b - a - 1 : std::string_view::npos));
    std::size_t pos = eol == std::string_view::npos ? head.size() : eol + 2;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos) end = head.size();
        std::string_view h = head.substr(pos, end - pos);
        std::size_t colon = h.find(':');
        // A line without a colon, such as the closing blank one, is skipped; repeated names stay
        // separate and in order.
        if (colon != std::string_view::npos) {
            r.headers.emplace_back(std::string(trim(h.substr(0, colon))), std::string(trim(h.substr(colon + 1))));
        }
        pos = end + 2;
    }
    return r;
}

}  // namespace zr::test
