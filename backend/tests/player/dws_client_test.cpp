/*
 * Drives DwsClient over loopback connections against fake servers and checks both what a call
 * returns and what the server recorded. A typical test fills a FakePlayer::Config, starts the
 * fake, points a client at its address, calls get_info, upload_file or reboot and then reads
 * requests(). With authentication on, a client's first call appears as two requests, the
 * unauthenticated try and the digest answer, so expected counts and indexes include that extra
 * one. Proxy variables are cleared around each test, since they would divert the traffic.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>

#include "fakes/fake_http.hpp"
#include "fakes/fake_player.hpp"
#include "lib/player/dws_client.hpp"
#include "support/env_var.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::FakePlayer;
using test::FakePlayerReply;
using test::FakePlayerRequest;

// Upper and lower case are separate variables on Linux, so both spellings are listed. A proxy
// variable the client reads but this list lacks would let the developer's own settings into the
// tests.
const char* const kProxyVariables[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                       "ALL_PROXY",  "all_proxy",  "NO_PROXY",    "no_proxy"};

// Every test starts without proxy variables and gets the environment back as it was.
class DwsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The deque builds each EnvVar in place and does not move it when growing, so one object
        // stays responsible for one variable.
        for (const char* name : kProxyVariables) cleared_.emplace_back(name, std::nullopt);
    }
    // Destroying the entries restores the variables, which also undoes setenv calls a test made on
    // the same names and left in place.
    void TearDown() override { cleared_.clear(); }
    std::deque<test::EnvVar> cleared_;
};

// The default user name and password are the ones the fake accepts. The address may include a
// port, as fake.address() does.
Player player_at(const std::string& address, std::string password = "s3cret", bool https = false) {
    Player p;
    p.id = "player-1";
    p.name = "Lobby";
    p.ip = address;
    p.https = https;
    p.dws_username = "admin";
    p.dws_password = std::move(password);
    return p;
}

DwsOptions quick(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    DwsOptions o;
    o.timeout = timeout;
    return o;
}

// Builds the plain http form that error texts quote; tests against a TLS fake cannot use it.
std::string url(const FakePlayer& f, const std::string& path) { return "http://" + f.address() + "/api/v1" + path; }

TEST_F(DwsClientTest, BaseUrlKeepsTheAddressAsStored) {
    struct Case {
        std::string ip;
        bool https;
        std::string base;
    } cases[] = {
        {"192.168.1.20", false, "http://192.168.1.20/api/v1"},
        {"192.168.1.20:8080", true, "https://192.168.1.20:8080/api/v1"},
        {" player.local ", false, "http:// player.local /api/v1"},
    };
    // The free function and the client are checked against the same row, so the two cannot drift
    // apart. The padded address shows that nothing is trimmed.
    for (const auto& c : cases) {
        Player p = player_at(c.ip, "", c.https);
        EXPECT_EQ(dws_base_url(p), c.base);
        EXPECT_EQ(DwsClient(p).base_url(), c.base);
    }
}

// Each row is one challenge the client must answer on the second request, covering session
// variants, a lower-case algorithm name and qop lists in which auth comes first or last.
TEST_F(DwsClientTest, EachAlgorithmAndQopForm) {
    struct Case {
        std::string algorithm;
        std::string qop;
    } cases[] = {{"MD5", "auth"},         {"MD5-sess", "auth"}, {"SHA-256", "auth"},     {"SHA-256-sess", "auth"},
                 {"SHA-512-256", "auth"}, {"MD5", ""},          {"SHA-256", ""},         {"SHA-512-256-sess", ""},
                 {"", "auth"},            {"", ""},             {"sha-256", "auth,auth-int"}, {"MD5", "auth-int,auth"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm + " / " + c.qop);
        FakePlayer::Config cfg;
        cfg.algorithm = c.algorithm;
        cfg.qop = c.qop;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto info = client.get_info();
        ASSERT_TRUE(info.ok()) << info.error();
        EXPECT_EQ((*info)["data"]["result"]["model"], "XT1144");
        auto reqs = fake.requests();
        ASSERT_EQ(reqs.size(), 2u);
        EXPECT_FALSE(reqs[0].has_header("Authorization"));
        EXPECT_TRUE(reqs[1].authorized);
        // The digest covers the path below the base URL: "/info" here, although the request line
        // says "/api/v1/info". Signing the full path would change every response hash.
        EXPECT_EQ(reqs[1].digest["uri"], "/info");
        EXPECT_EQ(reqs[1].digest["opaque"], cfg.opaque);
        // The nonce count belongs to the qop form of digest, so an answer to a challenge without
        // qop must leave it out.
        EXPECT_EQ(reqs[1].digest.count("nc"), c.qop.empty() ? 0u : 1u);
    }
}

// Three calls make four requests: the first is challenged, and the stored challenge then serves
// the upload and the reboot without another 401.
TEST_F(DwsClientTest, LaterRequestsAuthenticateAtOnceWithRisingNonceCount) {
    FakePlayer fake;
    DwsClient client(player_at(fake.address()), quick());
    ASSERT_TRUE(client.get_info().ok());
    ASSERT_TRUE(client.upload_file("autorun.brs", "Sub Main()\nEnd Sub\n").ok());
    ASSERT_TRUE(client.reboot().ok());
    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 4u);
    // The first slot is empty because the unauthenticated try carries no digest to compare.
    const char* uris[] = {"", "/info", "/files/sd", "/control/reboot"};
    const char* paths[] = {"/api/v1/info", "/api/v1/info", "/api/v1/files/sd", "/api/v1/control/reboot"};
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(reqs[i].target, paths[i]);
        if (i < 2) {
            EXPECT_FALSE(reqs[i].has_header("Content-Type"));
        }
        if (i == 0) continue;
        EXPECT_TRUE(reqs[i].authorized) << i;
        EXPECT_EQ(reqs[i].digest["uri"], uris[i]);
        // The index doubles as the nonce count: request 0 has none, and request 3, the reboot,
        // must carry "00000003". This eight-digit padding holds for indexes below 10.
        EXPECT_EQ(reqs[i].digest["nc"], "0000000" + std::to_string(i));
        EXPECT_EQ(reqs[i].digest["username"], "admin");
    }
}

TEST_F(DwsClientTest, PlayerWithoutPasswordSendsNoAuthorization) {
    FakePlayer::Config cfg;
    cfg.require_auth = false;
    FakePlayer fake(cfg);
    DwsClient client(player_at(fake.address(), ""), quick());
    ASSERT_TRUE(client.get_info().ok());
    ASSERT_TRUE(client.reboot().ok());
    auto reqs = fake.requests();
    // Two calls, two requests: without a 401 there is no probing and no repeat.
    ASSERT_EQ(reqs.size(), 2u);
    for (const auto& r : reqs) EXPECT_FALSE(r.has_header("Authorization"));
}

TEST_F(DwsClientTest, WrongPasswordStopsAfterTwoRequests) {
    // The first pass sends a wrong password; the second sends the right one to a fake that refuses
    // everything. Both must end at the second 401, or a client that answers each new challenge
    // would loop.
    for (bool always : {false, true}) {
        FakePlayer::Config cfg;
        cfg.always_401 = always;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address(), always ? "s3cret" : "wrong-pass"), quick());
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), "authentication failed (invalid DWS username or password)");
        EXPECT_EQ(fake.requests().size(), 2u);
    }
}

TEST_F(DwsClientTest, RotatedNonceIsAnsweredWithTheFreshChallenge) {
    FakePlayer::Config cfg;
    // Two uses per nonce cover the info answer and the upload, so the nonce runs out between calls
    // and the reboot meets a challenge the client did not expect.
    cfg.nonce_uses = 2;
    FakePlayer fake(cfg);
    DwsClient client(player_at(fake.address()), quick());
    ASSERT_TRUE(client.get_info().ok());
    ASSERT_TRUE(client.upload_file("bg.png", "png").ok());
    ASSERT_TRUE(client.reboot().ok());
    auto reqs = fake.requests();
    // info (401), info, upload (nonce used up), reboot with the old nonce (401), reboot.
    ASSERT_EQ(reqs.size(), 5u);
    EXPECT_FALSE(reqs[3].authorized);
    EXPECT_TRUE(reqs[4].authorized);
    EXPECT_NE(reqs[4].digest["nonce"], reqs[3].digest["nonce"]);
    // The count belongs to the nonce, so it starts again at 1 with the fresh one instead of going
    // on to 4.
    EXPECT_EQ(reqs[4].digest["nc"], "00000001");
    EXPECT_EQ(reqs[4].digest["uri"], "/control/reboot");
}

TEST_F(DwsClientTest, UnusableChallenges) {
    const std::string digest = R"(Digest realm="BrightSign", nonce="n", qop="auth")";
    // A header value with a byte outside printable ASCII, such as \xC3 or \x01, is treated as if
    // the header were missing, which gives the same message as an empty challenge. This holds even
    // when a usable header follows.
    struct Case {
        std::string challenge;
        std::string message;
        std::vector<std::string> more = {};
    } cases[] = {
        {R"(Basic realm="player")", "parse WWW-Authenticate header: expected a Digest challenge, found scheme `Basic`"},
        // Only the first header counts, even when a usable Digest challenge follows.
        {R"(Basic realm="player")", "parse WWW-Authenticate header: expected a Digest challenge, found scheme `Basic`", {digest}},
        {"Digest realm=\"caf\xC3\xA9\", nonce=\"n\"", "server returned 401 without a WWW-Authenticate challenge", {digest}},
        {"", "server returned 401 without a WWW-Authenticate challenge"},
        {"Digest realm=\"caf\xC3\xA9\", nonce=\"n\"", "server returned 401 without a WWW-Authenticate challenge"},
        {"Digest realm=\"r\x01\", nonce=\"n\"", "server returned 401 without a WWW-Authenticate challenge"},
        {R"(Digest realm="r")", "parse WWW-Authenticate header: digest challenge has no nonce"},
        {R"(Digest realm="r", nonce="n", qop="auth-int")",
         "compute digest response: the challenge offers no qop this client supports (auth-int needs the request body)"},
    };
    for (const auto& c : cases) {
        FakePlayer::Config cfg;
        cfg.challenge = c.challenge;
        cfg.more_challenges = c.more;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), c.message);
        // A challenge that cannot be answered ends the call at once; it is neither retried nor
        // counted as a transport failure.
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

TEST_F(DwsClientTest, ErrorStatusMessages) {
    std::string long_text;
    for (int i = 0; i < 500; ++i) long_text += static_cast<char>('a' + i % 26);
    // 400 characters make 800 bytes. The limit of 300 characters keeps 600 bytes, whereas a limit
    // in bytes would keep 150 characters.
    std::string umlauts;
    for (int i = 0; i < 400; ++i) umlauts += "\xC3\xBC";  // ü, two bytes each
    // Body whitespace is kept as received. The 302 has no Location header, so there is nothing to
    // follow and it is reported like the other failing statuses.
    struct Case {
        int status;
        std::string body;
        std::string message;
    } cases[] = {
        {404, long_text, "HTTP 404: " + long_text.substr(0, 300)},
        {500, "", "HTTP 500: "},
        {503, "  busy \n", "HTTP 503:   busy \n"},
        {404, umlauts, "HTTP 404: " + umlauts.substr(0, 600)},
        {400, "bad \xFF byte", "HTTP 400: bad \xEF\xBF\xBD byte"},
        {302, "moved", "HTTP 302: moved"},
    };
    for (const auto& c : cases) {
        FakePlayer::Config cfg;
        cfg.replies["/info"] = FakePlayerReply{c.status, {}, c.body};
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error(), c.message);
    }
}

TEST_F(DwsClientTest, LossyDecodingOfStatusBodies) {
    // U+FFFD, the Unicode replacement character, as its three UTF-8 bytes.
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string body;
        std::string shown;
    } cases[] = {
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},    // euro sign, whole
        {"\xE2\x82", r},                     // cut short at the end: one replacement
        {"\xE2\x82x", r + "x"},              // cut short inside: one replacement, then the byte
        {"\xC0\xAF", r + r},                 // overlong: each byte
        {"\xED\xA0\x80", r + r + r},         // surrogate: each byte
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\x80z", r + "z"},
    };
    // The formatter is called directly, so these rows need no server. The number of replacements
    // matters: a truncated but valid start collapses into one, while bytes that can never begin or
    // continue a sequence get one each.
    for (const auto& c : cases) EXPECT_EQ(dws_status_message(418, c.body), "HTTP 418: " + c.shown);
    // The cut counts characters: 299 ASCII letters, then a four-byte character, then more.
    std::string body = std::string(299, 'x') + "\xF0\x9F\x98\x80" + "tail";
    // 299 letters and one four-byte character make 300 characters in 303 bytes, so the character
    // stays whole and "tail" is dropped.
    EXPECT_EQ(dws_status_message(404, body), "HTTP 404: " + std::string(299, 'x') + "\xF0\x9F\x98\x80");
    // Replacements count towards the limit after decoding: the first \xFF becomes character 300
    // and the second falls off.
    EXPECT_EQ(dws_status_message(404, std::string(299, 'x') + "\xFF\xFF"), "HTTP 404: " + std::string(299, 'x') + r);
}

TEST_F(DwsClientTest, TransportFailuresAreResentOnce) {
    // A port that is held but not listened on, so nothing else can take it meanwhile.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, so bind lets the kernel pick a free port and getsockname writes the chosen
    // one back into this struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string dead = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    {
        DwsClient client(player_at(dead), quick());
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        // rfind with position 0 is a starts-with test. The tail is the library's wording of the
        // failure, which may vary, so just the prefix is pinned.
        EXPECT_EQ(info.error().rfind("GET http://" + dead + "/api/v1/info: ", 0), 0u) << info.error();
    }
    ::close(s);
    {
        FakePlayer::Config cfg;
        cfg.close_without_reply = true;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto reboot = client.reboot();
        ASSERT_FALSE(reboot.ok());
        EXPECT_EQ(reboot.error(), "PUT " + url(fake, "/control/reboot") + ": Empty reply from server");
        // The connection closes before any 401 could arrive, so these two are the first try and
        // its resend, not a challenge and its answer.
        EXPECT_EQ(fake.requests().size(), 2u);
    }
    {
        FakePlayer::Config cfg;
        // The delay is far above the 200 ms time-out used below, so neither try can get its reply
        // in time.
        cfg.delay = std::chrono::milliseconds(1500);
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick(std::chrono::milliseconds(200)));
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error().rfind("GET " + url(fake, "/info") + ": Operation timed out after ", 0), 0u) << info.error();
        // A time-out counts as a transport failure too and gets the same single resend.
        EXPECT_EQ(fake.requests().size(), 2u);
    }
}

TEST_F(DwsClientTest, HttpsWithSelfSignedCertificate) {
    FakePlayer::Config cfg;
    cfg.tls = true;
    FakePlayer fake(cfg);
    // Success here means the client accepts a certificate that no authority has signed.
    DwsClient client(player_at(fake.address(), "s3cret", true), quick());
    auto info = client.get_info();
    ASSERT_TRUE(info.ok()) << info.error();
    // 100000 bytes need several TLS records, which hold at most 16384 bytes each, so the upload
    // goes past a single write.
    ASSERT_TRUE(client.upload_file("bg.png", std::string(100000, 'p')).ok());
    // The challenged info, the answered info and the upload; the digest state carries over under
    // TLS as well.
    EXPECT_EQ(fake.requests().size(), 3u);
}

TEST_F(DwsClientTest, ReplyBodyLimit) {
    // Tests both sides of the edge: a body of exactly the limit, 10 * 1024 * 1024 bytes, is
    // accepted, and one byte more is refused.
    for (std::size_t size : {kDwsBodyLimit, kDwsBodyLimit + 1}) {
        FakePlayer::Config cfg;
        cfg.replies["/files/sd"] = FakePlayerReply{200, {}, std::string(size, 'z')};
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto up = client.upload_file("bg.png", "x");
        if (size == kDwsBodyLimit) {
            EXPECT_TRUE(up.ok()) << up.error();
        } else {
            ASSERT_FALSE(up.ok());
            EXPECT_EQ(up.error(), "read response body from " + url(fake, "/files/sd") + ": body exceeds the limit of 10485760 bytes");
            EXPECT_EQ(fake.requests().size(), 2u);  // no resend for a reply that came
        }
    }
}

TEST_F(DwsClientTest, BrokenBodyIsAReadFailure) {
    FakePlayer::Config cfg;
    // The header promises 100 bytes but the body has 8, so the client goes on waiting for the
    // other 92.
    cfg.replies["/info"] = FakePlayerReply{200, {{"Content-Length", "100"}}, "{\"data\":"};
    FakePlayer fake(cfg);
    // The fake keeps the connection open after the short body; the time-out ends the read.
    DwsClient client(player_at(fake.address()), quick(std::chrono::milliseconds(500)));
    auto info = client.get_info();
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().rfind("read response body from " + url(fake, "/info") + ": ", 0), 0u) << info.error();
    // These are the challenge and its answer. Once a reply has begun, a failure while reading it
    // is not resent, because the player has already acted on the request.
    EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(DwsClientTest, InfoReplyOfAnyJsonKind) {
    struct Case {
        std::string body;
        bool ok;
    } cases[] = {{R"({"z":1,"a":{"y":2,"b":3}})", true}, {"[1,2]", true}, {"\"text\"", true}, {"<html>", false}, {"", false}};
    for (const auto& c : cases) {
        FakePlayer::Config cfg;
        cfg.info_body = c.body;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        auto info = client.get_info();
        if (c.ok) {
            ASSERT_TRUE(info.ok()) << info.error();
            // "z" stands before "a" in the first body, so a JSON type that sorts its keys would
            // fail this comparison.
            EXPECT_EQ(info->dump(), c.body);  // members in the player's order
        } else {
            ASSERT_FALSE(info.ok());
            EXPECT_EQ(info.error().rfind("parse /info response: ", 0), 0u) << info.error();
            // The JSON library starts its messages with this tag; the client must strip it before
            // the text reaches a user.
            EXPECT_EQ(info.error().find("[json.exception"), std::string::npos);
        }
    }
}

TEST_F(DwsClientTest, UploadBodyAndHeaders) {
    FakePlayer fake;
    DwsOptions o = quick();
    std::int64_t now = 1765843200123456789;
    // The clock supplies the multipart boundary, so fixing it makes the header predictable. The
    // lambda refers to now, which is how the later change to -5 reaches the client.
    o.now_ns = [&] { return now; };
    DwsClient client(player_at(fake.address()), o);
    std::string big(3 * 1024 * 1024, '\0');
    // Multiplying by 7 runs through all 256 byte values, including NUL, CR and LF, so treating the
    // body as text would damage it.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(client.upload_file("bg.png", big).ok());
    now = -5;  // a clock before 1970 gives 0
    ASSERT_TRUE(client.upload_file("we\"ird name.png", "ab").ok());
    ASSERT_TRUE(client.reboot().ok());

    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 4u);
    const FakePlayerRequest& up = reqs[1];
    EXPECT_EQ(up.method, "PUT");
    EXPECT_EQ(up.header("Content-Type"), "multipart/form-data; boundary=----DwsUploadBoundary1765843200123456789");
    // libcurl adds "Expect: 100-continue" to large uploads by itself, so the client has to
    // suppress it.
    EXPECT_FALSE(up.has_header("Expect"));
    EXPECT_EQ(up.header("Content-Length"), std::to_string(up.body.size()));
    auto part = test::parse_upload(up);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->file_name, "bg.png");
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(part->bytes == big);

    // A delimiter is two hyphens followed by the boundary, which itself starts with four, hence
    // six here; the closing one adds two more at the end. The quote in the file name goes out
    // unescaped.
    EXPECT_EQ(reqs[2].body,
              "------DwsUploadBoundary0\r\n"
              "Content-Disposition: form-data; name=\"file\"; filename=\"we\"ird name.png\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
              "ab\r\n------DwsUploadBoundary0--\r\n");

    const FakePlayerRequest& reboot = reqs[3];
    EXPECT_EQ(reboot.method, "PUT");
    EXPECT_EQ(reboot.target, "/api/v1/control/reboot");
    EXPECT_FALSE(reboot.has_header("Content-Type"));
    EXPECT_FALSE(reboot.has_header("Expect"));
    // A PUT without a body still states its length, so the player does not wait for one.
    EXPECT_EQ(reboot.header("Content-Length"), "0");
    EXPECT_TRUE(reboot.body.empty());
    // The unanswered first try was the same request.
    EXPECT_TRUE(reqs[0].body == up.body);
    EXPECT_EQ(reqs[0].header("Content-Type"), up.header("Content-Type"));
}

// A file is read as the body goes out: the bytes and the length as on disk, the same body
// again after the challenge.
TEST_F(DwsClientTest, FileUploadStreamsTheFileWithItsLength) {
    FakePlayer fake;
    test::TempDir dir;
    // The extra 17 bytes keep the size off any round block size, so the last read is a partial
    // one.
    std::string bytes(5 * 1024 * 1024 + 17, '\0');
    // The shifted term changes the pattern every 512 bytes and the whole repeats after 128 KiB, so
    // a small block that is swapped or sent twice shows up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    test::write_file(dir / "photo.jpg", bytes);
    auto file = platform::ReadFile::open(dir / "photo.jpg");
    ASSERT_TRUE(file.ok()) << file.error();
    DwsClient client(player_at(fake.address()), quick());
    // The source points at the open file instead of holding bytes, so the file object must outlive
    // the call. The text becomes the start of the error if reading fails.
    ASSERT_TRUE(client.upload_file("bg.jpg", UploadSource{{}, &*file, "read background image 'photo.jpg'"}).ok());

    auto reqs = fake.requests();
    ASSERT_EQ(reqs.size(), 2u);  // challenged, then answered
    // Both tries must hold the complete file, so the second one has to read again from the
    // beginning, not from where the first stopped.
    for (const FakePlayerRequest& r : reqs) {
        EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
        auto part = test::parse_upload(r);
        ASSERT_TRUE(part.has_value());
        EXPECT_EQ(part->file_name, "bg.jpg");
        EXPECT_TRUE(part->bytes == bytes);
    }
    EXPECT_TRUE(reqs[1].authorized);
}

TEST_F(DwsClientTest, FileChangedAfterOpeningIsNotSent) {
    FakePlayer::Config cfg;
    // Without a challenge, the very first request would already be accepted, so an empty record
    // proves that the change was noticed during the first send.
    cfg.require_auth = false;
    FakePlayer fake(cfg);
    test::TempDir dir;
    const std::string bytes(2 * 1024 * 1024, 'b');
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
    };
    const Case cases[] = {
        {"cut short", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 1000); }},
        {"grown", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"rewritten in place",
         [](const std::filesystem::path& p) {
             // Content and length stay the same and just the modification time moves back an hour,
             // so comparing sizes would miss this case.
             std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::hours(1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fake, so requests recorded for an earlier case must not count here.
        fake.clear_requests();
        const auto path = dir / "bg.png";
        test::write_file(path, bytes);
        auto file = platform::ReadFile::open(path);
        ASSERT_TRUE(file.ok());
        // The change comes after opening and before sending, the interval in which the recorded
        // length can go stale.
        c.change(path);
        DwsClient client(player_at(fake.address()), quick());
        Status r = client.upload_file("bg.png", UploadSource{{}, &*file, "read background image '" + path.string() + "'"});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "read background image '" + path.string() + "': the file changed while it was being sent");
        // Neither a whole request nor a resend reached the player.
        EXPECT_TRUE(fake.requests().empty());
    }
}

TEST_F(DwsClientTest, ControlCharactersAreRefusedBeforeSending) {
    FakePlayer fake;
    // An empty file_name selects reboot, which tests the credentials; otherwise upload_file is
    // called, which tests the name.
    struct Case {
        std::string username, password, file_name;
        std::string reason;
    } cases[] = {
        {"admin\r\nX-Injected: 1", "s3cret", "", "the DWS username contains a control character"},
        {"admin", "pa\nss", "", "the DWS password contains a control character"},
        {"admin", "s3cret", "bg.png\r\nContent-Type: text/html", "the file name contains a control character"},
    };
    for (const auto& c : cases) {
        Player p = player_at(fake.address(), c.password);
        p.dws_username = c.username;
        DwsClient client(p, quick());
        // The conversion gives both branches of the conditional the same type.
        Status r = c.file_name.empty() ? Status(client.reboot()) : client.upload_file(c.file_name, "x");
        ASSERT_FALSE(r.ok());
        std::string path = c.file_name.empty() ? "/control/reboot" : "/files/sd";
        EXPECT_EQ(r.error(), "build request for " + url(fake, path) + ": " + c.reason);
        // The message says which field is bad but must not repeat the password, since errors may
        // be logged or displayed.
        EXPECT_EQ(r.error().find(c.password), std::string::npos);
    }
    // Checked once for all rows. Not even the unauthenticated first try went out, so the check
    // comes before the digest exchange.
    EXPECT_TRUE(fake.requests().empty());
}

// The spaces make the host invalid, so the failure is reported as a build error, without the "GET"
// prefix of transport failures. No server is involved.
TEST_F(DwsClientTest, UnacceptableUrlIsABuildFailure) {
    DwsClient client(player_at("bad host name"), quick());
    auto info = client.get_info();
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().rfind("build request for http://bad host name/api/v1/info: ", 0), 0u) << info.error();
}

TEST_F(DwsClientTest, RedirectsKeepAuthorizationOnlyOnTheSameHost) {
    FakePlayer::Config other_cfg;
    other_cfg.require_auth = false;
    FakePlayer other(other_cfg);
    FakePlayer::Config cfg;
    // Without qop there is no nonce count, so repeating the same header on the redirected request
    // is still valid; with qop it would be a reused count.
    cfg.qop = "";  // the redirected request repeats the same response
    cfg.replies["/info"] = FakePlayerReply{307, {{"Location", "/api/v1/moved"}}, ""};
    cfg.replies["/moved"] = FakePlayerReply{307, {{"Location", "http://localhost:" + std::to_string(other.port()) + "/api/v1/info"}}, ""};
    FakePlayer fake(cfg);
    DwsClient client(player_at(fake.address()), quick());
    auto info = client.get_info();
    ASSERT_TRUE(info.ok()) << info.error();
    auto reqs = fake.requests();
    // The 401, the answered /info that redirects, and /moved, which redirects to the other fake.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2].target, "/api/v1/moved");
    EXPECT_TRUE(reqs[2].authorized);
    auto far = other.requests();
    ASSERT_EQ(far.size(), 1u);
    EXPECT_FALSE(far[0].has_header("Authorization"));
}

TEST_F(DwsClientTest, ProxyFromTheEnvironment) {
    // The fake answers as the proxy: it sees the absolute URL of a host that is never resolved.
    for (const char* variable : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}) {
        SCOPED_TRACE(variable);
        FakePlayer::Config cfg;
        cfg.require_auth = false;
        FakePlayer proxy(cfg);
        ::setenv(variable, ("http://" + proxy.address()).c_str(), 1);
        DwsClient client(player_at("player.invalid"), quick());
        auto info = client.get_info();
        ::unsetenv(variable);
        ASSERT_TRUE(info.ok()) << info.error();
        auto reqs = proxy.requests();
        ASSERT_EQ(reqs.size(), 1u);
        // A proxy gets the absolute URL in the request line, where a direct request has just the
        // path.
        EXPECT_EQ(reqs[0].target, "http://player.invalid/api/v1/info");
    }
    // NO_PROXY sends the player's address past the proxy.
    FakePlayer::Config cfg;
    cfg.require_auth = false;
    FakePlayer proxy(cfg), player(cfg);
    ::setenv("HTTP_PROXY", ("http://" + proxy.address()).c_str(), 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(DwsClient(player_at(player.address()), quick()).get_info().ok());
    EXPECT_TRUE(proxy.requests().empty());
    EXPECT_EQ(player.requests().size(), 1u);
}

}  // namespace
}  // namespace zr

namespace zr {
namespace {

// Makes a lookup for DwsOptions::env, so a test can supply proxy settings without touching the
// process environment. The lambda owns the map, so it may outlive the caller's variables; a name
// not in the map counts as unset.
net::EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Adds 1 for each upload request and 0 for others, so the /info request of the reused case does
// not disturb the count.
std::size_t puts_of_files(const FakePlayer& fake) {
    std::size_t n = 0;
    for (const auto& r : fake.requests()) n += r.method == "PUT" && r.path() == "/api/v1/files/sd";
    return n;
}

TEST_F(DwsClientTest, PlayerResettingTheUploadReceivesItTwiceInAll) {
    // On a connection kept from the /info request libcurl would send again by itself.
    for (bool reused : {false, true}) {
        SCOPED_TRACE(reused ? "reused connection" : "fresh connection");
        FakePlayer::Config cfg;
        cfg.require_auth = false;
        cfg.reset_uploads = true;
        FakePlayer fake(cfg);
        DwsClient client(player_at(fake.address()), quick());
        // This call leaves an open connection for the upload to reuse. If libcurl's own retry were
        // added to the client's resend, the player would get the upload more than twice.
        if (reused) {
            ASSERT_TRUE(client.get_info().ok());
        }
        Status up = client.upload_file("bg.jpg", std::string(4 * 1024 * 1024, 'j'));
        ASSERT_FALSE(up.ok());
        EXPECT_EQ(up.error().rfind("PUT " + url(fake, "/files/sd") + ": ", 0), 0u) << up.error();
        EXPECT_EQ(puts_of_files(fake), 2u);
    }
}

TEST_F(DwsClientTest, RedirectToHttpsOnTheSameHostKeepsTheDigestExchange) {
    FakePlayer::Config secure_cfg;
    secure_cfg.tls = true;
    FakePlayer secure(secure_cfg);
    FakePlayer::Config front_cfg;
    // The front fake answers with redirects to the TLS fake: same host, but a different scheme and
    // port.
    front_cfg.redirect_base = "https://127.0.0.1:" + std::to_string(secure.port());
    FakePlayer front(front_cfg);
    DwsClient client(player_at(front.address()), quick());
    auto info = client.get_info();
    ASSERT_TRUE(info.ok()) << info.error();
    ASSERT_TRUE(client.upload_file("autorun.brs", "Sub Main()\nEnd Sub\n").ok());
    auto reqs = secure.requests();
    ASSERT_FALSE(reqs.empty());
    // The last request is looked at because redirects and challenges add others before it; the
    // exact number is not part of the rule.
    EXPECT_TRUE(reqs.back().authorized);
    auto upload = parse_upload(reqs.back());
    ASSERT_TRUE(upload.has_value());
    // The body has to survive the redirect, so the client must send it again to the new address.
    EXPECT_EQ(upload->bytes, "Sub Main()\nEnd Sub\n");
}

TEST_F(DwsClientTest, ProxyRefusingTheTunnelGetsTheOneResend) {
    for (int refusal : {403, 407}) {
        SCOPED_TRACE(refusal);
        test::FakeHttpServer proxy([refusal](const test::FakeRequest&) {
            test::FakeReply r = test::reply(refusal, "no tunnels here");
            // HTTP requires a 407 to name a scheme. It comes from the proxy, so the client must
            // not answer it with the player's credentials.
            if (refusal == 407) r.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"proxy\"");
            return r;
        });
        DwsOptions o = quick();
        o.env = env_of({{"https_proxy", proxy.base()}});
        DwsClient client(player_at("player.invalid", "s3cret", true), o);
        auto info = client.get_info();
        ASSERT_FALSE(info.ok());
        EXPECT_EQ(info.error().rfind("GET https://player.invalid/api/v1/info: ", 0), 0u) << info.error();
        EXPECT_NE(info.error().find(std::to_string(refusal)), std::string::npos) << info.error();
        auto reqs = proxy.requests();
        // A refused tunnel means that no request reached the player, so it is handled as a
        // transport failure: one try and one resend.
        ASSERT_EQ(reqs.size(), 2u);
        // Nothing but CONNECT arrived, so neither the API request nor a digest was shown to the
        // proxy.
        for (const auto& r : reqs) EXPECT_EQ(r.method, "CONNECT");
    }
}

TEST_F(DwsClientTest, ProxyIsChosenAgainAtEveryRedirectHop) {
    FakePlayer::Config cfg;
    cfg.require_auth = false;
    FakePlayer proxy(cfg);
    // Set after the proxy was built and before the front fake, so the front redirects while the
    // proxy answers by itself. Moving this line up would make the proxy redirect too.
    cfg.redirect_base = "http://player.invalid";
    FakePlayer front(cfg);
    DwsOptions o = quick();
    o.env = env_of({{"http_proxy", "http://" + proxy.address()}, {"no_proxy", "127.0.0.1"}});
    auto info = DwsClient(player_at(front.address()), o).get_info();
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_EQ(front.requests().size(), 1u);
    auto via = proxy.requests();
    ASSERT_EQ(via.size(), 1u);
    EXPECT_EQ(via[0].target, "http://player.invalid/api/v1/info");
}

}  // namespace
}  // namespace zr
