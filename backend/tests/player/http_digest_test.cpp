/*
 * Feeds Digest challenge texts to parse_challenge, passes the parsed value with credentials,
 * method and path to authorization, and checks the header that comes back, either whole or one
 * parameter at a time through param. The nonce count lives with the parsed challenge: a freshly
 * parsed one starts at 1, and further calls on it count up. Tests that compare a response pass a
 * fixed client nonce, since a generated one would change the hash. Hashes are checked separately,
 * so a wrong digest can be told from a wrongly composed one.
 */
#include <gtest/gtest.h>

#include "lib/player/http_digest.hpp"

namespace zr::digest {
namespace {

// Returns the value without its quotes, or `<absent>`, which keeps a missing parameter apart from
// an empty one. The separator in front of the name matters: a bare search for `nc=` could stop
// inside another name. A quoted value ends at the next quote, escaped or not, so values with
// escaped quotes must be compared as raw header text.
std::string param(const std::string& header, const std::string& name) {
    auto p = header.find(", " + name + "=");
    // The first parameter follows the scheme after a plain space, as in `Digest username=`, and
    // has no comma before it.
    if (p == std::string::npos) p = header.find(" " + name + "=");
    if (p == std::string::npos) return "<absent>";
    p = header.find('=', p) + 1;
    if (header[p] == '"') {
        auto e = header.find('"', p + 1);
        return header.substr(p + 1, e - p - 1);
    }
    // Unquoted values such as nc=00000001 run to the next comma or to the end of the header.
    auto e = header.find(',', p);
    return header.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Published examples of RFC 2617 (3.5) and RFC 7616 (3.9.1).
TEST(HttpDigest, KnownAnswers) {
    struct Case {
        const char* name;
        std::string challenge;
        const char* user;
        // The RFCs differ in letter case, `Circle Of Life` against `Circle of Life`. The password
        // is hashed as written, so making them alike breaks a response.
        const char* password;
        const char* method;
        const char* uri;
        const char* cnonce;
        const char* response;
    } cases[] = {
        {"rfc2617", R"(Digest realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")",
         "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b", "6629fae49393a05397450978507c4ef1"},
        {"rfc7616 md5", R"(Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=MD5, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")",
         "Mufasa", "Circle of Life", "GET", "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "8ca523f5e9506fed4657c9700eebdbec"},
        {"rfc7616 sha-256", R"(Digest realm="http-auth@example.org", qop="auth, auth-int", algorithm=SHA-256, nonce="7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")",
         "Mufasa", "Circle of Life", "GET", "/dir/index.html", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ", "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"},
    };
    for (const auto& c : cases) {
        auto ch = parse_challenge(c.challenge);
        ASSERT_TRUE(ch.ok()) << c.name << ": " << ch.error();
        auto h = authorization(*ch, {c.user, c.password, c.method, c.uri}, c.cnonce);
        ASSERT_TRUE(h.ok()) << c.name;
        EXPECT_EQ(param(*h, "response"), c.response) << c.name << "\n" << *h;
        // The count is part of the hashed text, so the published responses hold just for the first
        // use of a challenge.
        EXPECT_EQ(param(*h, "nc"), "00000001") << c.name;
        // Each challenge offers auth and auth-int, with and without a blank after the comma; auth
        // is the one picked.
        EXPECT_EQ(param(*h, "qop"), "auth") << c.name;
        EXPECT_EQ(param(*h, "uri"), c.uri) << c.name;
    }
}

// The hashes themselves, against the FIPS 180-4 and RFC 1321 examples for "abc".
TEST(HttpDigest, Hashes) {
    // A -sess variant changes how the key is composed, not the hash function, so Md5Sess gives the
    // plain MD5 of the text.
    EXPECT_EQ(hash_hex(Algorithm::Md5Sess, "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hash_hex(Algorithm::Sha256, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash_hex(Algorithm::Sha512_256Sess, "abc"), "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23");
}

TEST(HttpDigest, ChallengeParsing) {
    // Scheme and parameter names match in any letter case, values may be unquoted, and blanks
    // around the list's comma are dropped.
    auto md5 = parse_challenge(R"(digest  realm="r\"q", NONCE=abc, qop="auth-int , auth", opaque="o", stale=true)");
    ASSERT_TRUE(md5.ok()) << md5.error();
    EXPECT_EQ(md5->realm, "r\"q");
    EXPECT_EQ(md5->nonce, "abc");
    EXPECT_EQ(md5->opaque, "o");
    EXPECT_EQ(md5->algorithm, Algorithm::Md5);
    // MD5 is the default here; the empty name records that the challenge did not state an
    // algorithm.
    EXPECT_FALSE(md5->algorithm_name.has_value());
    EXPECT_EQ(md5->qop, (std::vector<std::string>{"auth-int", "auth"}));

    // Only the first challenge of a header counts.
    auto first = parse_challenge(R"(Digest realm="a", nonce="n1", algorithm=sha-256, Basic realm="b")");
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->realm, "a");
    EXPECT_EQ(first->algorithm, Algorithm::Sha256);

    // `Digestive` shows that the scheme is compared as a whole word, not as a prefix.
    struct Bad {
        std::string header;
        std::string reason;
    } bad[] = {
        {R"(Basic realm="player")", "expected a Digest challenge, found scheme `Basic`"},
        {R"(Basic realm="b", Digest realm="a", nonce="n")", "expected a Digest challenge, found scheme `Basic`"},
        {"", "expected a Digest challenge"},
        {"Digestive realm=\"a\"", "expected a Digest challenge, found scheme `Digestive`"},
        {R"(Digest realm="a")", "digest challenge has no nonce"},
        {R"(Digest nonce="n")", "digest challenge has no realm"},
        {R"(Digest nonce="n", realm="a)", "unterminated quoted string"},
        {R"(Digest realm="a", nonce="n", algorithm=SHA-1)", "unsupported digest algorithm `SHA-1`"},
    };
    for (const auto& b : bad) {
        auto r = parse_challenge(b.header);
        ASSERT_FALSE(r.ok()) << b.header;
        EXPECT_EQ(r.error(), b.reason) << b.header;
    }
}

TEST(HttpDigest, ResponseForms) {
    // Without qop: the RFC 2069 form, no nc and no cnonce.
    auto plain = parse_challenge(R"(Digest realm="r", nonce="n", opaque="o")");
    ASSERT_TRUE(plain.ok());
    // A client nonce is passed although this form must not send it; comparing the whole header
    // below proves that it is left out.
    auto h = authorization(*plain, {"u", "p", "PUT", "/files/sd"}, "cn");
    ASSERT_TRUE(h.ok());
    // H(H(u:r:p):n:H(PUT:/files/sd)) with MD5, computed by hand.
    std::string ha1 = hash_hex(Algorithm::Md5, "u:r:p");
    std::string ha2 = hash_hex(Algorithm::Md5, "PUT:/files/sd");
    EXPECT_EQ(*h, "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/files/sd\", response=\"" +
                      hash_hex(Algorithm::Md5, ha1 + ":n:" + ha2) + "\", opaque=\"o\"");

    // A -sess algorithm without qop still sends the client nonce its session key is made of.
    auto sess = parse_challenge(R"(Digest realm="r", nonce="n", algorithm=SHA-256-sess)");
    ASSERT_TRUE(sess.ok());
    h = authorization(*sess, {"u", "p", "GET", "/info"}, "cn");
    ASSERT_TRUE(h.ok());
    // The session key is H(H(u:r:p):n:cn), so the server cannot recompute the response unless it
    // receives cn.
    std::string sha1 = hash_hex(Algorithm::Sha256, hash_hex(Algorithm::Sha256, "u:r:p") + ":n:cn");
    EXPECT_EQ(param(*h, "response"), hash_hex(Algorithm::Sha256, sha1 + ":n:" + hash_hex(Algorithm::Sha256, "GET:/info")));
    EXPECT_EQ(param(*h, "cnonce"), "cn");
    EXPECT_EQ(param(*h, "nc"), "<absent>");
    EXPECT_EQ(param(*h, "algorithm"), "SHA-256-sess");

    // Quotes and backslashes in the user name stay inside the quoted string.
    auto q = parse_challenge(R"(Digest realm="r", nonce="n", qop="auth")");
    ASSERT_TRUE(q.ok());
    h = authorization(*q, {"a\"b\\c", "p", "GET", "/info"}, "cn");
    ASSERT_TRUE(h.ok());
    // 33 is the length of the expected text up to and including `realm=`.
    EXPECT_EQ(h->substr(0, 33), R"(Digest username="a\"b\\c", realm=)");

    // The nonce count rises with every response, in eight hex digits.
    for (int i = 2; i <= 17; ++i) h = authorization(*q, {"u", "p", "GET", "/info"});
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(param(*h, "nc"), "00000011");
    EXPECT_EQ(param(*h, "cnonce").size(), 32u);
}

TEST(HttpDigest, IntegrityOnlyIsRefused) {
    auto c = parse_challenge(R"(Digest realm="r", nonce="n", qop="auth-int")");
    ASSERT_TRUE(c.ok());
    // Parsing accepts the challenge and the refusal comes here, instead of a fall back to the form
    // without qop.
    auto h = authorization(*c, {"u", "p", "GET", "/info"});
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.error(), "the challenge offers no qop this client supports (auth-int needs the request body)");
}

}  // namespace
}  // namespace zr::digest
