#pragma once
// What the loopback HTTP fakes share: their listening socket and the reading of a request head.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::test {

struct LoopbackSocket {
    int fd = -1;
    int port = 0;
};

// A listening socket on 127.0.0.1 with a port chosen by the system; throws
// std::runtime_error naming who when there is none.
LoopbackSocket listen_on_loopback(std::string_view who);

struct RequestHead {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // names and values trimmed of blanks
};

// The request line and header lines of a head (with or without its closing CRLF).
RequestHead parse_request_head(std::string_view head);

}  // namespace zr::test
