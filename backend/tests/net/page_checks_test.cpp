/*
 * Checks two network helpers: one decides from response headers whether a page may be shown in a
 * frame, the other fetches a page as text. The header rules are first tried on bare strings, then
 * through real fetches from a local fake server, where redirects, error statuses, timeouts and
 * refused addresses come in. In both helpers a failed fetch is a value, not an exception: an open
 * verdict or an empty optional.
 */
#include "lib/net/page_checks.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_http.hpp"
#include "lib/net/http_client.hpp"

namespace zr::net {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::reply;

// X-Frame-Options is matched by a case-blind search for its words anywhere in the value, and the
// reason quotes the header as received. When it does not block, the policy header still can:
// ALLOW-FROM with frame-ancestors 'self' gives by_csp. The first frame-ancestors directive counts,
// and a star within its sources opens it, while a star in script-src does not.
TEST(FrameCheck, HeaderRules) {
    using O = std::optional<std::string>;
    const FrameCheckResult open{};
    const FrameCheckResult by_csp{true, "Content-Security-Policy: frame-ancestors"};
    struct Case {
        O xfo, csp;
        FrameCheckResult want;
    } cases[] = {
        {std::nullopt, std::nullopt, open},
        {"deny", std::nullopt, {true, "X-Frame-Options: deny"}},
        {"SameOrigin", std::nullopt, {true, "X-Frame-Options: SameOrigin"}},
        {"xDENYx", std::nullopt, {true, "X-Frame-Options: xDENYx"}},
        {"ALLOW-FROM https://a.example", "frame-ancestors 'self'", by_csp},
        {"ALLOWALL", std::nullopt, open},
        {"DENY\x7F", std::nullopt, open},                 // a byte outside visible ASCII: header ignored
        {"D\xC3\x89NY DENY", "frame-ancestors 'none'", by_csp},
        {"\tDENY", std::nullopt, {true, "X-Frame-Options: \tDENY"}},
        {std::nullopt, "default-src 'self'", open},
        {std::nullopt, "default-src 'self'; FRAME-ANCESTORS 'none'", by_csp},
        {std::nullopt, "frame-ancestors https://*.example.com", open},
        {std::nullopt, "frame-ancestors *", open},
        {std::nullopt, "frame-ancestors", by_csp},
        {std::nullopt, "  frame-ancestors https://a.example ; frame-ancestors *", by_csp},
        {std::nullopt, "frame-ancestorsx", by_csp},  // a prefix test on the name
        {std::nullopt, "script-src *; frame-ancestors 'self'", by_csp},
        {std::nullopt, "frame-ancestors 'none' \xC3\xA9", open},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge_frame_headers(c.xfo, c.csp), c.want) << c.xfo.value_or("-") << " | " << c.csp.value_or("-");
    }
}

TEST(FrameCheck, FetchesOnlyHttpAndJudgesTheFinalResponse) {
    FakeHttpServer server([](const FakeRequest& r) {
        // Of a repeated header the first one counts: /deny is blocked by SAMEORIGIN, while /two
        // stays open although DENY follows.
        if (r.target == "/deny") return reply(200, "", {{"X-Frame-Options", "SAMEORIGIN"}, {"X-Frame-Options", "ALLOWALL"}});
        if (r.target == "/two") return reply(200, "", {{"X-Frame-Options", "ALLOWALL"}, {"X-Frame-Options", "DENY"}});
        // An error status is not judged, so these blocking headers leave the verdict open.
        if (r.target == "/403") return reply(403, "", {{"X-Frame-Options", "DENY"}});
        if (r.target == "/404") return reply(404, "", {{"Content-Security-Policy", "frame-ancestors 'none'"}});
        // /r3 redirects to /r2, /r1 and then /r0. The hops say ALLOWALL and only /r0 blocks, so a
        // blocked verdict shows that the final response was judged.
        if (r.target.rfind("/r", 0) == 0) {
            int n = r.target[2] - '0';
            if (n == 0) return reply(200, "", {{"Content-Security-Policy", "frame-ancestors 'none'"}});
            return reply(302, "", {{"Location", "/r" + std::to_string(n - 1)}, {"X-Frame-Options", "ALLOWALL"}});
        }
        if (r.target == "/slow") {
            FakeReply rep = reply(200, "", {{"X-Frame-Options", "DENY"}});
            rep.delay = 3000ms;
            return rep;
        }
        FakeReply big = reply(200, "", {{"X-Frame-Options", "DENY"}});
        big.fill = 64 * 1024 * 1024;  // never read
        return big;
    });
    const FrameCheckResult open{};
    EXPECT_EQ(check_frame_embeddable(server.url("/deny")), (FrameCheckResult{true, "X-Frame-Options: SAMEORIGIN"}));
    EXPECT_EQ(check_frame_embeddable(server.url("/two")), open);
    EXPECT_EQ(check_frame_embeddable(server.url("/403")), open);
    EXPECT_EQ(check_frame_embeddable(server.url("/404")), open);
    EXPECT_EQ(check_frame_embeddable(server.url("/r3")), (FrameCheckResult{true, "Content-Security-Policy: frame-ancestors"}));
    // The reply is due after 3 s and the limit is 300 ms; a timeout counts as open, not as
    // blocked.
    EXPECT_EQ(check_frame_embeddable(server.url("/slow"), 300ms), open);
    EXPECT_EQ(check_frame_embeddable(server.url("/big"), 2000ms), (FrameCheckResult{true, "X-Frame-Options: DENY"}));
    EXPECT_EQ(server.requests().front().header("User-Agent").value_or(""), BROWSER_USER_AGENT);

    // All but the last address below point at the live server's blocking page, so a fetch would
    // show in the verdict and in the log. An upper-case scheme, a leading space or a missing
    // scheme is enough to be refused.
    const std::size_t seen = server.requests().size();
    const std::string hostport = "127.0.0.1:" + std::to_string(server.port()) + "/deny";
    for (const std::string& url : {"HTTP://" + hostport, " http://" + hostport, "ftp://" + hostport, hostport,
                                   std::string("http://bad url")}) {
        EXPECT_EQ(check_frame_embeddable(url), open) << url;
    }
    EXPECT_EQ(server.requests().size(), seen);
}

TEST(GetText, TextOrNothing) {
    FakeHttpServer server([](const FakeRequest& r) {
        if (r.target == "/empty") return reply(200);
        if (r.target == "/304") return reply(304);
        if (r.target == "/404") return reply(404, "not here");
        if (r.target == "/500") return reply(500, "broken");
        // Three bad sequences give three replacement characters: FF, the C3 cut off by the space,
        // and the E2 82 cut off by the end.
        if (r.target == "/bytes") return reply(200, "ok \xFF\xC3 \xE2\x82");
        if (r.target == "/slow") {
            FakeReply rep = reply(200, "late");
            rep.delay = 3000ms;
            return rep;
        }
        // Other targets get a chunked body, which declares no total length, so the limit has to be
        // applied to the bytes as they arrive: /limit sends exactly kDefaultBodyLimit, /over one
        // byte more.
        FakeReply rep;
        rep.framing = FakeReply::Framing::Chunked;
        rep.fill = kDefaultBodyLimit + (r.target == "/over" ? 1 : 0);
        return rep;
    });
    struct Case {
        const char* path;
        std::optional<std::string> want;
    } cases[] = {
        {"/empty", ""},
        {"/304", ""},
        {"/404", std::nullopt},
        {"/500", std::nullopt},
        {"/slow", std::nullopt},
        {"/bytes", "ok \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD"},
        {"/over", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(http_get_text(server.url(c.path), 500ms), c.want) << c.path;
    // A body of exactly the limit is still accepted whole.
    auto full = http_get_text(server.url("/limit"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), kDefaultBodyLimit);
    EXPECT_EQ(server.requests().front().header("User-Agent").value_or(""), default_user_agent());
    EXPECT_EQ(http_get_text("no url at all"), std::nullopt);
}

}  // namespace
}  // namespace zr::net
