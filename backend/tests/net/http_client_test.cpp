/*
 * Runs the HTTP client against small servers on the loopback address, whose handlers turn each
 * request into a scripted reply, and checks the choice of proxy separately as a plain function of
 * scheme, host and variables. A call to `http_get` ends in a response or in a failure with a
 * stage: Url when the request is refused before sending, Request for trouble up to the response
 * headers, Body for trouble after them. Much of the testing is about which stage a given problem
 * lands in. Tests set up their own servers and take their options from one helper, so they share
 * no state.
 */
#include "lib/net/http_client.hpp"

#include <gtest/gtest.h>

#include <map>

#include "fakes/fake_http.hpp"
#include "fakes/fake_player.hpp"

namespace zr::net {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::reply;

// Base options for the tests. The timeout bounds a hanging exchange, and the empty environment
// lookup keeps proxy variables of the machine running the tests from diverting loopback requests.
HttpOptions quick(std::chrono::milliseconds timeout = 5000ms) {
    HttpOptions o;
    o.timeout = timeout;
    o.env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    return o;
}

// The map is moved into the returned function, so the lookup does not depend on the caller's
// variables staying alive. A missing name gives `nullopt` but a name set to "" gives an empty
// string, a difference that one of the proxy cases needs.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// /hop/N redirects to /hop/N-1 until /hop/0, which answers "arrived".
FakeHttpServer::Handler chain_handler() {
    return [](const FakeRequest& r) {
        // Skips the five characters of "/hop/", so "/hop/10" gives 10. The rest must be a number
        // or `stoi` throws.
        int n = std::stoi(r.target.substr(5));
        if (n == 0) return reply(200, "arrived");
        return reply(302, "moving", {{"Location", "/hop/" + std::to_string(n - 1)}});
    };
}

TEST(HttpClient, FollowsUpToTenRedirects) {
    FakeHttpServer server(chain_handler());
    // /hop/10 takes exactly ten redirects to reach /hop/0, the most that is allowed; /hop/11 below
    // needs one more and fails.
    for (int hops : {3, 10}) {
        auto r = http_get({server.url("/hop/" + std::to_string(hops)), {}}, quick());
        ASSERT_TRUE(r.ok()) << hops << ": " << r.failure().message;
        EXPECT_EQ(r.value().status, 200);
        EXPECT_EQ(r.value().body, "arrived");
        // The response reports the address that finally answered, not the one asked for.
        EXPECT_EQ(r.value().url, server.url("/hop/0"));
    }
    auto r = http_get({server.url("/hop/11"), {}}, quick());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Request);
    EXPECT_NE(r.failure().message.find("too many redirects"), std::string::npos) << r.failure().message;
}

TEST(HttpClient, RedirectsResolveRelativeAndStayOnHttp) {
    FakeHttpServer server([](const FakeRequest& r) {
        // Replaces the last path segment, so from /a/start this leads to /a/next?x=1, the target
        // of the next branch.
        if (r.target == "/a/start") return reply(301, "", {{"Location", "next?x=1"}});
        // Keeps only the scheme of the current URL and brings its own host and port. The ".." has
        // nothing above the root to remove, so the path becomes /up.
        if (r.target == "/a/next?x=1") return reply(307, "", {{"Location", "//127.0.0.1:1/../up"}});
        if (r.target == "/file") return reply(302, "", {{"Location", "file:///etc/passwd"}});
        if (r.target == "/ftp") return reply(308, "", {{"Location", "ftp://127.0.0.1/x"}});
        if (r.target == "/no-location") return reply(302, "stays");
        return reply(200, "other " + r.target);
    });
    // A 3xx without Location is handed back like any reply.
    auto kept = http_get({server.url("/no-location"), {}}, quick());
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().status, 302);
    EXPECT_EQ(kept.value().body, "stays");

    for (const char* path : {"/file", "/ftp"}) {
        auto r = http_get({server.url(path), {}}, quick());
        ASSERT_FALSE(r.ok()) << path;
        EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Request);
        EXPECT_NE(r.failure().message.find("not http or https"), std::string::npos) << r.failure().message;
    }
    // One request each for /no-location, /file and /ftp.
    EXPECT_EQ(server.requests().size(), 3u) << "nothing was fetched from the refused targets";

    // Relative reference resolved against the hop that gave it; the second hop goes to a port
    // where nothing listens, which proves it was taken as network-path reference.
    auto r = http_get({server.url("/a/start"), {}}, quick());
    ASSERT_FALSE(r.ok());
    // The message names the address that could not be reached, which shows how it was resolved.
    // Had the reference been taken as a path on this server, the catch-all branch would have
    // answered 200.
    EXPECT_NE(r.failure().message.find("127.0.0.1:1/up"), std::string::npos) << r.failure().message;
}

TEST(HttpClient, DecodesGzipAndBrotli) {
    const std::string text(50000, 'q');
    FakeHttpServer server([&](const FakeRequest& r) {
        FakeReply rep;
        if (r.target == "/gz") rep = reply(200, test::gzip_bytes(text), {{"Content-Encoding", "gzip"}});
        if (r.target == "/br") rep = reply(200, test::brotli_bytes(text), {{"Content-Encoding", "br"}});
        // Sent in chunks, so the client has to undo two layers: the chunked framing first, then
        // the content coding.
        rep.framing = FakeReply::Framing::Chunked;
        return rep;
    });
    for (const char* path : {"/gz", "/br"}) {
        auto r = http_get({server.url(path), {}}, quick());
        ASSERT_TRUE(r.ok()) << path << ": " << r.failure().message;
        EXPECT_EQ(r.value().body, text) << path;
    }
    // The request set no headers of its own, so this offer of codings comes from the client.
    auto accept = server.requests().front().header("Accept-Encoding");
    ASSERT_TRUE(accept);
    EXPECT_NE(accept->find("gzip"), std::string::npos);
    EXPECT_NE(accept->find("br"), std::string::npos);
}

TEST(HttpClient, BodyLimitHoldsForEveryFraming) {
    const std::size_t limit = 1000;
    // `ok` tells whether the body is expected to pass the limit.
    struct Case {
        const char* name;
        FakeReply reply;
        bool ok;
    };
    auto sized = [](std::size_t n, FakeReply::Framing f) {
        FakeReply r = reply(200, std::string(n, 'b'));
        r.framing = f;
        return r;
    };
    // Builds a body that is `n` bytes long after decoding. A run of one letter packs into very few
    // bytes, so what travels is far below the limit even when the decoded text exceeds it.
    auto coded = [](std::size_t n, const char* coding) {
        std::string raw(n, 'c');
        FakeReply r = reply(200, std::string(coding) == "gzip" ? test::gzip_bytes(raw) : test::brotli_bytes(raw),
                            {{"Content-Encoding", coding}});
        return r;
    };
    // The edge is inclusive: 1000 bytes pass and 1001 fail. Without a declared length, as with
    // chunked or close-delimited replies, the excess shows only while reading, and for coded
    // replies it is the decoded size that counts, so 50000 bytes of text are refused however small
    // they are on the wire.
    std::vector<Case> cases = {
        {"length at limit", sized(limit, FakeReply::Framing::Length), true},
        {"length over limit", sized(limit + 1, FakeReply::Framing::Length), false},
        {"chunked at limit", sized(limit, FakeReply::Framing::Chunked), true},
        {"chunked over limit", sized(limit + 1, FakeReply::Framing::Chunked), false},
        {"close-delimited over limit", sized(limit + 1, FakeReply::Framing::Close), false},
        {"gzip decodes to limit", coded(limit, "gzip"), true},
        {"gzip decodes past limit", coded(limit + 1, "gzip"), false},
        {"br decodes past limit", coded(50 * limit, "br"), false},
    };
    for (auto& c : cases) {
        FakeHttpServer server([&](const FakeRequest&) { return c.reply; });
        HttpOptions o = quick();
        o.body_limit = limit;
        auto r = http_get({server.url("/"), {}}, o);
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (r.ok()) {
            // Holds for all passing cases because each of them is built with exactly `limit`
            // bytes.
            EXPECT_EQ(r.value().body.size(), limit) << c.name;
        } else {
            EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Body) << c.name;
            // The number in the text is `limit` written out, so the two must change together.
            EXPECT_NE(r.failure().message.find("larger than 1000 bytes"), std::string::npos) << r.failure().message;
        }
    }
}

TEST(HttpClient, DeclaredOversizeFailsBeforeTheBodyIsSent) {
    FakeHttpServer server([](const FakeRequest&) {
        FakeReply r = reply(200, "tiny");
        // Such a length does not fit 64 bits, so the client must cope with a value it cannot hold
        // as a number. The headers have arrived by then, which puts the failure in the Body stage.
        r.content_length = "99999999999999999999999";  // beyond any integer
        r.delay = 0ms;
        return r;
    });
    auto r = http_get({server.url("/"), {}}, quick());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Body);
}

TEST(HttpClient, OneTimeOutCoversTheWholeExchange) {
    FakeHttpServer server([](const FakeRequest& r) {
        if (r.target == "/slow-head") {
            FakeReply rep = reply(200, "late");
            rep.delay = 3000ms;
            return rep;
        }
        if (r.target == "/slow-body") {
            FakeReply rep = reply(200, std::string(400, 'd'));
            // At 300 ms the headers are long in but the body is not complete, hence the Body stage
            // for this path.
            rep.drip = 20ms;  // 25 pieces: half a second in all
            return rep;
        }
        // Each hop is quick on its own, the chain is not.
        int n = std::stoi(r.target.substr(6));
        FakeReply rep = n == 0 ? reply(200, "end") : reply(302, "", {{"Location", "/chain" + std::to_string(n - 1)}});
        // /chain5 needs six replies of 120 ms, 720 ms in all. The limit of 300 ms runs out while
        // the third is awaited, at 240 to 360 ms; a clock restarted at each hop would let the
        // whole chain through.
        rep.delay = 120ms;
        return rep;
    });
    struct Case {
        const char* path;
        HttpFailure::Stage stage;
    } cases[] = {
        {"/slow-head", HttpFailure::Stage::Request},
        {"/slow-body", HttpFailure::Stage::Body},
        {"/chain5", HttpFailure::Stage::Request},
    };
    for (const auto& c : cases) {
        auto r = http_get({server.url(c.path), {}}, quick(300ms));
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.failure().stage, c.stage) << c.path << ": " << r.failure().message;
        // The message gives the configured limit, not the time that actually passed.
        EXPECT_NE(r.failure().message.find("timed out after 300 ms"), std::string::npos) << r.failure().message;
    }
}

// An error status counts as a failure unless the option is switched off, since `quick` leaves it
// untouched. Switched off, the same 404 is a normal response with its body kept.
TEST(HttpClient, ErrorStatusIsAFailureOrAReplyAsAsked) {
    FakeHttpServer server([](const FakeRequest&) { return reply(404, "missing page"); });
    auto failed = http_get({server.url("/x"), {}}, quick());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure().stage, HttpFailure::Stage::Request);
    EXPECT_NE(failed.failure().message.find("404 Not Found"), std::string::npos) << failed.failure().message;

    HttpOptions o = quick();
    o.error_for_status = false;
    auto kept = http_get({server.url("/x"), {}}, o);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value().status, 404);
    EXPECT_EQ(kept.value().body, "missing page");
}

TEST(HttpClient, TransportFailuresComeBeforeOrDuringTheBody) {
    // Declared outside the block so that the number outlives the server. Leaving the block
    // destroys the server, and connecting to its former port is then refused.
    int dead_port;
    {
        FakeHttpServer gone([](const FakeRequest&) { return reply(200); });
        dead_port = gone.port();
    }
    auto refused = http_get({"http://127.0.0.1:" + std::to_string(dead_port) + "/", {}}, quick());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().stage, HttpFailure::Stage::Request);

    FakeHttpServer cut([](const FakeRequest&) {
        FakeReply r = reply(200, "only part");
        // Promises 5000 bytes but sends nine. A body that ends early must be reported as a
        // failure, not returned as a shorter one.
        r.content_length = "5000";
        return r;
    });
    auto lost = http_get({cut.url("/"), {}}, quick());
    ASSERT_FALSE(lost.ok());
    EXPECT_EQ(lost.failure().stage, HttpFailure::Stage::Body) << lost.failure().message;
}

TEST(HttpClient, RefusesWhatIsNoHttpRequestUrl) {
    // Covers empty and free text, other schemes, a missing colon after the scheme, and a URL
    // without a host.
    for (const char* url : {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/passwd", "HTTP//127.0.0.1/", "http://"}) {
        auto r = http_get({url, {}}, quick());
        ASSERT_FALSE(r.ok()) << url;
        EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Url) << url;
        EXPECT_FALSE(r.failure().message.empty());
    }
    FakeHttpServer server([](const FakeRequest&) { return reply(200); });
    // A line break inside a header value would start a further header on the wire. The request is
    // refused with the Url stage although its URL is good, and the server's empty request list
    // shows that nothing was sent.
    auto r = http_get({server.url("/"), {{"X-Test", "a\r\nInjected: yes"}}}, quick());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Url);
    EXPECT_TRUE(server.requests().empty());
    // Scheme letters are not case-sensitive for the client itself.
    EXPECT_TRUE(http_get({"HTTP://127.0.0.1:" + std::to_string(server.port()) + "/", {}}, quick()).ok());
}

TEST(HttpClient, SendsItsOwnUserAgentUnlessTheRequestHasOne) {
    FakeHttpServer server([](const FakeRequest&) { return reply(200); });
    ASSERT_TRUE(http_get({server.url("/"), {}}, quick()).ok());
    ASSERT_TRUE(http_get({server.url("/"), {{"User-Agent", "Custom/1"}}}, quick()).ok());
    auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // An absent header reads as "" here, which would differ from the client's own default.
    EXPECT_EQ(reqs[0].header("user-agent").value_or(""), default_user_agent());
    EXPECT_EQ(reqs[1].header("user-agent").value_or(""), "Custom/1");
    // `header` yields a single value and would not reveal a second one, so the entries are counted
    // to show that the custom agent replaces the default instead of being added to it.
    int agents = 0;
    for (const auto& [k, v] : reqs[1].headers) agents += (k == "User-Agent");
    EXPECT_EQ(agents, 1);
}

TEST(HttpClient, HeadersOnlyStopsBeforeTheBodyAndKeepsHeaderOrder) {
    FakeHttpServer server([](const FakeRequest&) {
        // The same header appears twice in different letter case. The lookup below ignores case
        // and returns the first one received, so swapping these two would change the expected
        // value.
        FakeReply r = reply(200, std::string(100000, 'x'),
                            {{"X-Frame-Options", "SAMEORIGIN"}, {"x-frame-options", "DENY"}, {"Content-Type", "text/html"}});
        r.drip = 50ms;  // would take minutes to send whole
        return r;
    });
    // Far shorter than the body takes to send, so a client that read on would time out; success
    // shows that it stopped after the headers.
    HttpOptions o = quick(2000ms);
    o.headers_only = true;
    auto r = http_get({server.url("/"), {}}, o);
    ASSERT_TRUE(r.ok()) << r.failure().message;
    EXPECT_TRUE(r.value().body.empty());
    EXPECT_EQ(r.value().header("X-FRAME-OPTIONS").value_or(""), "SAMEORIGIN");
    EXPECT_FALSE(r.value().header("Content-Security-Policy"));
}

TEST(HttpClient, ProxiesFromTheEnvironment) {
    // Echoes the request target. A client sends a proxy the full URL for plain http, so the echoed
    // text proves both that the proxy was used and what it was asked for.
    FakeHttpServer proxy([](const FakeRequest& r) {
        if (r.method == "CONNECT") return reply(403, "no tunnels here");
        return reply(200, "via proxy " + r.target);
    });
    FakeHttpServer direct([](const FakeRequest&) { return reply(200, "direct"); });
    const std::string p = proxy.base();

    HttpOptions o = quick();
    // Upper-case HTTP_PROXY, which libcurl on its own ignores; the host is never resolved.
    o.env = env_of({{"HTTP_PROXY", p}});
    auto r = http_get({"http://feeds.zirerir.invalid/news.xml", {}}, o);
    ASSERT_TRUE(r.ok()) << r.failure().message;
    EXPECT_EQ(r.value().body, "via proxy http://feeds.zirerir.invalid/news.xml");

    // ALL_PROXY as the fall-back.
    o.env = env_of({{"ALL_PROXY", p}});
    r = http_get({"http://all.zirerir.invalid/", {}}, o);
    ASSERT_TRUE(r.ok()) << r.failure().message;
    EXPECT_EQ(r.value().body, "via proxy http://all.zirerir.invalid/");

    // HTTPS_PROXY carries https through a tunnel; this proxy refuses it.
    o.env = env_of({{"HTTPS_PROXY", p}, {"HTTP_PROXY", "http://127.0.0.1:1"}});
    r = http_get({"https://secure.zirerir.invalid/", {}}, o);
    ASSERT_FALSE(r.ok());
    // The tunnel is refused before any request can go to the site itself, so this is a Request
    // failure and not a 403 response.
    EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Request);
    auto seen = proxy.requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "CONNECT");
    // A tunnel request names host and port only; 443 is filled in from the scheme as the URL has
    // none.
    EXPECT_EQ(seen.back().target, "secure.zirerir.invalid:443");

    // NO_PROXY sends the loopback server's request past the proxy.
    const std::size_t before = proxy.requests().size();
    // A single host, a list with a space after the comma, and the wildcard for all hosts.
    for (const char* no_proxy : {"127.0.0.1", "example.org, 127.0.0.1", "*"}) {
        o.env = env_of({{"HTTP_PROXY", p}, {"NO_PROXY", no_proxy}});
        r = http_get({direct.url("/"), {}}, o);
        ASSERT_TRUE(r.ok()) << no_proxy << ": " << r.failure().message;
        EXPECT_EQ(r.value().body, "direct") << no_proxy;
    }
    EXPECT_EQ(proxy.requests().size(), before);
}

TEST(HttpClient, ChecksServerCertificates) {
    test::FakePlayer::Config cfg;
    cfg.tls = true;  // a certificate of its own making, signed by no known authority
    // With authentication off, a refused login cannot be the cause of the failure.
    cfg.require_auth = false;
    test::FakePlayer server(cfg);
    // Nothing in the options touches certificate checks, so this tests the default. The handshake
    // fails before the path is requested.
    auto r = http_get({"https://" + server.address() + "/api/v1/info", {}}, quick());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.failure().stage, HttpFailure::Stage::Request);
    EXPECT_NE(r.failure().message.find("certificate"), std::string::npos) << r.failure().message;
}

// An empty `want` means a direct connection. The lower-case name wins over the upper-case one, but
// an empty value counts as unset. The variable for the scheme comes before ALL_PROXY, and
// HTTP_PROXY does not serve https.
TEST(Proxy, ChoiceFromTheVariables) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* scheme;
        const char* host;
        const char* want;
    } cases[] = {
        {{}, "http", "a.example", ""},
        {{{"HTTP_PROXY", "http://up:1"}}, "http", "a.example", "http://up:1"},
        {{{"http_proxy", "http://low:1"}, {"HTTP_PROXY", "http://up:1"}}, "http", "a.example", "http://low:1"},
        {{{"http_proxy", ""}, {"HTTP_PROXY", "http://up:1"}}, "http", "a.example", "http://up:1"},
        {{{"HTTP_PROXY", "http://h:1"}}, "https", "a.example", ""},
        {{{"HTTPS_PROXY", "http://s:1"}, {"ALL_PROXY", "http://all:1"}}, "https", "a.example", "http://s:1"},
        {{{"all_proxy", "socks5h://all:1"}}, "https", "a.example", "socks5h://all:1"},
        {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "example.org"}}, "http", "www.Example.ORG", ""},
        {{{"HTTP_PROXY", "http://h:1"}, {"no_proxy", ".example.org"}}, "http", "example.org", ""},
        {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "example.org"}}, "http", "badexample.org", "http://h:1"},
        {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", " a.test ,b.test"}}, "http", "b.test", ""},
        {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "::1"}}, "http", "[::1]", ""},
        {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "*"}}, "http", "anything", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(proxy_for(c.scheme, c.host, env_of(c.env)), c.want) << c.scheme << "://" << c.host;
    }
    // The URL form must find the scheme even when user information and a port are present.
    EXPECT_EQ(proxy_for_url("https://user@site.example:8443/x", env_of({{"HTTPS_PROXY", "http://s:1"}})), "http://s:1");
}

}  // namespace
}  // namespace zr::net
