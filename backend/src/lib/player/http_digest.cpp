/*
 * Reads a Digest challenge from a header value and computes the Authorization value that answers
 * it. parse_challenge moves a Reader over the text and fills a Challenge; authorization hashes
 * that together with the credentials, method and uri. The Challenge is living state: each answer
 * raises its nonce count, so further requests under the same nonce must pass the same object, not
 * a fresh copy.
 */
#include "lib/player/http_digest.hpp"

#include <algorithm>
#include <cstdio>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"

namespace zr::digest {
namespace {

bool is_tchar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // The equals sign, comma, quote and blanks are not in the set, so a token stops at them; the
    // parameter loop relies on this.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A cursor over one header value with the small grammar of auth-params.
class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return i_ >= s_.size(); }
    // The zero byte at the end lets callers compare the next character without a bounds check.
    char peek() const { return done() ? '\0' : s_[i_]; }
    void skip_ows() {
        while (!done() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    }
    void skip_ows_and_commas() {
        while (!done() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == ',')) ++i_;
    }
    // May return an empty view with the cursor unmoved, so a caller that needs progress must test
    // for it.
    std::string_view token() {
        std::size_t start = i_;
        while (!done() && is_tchar(s_[i_])) ++i_;
        return s_.substr(start, i_ - start);
    }
    std::size_t pos() const { return i_; }
    void seek(std::size_t p) { i_ = p; }
    void advance() { ++i_; }
    // The cursor must stand on the opening quote, which is skipped unchecked. A backslash is
    // dropped and the character after it kept, even a quote, so a\"b is read as a"b. A backslash
    // as the last character counts as unterminated.
    Result<std::string> quoted() {
        ++i_;  // opening quote
        std::string out;
        while (!done()) {
            char c = s_[i_++];
            if (c == '"') return out;
            if (c == '\\') {
                if (done()) break;
                c = s_[i_++];
            }
            out += c;
        }
        return fail("unterminated quoted string");
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

std::optional<Algorithm> algorithm_from(std::string_view name) {
    std::string n = ascii_lower(name);
    if (n == "md5") return Algorithm::Md5;
    if (n == "md5-sess") return Algorithm::Md5Sess;
    if (n == "sha-256") return Algorithm::Sha256;
    if (n == "sha-256-sess") return Algorithm::Sha256Sess;
    if (n == "sha-512-256") return Algorithm::Sha512_256;
    if (n == "sha-512-256-sess") return Algorithm::Sha512_256Sess;
    return std::nullopt;
}

bool is_sess(Algorithm a) {
    return a == Algorithm::Md5Sess || a == Algorithm::Sha256Sess || a == Algorithm::Sha512_256Sess;
}

// quoted-string form of a text: backslash before '"' and '\'.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string hash_hex(Algorithm algorithm, std::string_view text) {
    // MD5 stays selected for both of its forms; the two tests below replace it for the other
    // hashes.
    const EVP_MD* md = EVP_md5();
    if (algorithm == Algorithm::Sha256 || algorithm == Algorithm::Sha256Sess) md = EVP_sha256();
    if (algorithm == Algorithm::Sha512_256 || algorithm == Algorithm::Sha512_256Sess) md = EVP_sha512_256();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), out, &len, md, nullptr);
    // Only len bytes of the buffer are filled: 16 for MD5, giving 32 hex digits, and 32 for
    // SHA-256, giving 64.
    return hex_encode(std::string_view(reinterpret_cast<const char*>(out), len));
}

Result<Challenge> parse_challenge(std::string_view header) {
    Reader r(header);
    r.skip_ows();
    std::string_view scheme = r.token();
    if (scheme.empty()) return fail("expected a Digest challenge");
    if (ascii_lower(scheme) != "digest") return fail("expected a Digest challenge, found scheme `" + std::string(scheme) + "`");
    // The scheme must be followed by a blank or the end of the value, so "Digest=x" is refused.
    if (!r.done() && r.peek() != ' ' && r.peek() != '\t') return fail("expected a Digest challenge");

    Challenge c;
    // These flags tell a missing parameter from an empty one: realm="" is accepted.
    bool have_realm = false, have_nonce = false;
    for (;;) {
        r.skip_ows_and_commas();
        if (r.done()) break;
        std::size_t start = r.pos();
        std::string_view name = r.token();
        if (name.empty()) return fail("unexpected character in challenge at offset " + std::to_string(r.pos()));
        r.skip_ows();
        // In 'Digest realm="a", nonce="b", Basic realm="c"' the word Basic is followed by r, not
        // by an equals sign, so reading stops there and realm stays "a".
        if (r.peek() != '=') {
            // A token without "=" starts the next challenge of the header: only the first counts.
            r.seek(start);
            break;
        }
        r.advance();
        r.skip_ows();
        std::string value;
        if (r.peek() == '"') {
            auto q = r.quoted();
            if (!q) return std::move(q).take_error();
            value = std::move(*q);
        } else {
            value = std::string(r.token());
        }
        // Names match in any letter case. Parameters not listed below are read and dropped, and a
        // repeated one replaces the earlier value.
        std::string key = ascii_lower(name);
        if (key == "realm") {
            c.realm = value;
            have_realm = true;
        } else if (key == "nonce") {
            c.nonce = value;
            have_nonce = true;
        } else if (key == "opaque") {
            c.opaque = value;
        } else if (key == "algorithm") {
            auto a = algorithm_from(value);
            // An unknown algorithm ends parsing at once, since no answer could be computed for it.
            if (!a) return fail("unsupported digest algorithm `" + value + "`");
            c.algorithm = *a;
            c.algorithm_name = value;
        } else if (key == "qop") {
            c.qop.clear();
            std::size_t p = 0;
            // The bound includes the end so that the last piece is handled too. "auth, auth-int"
            // gives two options; an empty value yields one empty piece, which is dropped.
            while (p <= value.size()) {
                std::size_t comma = value.find(',', p);
                if (comma == std::string::npos) comma = value.size();
                std::string opt = value.substr(p, comma - p);
                opt.erase(0, opt.find_first_not_of(" \t"));
                // For a piece of blanks only, the line above has emptied it; npos + 1 then wraps
                // to 0 and the erase does nothing harmful.
                opt.erase(opt.find_last_not_of(" \t") + 1);
                if (!opt.empty()) c.qop.push_back(ascii_lower(opt));
                p = comma + 1;
            }
        }
    }
    if (!have_realm) return fail("digest challenge has no realm");
    if (!have_nonce) return fail("digest challenge has no nonce");
    return c;
}

Result<std::string> authorization(Challenge& c, const Request& req) {
    // 16 random bytes become a client nonce of 32 hex digits, new for each answer.
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) return fail("no random bytes for the client nonce");
    return authorization(c, req, hex_encode(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw)));
}

Result<std::string> authorization(Challenge& c, const Request& req, std::string_view cnonce) {
    // Without a qop offer the older form is used, which hashes neither the count nor the client
    // nonce.
    const bool use_qop = !c.qop.empty();
    if (use_qop && std::find(c.qop.begin(), c.qop.end(), "auth") == c.qop.end()) {
        return fail("the challenge offers no qop this client supports (auth-int needs the request body)");
    }
    // Raised after the qop test, so a refused challenge keeps its count. The first answer sends
    // 00000001 and the tenth 0000000a; eight digits hold the full 32-bit range and the ninth byte
    // is the terminator.
    ++c.nonce_count;
    char nc[9];
    std::snprintf(nc, sizeof nc, "%08x", c.nonce_count);

    const std::string colon = ":";
    // The hash takes username and realm as plain text; the backslashes added by quote belong only
    // to the header.
    std::string ha1 = hash_hex(c.algorithm, std::string(req.username) + colon + c.realm + colon + std::string(req.password));
    // The session forms bind the key to both nonces by hashing the first result again with them.
    if (is_sess(c.algorithm)) ha1 = hash_hex(c.algorithm, ha1 + colon + c.nonce + colon + std::string(cnonce));
    // The uri hashed here must be the one written into the header, because the server checks the
    // response against it.
    std::string ha2 = hash_hex(c.algorithm, std::string(req.method) + colon + std::string(req.uri));
    std::string response =
        use_qop ? hash_hex(c.algorithm, ha1 + colon + c.nonce + colon + nc + colon + std::string(cnonce) + ":auth:" + ha2)
                : hash_hex(c.algorithm, ha1 + colon + c.nonce + colon + ha2);

    std::string out = "Digest username=" + quote(req.username) + ", realm=" + quote(c.realm) + ", nonce=" + quote(c.nonce) +
                      ", uri=" + quote(req.uri);
    // Repeated in the server's own spelling, and left out when MD5 was merely the default.
    if (c.algorithm_name) out += ", algorithm=" + *c.algorithm_name;
    out += ", response=\"" + response + "\"";
    if (c.opaque) out += ", opaque=" + quote(*c.opaque);
    if (use_qop) {
        // The count and client nonce must be the ones hashed into the response, or the server
        // computes a different value.
        out += ", qop=auth, nc=" + std::string(nc) + ", cnonce=" + quote(cnonce);
    } else if (is_sess(c.algorithm)) {
        // The session key is built from the client nonce, so the server must see it.
        out += ", cnonce=" + quote(cnonce);
    }
    return out;
}

}  // namespace zr::digest
