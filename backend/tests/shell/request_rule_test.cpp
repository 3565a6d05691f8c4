/*
 * Pins down which addresses request_allowed lets a page request, given the application's own
 * schemes, as a table of URIs and expected verdicts.
 */
#include "shell/web_extension/request_rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr {
namespace {

TEST(RequestRule, NetworkPageDataAndOwnSchemesOnly) {
    // Own schemes must match whole: zirerir-other is refused although it starts with zirerir.
    // Upper case changes nothing, so HTTPS passes and FILE is refused.
    const std::vector<std::string> own = {"zirerir", "zr-asset"};
    const struct {
        const char* uri;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:8080/board.html", true},
        {"HTTPS://example.com/", true},
        {"data:image/png;base64,AAAA", true},
        {"blob:zirerir://localhost/4f1c", true},
        {"about:blank", true},
        {"zirerir://localhost/index.html", true},
        {"zr-asset://localhost/bg.png", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"resource:///org/gtk/libgtk/cursor/dnd-copy.png", false},
        {"ftp://127.0.0.1/x", false},
        {"javascript:alert(1)", false},
        {"zirerir-other://localhost/", false},
        {"/relative/path", false},
        {"1http://x/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(request_allowed(c.uri, own), c.allowed) << c.uri;
}

}  // namespace
}  // namespace zr
