// A player's WWW-Authenticate value, then the Authorization value answering it.
// Fields (split at 0xFF): challenge, user name, password, URI.
#include "fuzz_target.hpp"
#include "lib/player/http_digest.hpp"

namespace {
bool has_line_break(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }
}  // namespace

ZR_FUZZ_TARGET(digest) {
    using namespace zr;
    const auto f = fuzz::fields(fuzz::as_text(data, size), 4);
    auto challenge = digest::parse_challenge(f[0]);
    if (!challenge) {
        if (challenge.error().empty()) fuzz::violated("a refusal says why");
        return 0;
    }
    digest::Challenge c = *challenge;
    auto answer = digest::authorization(c, {f[1], f[2], "PUT", f[3]}, "0a4f113b");
    if (!answer) return 0;
    if (c.nonce_count != 1) fuzz::violated("one answer counts the nonce once");
    if (!has_line_break(f[0]) && !has_line_break(f[1]) && !has_line_break(f[3]) && has_line_break(*answer)) {
        fuzz::violated("no line break enters the header", *answer);
    }
    // The answer has the same auth-param grammar: its quoted values must read back whole.
    auto back = digest::parse_challenge(*answer);
    if (!back) fuzz::violated("the answer reads as auth-params", back.error() + " in " + *answer);
    if (back->realm != challenge->realm || back->nonce != challenge->nonce || back->opaque != challenge->opaque) {
        fuzz::violated("realm, nonce and opaque are quoted faithfully", *answer);
    }
    return 0;
}
