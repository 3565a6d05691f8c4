#pragma once
// Client side of HTTP Digest authentication (RFC 7616, RFC 2617): reading one challenge
// and answering it. Written here rather than left to libcurl because the player wants the
// endpoint path as the digest uri and only the first challenge of the header counts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/core/result.hpp"

namespace zr::digest {

enum class Algorithm { Md5, Md5Sess, Sha256, Sha256Sess, Sha512_256, Sha512_256Sess };

struct Challenge {
    std::string realm;
    std::string nonce;
    std::optional<std::string> opaque;
    // The algorithm as the server named it; the response repeats it only when it was named.
    std::optional<std::string> algorithm_name;
    Algorithm algorithm = Algorithm::Md5;
    std::vector<std::string> qop;  // offered options, lower-cased; empty: the RFC 2069 form
    std::uint32_t nonce_count = 0;  // raised by one for every response computed from it
};

// The first challenge of a WWW-Authenticate value; anything but a Digest challenge with a
// realm, a nonce and a known algorithm fails with the reason.
Result<Challenge> parse_challenge(std::string_view header);

struct Request {
    std::string_view username;
    std::string_view password;
    std::string_view method;  // "GET", "PUT"
    std::string_view uri;
};

// The Authorization value ("Digest username=..., ...") for one request. Raises the
// challenge's nonce count. Needs qop "auth" when the challenge offers any qop.
Result<std::string> authorization(Challenge& challenge, const Request& request);
// The same with a given client nonce (known-answer tests).
Result<std::string> authorization(Challenge& challenge, const Request& request, std::string_view cnonce);

// Lower-case hex digest of text with the algorithm's hash (the -sess forms use the same hash).
std::string hash_hex(Algorithm algorithm, std::string_view text);

}  // namespace zr::digest
