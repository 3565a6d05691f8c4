/*
 * Checks the text of the generated BrightScript program, both against whole scripts kept as
 * fixtures and against single expected lines. A small valid design is built, a few of its
 * properties are changed, the generator runs, and the resulting text is searched. Table cases
 * start from a fresh design or widget, so a case states just its difference. Expected lines carry
 * their exact indentation, so a change to the layout of the generated script breaks these tests as
 * surely as a change to its meaning. The page scripts are also checked on their own, because they
 * are embedded in string literals that cannot hold quotes or line breaks.
 */
#include <gtest/gtest.h>


#include "brs_codegen/autorun.hpp"
#include "brs_codegen/page_scripts.hpp"
#include "lib/model/json_io.hpp"
#include "support/files.hpp"

namespace zr {
namespace {

using test::read_file;

// The fixture directory is a string literal defined by the build; the name includes its extension.
std::string fixture(const std::string& name) { return read_file(std::string(ZIRERIR_FIXTURES) + "/brs/" + name); }

// Must itself pass validation, since the tests change a property and attribute the outcome to that
// change. Size, frame rate and rotation stay at the model's defaults; a message expected below
// shows the default size to be 1920x1080.
Design base_design() {
    Design d;
    d.id = "d-1";
    d.name = "Test";
    d.background.kind = BackgroundKind::Color;
    return d;
}

// The id is the same for each widget, so a design with several of them also shows that script
// variables are named by kind and position, not by id.
Widget widget(WidgetKind kind, std::string url, int x = 0, int y = 0, int w = 100, int h = 100) {
    Widget wd;
    wd.id = "w";
    wd.kind = kind;
    wd.url = std::move(url);
    wd.x = x;
    wd.y = y;
    wd.width = w;
    wd.height = h;
    return wd;
}

// Values are matched to the fields of VideoWindow by position, so reordering its integer fields
// would swap coordinates here without a compile error.
VideoWindow video(std::string url, int x = 0, int y = 0, int w = 640, int h = 360) {
    return VideoWindow{"v", x, y, w, h, std::move(url), AspectRatioLock::Free, false};
}

// A failed generation is recorded as a test failure but does not stop the caller, which goes on
// with an empty string. Checks that some text is absent then still hold, so the first failure
// reported is the one that counts.
std::string generate(const Design& d, std::uint64_t max_videos = 2, std::uint32_t reload = 15) {
    auto r = generate_autorun_script(d, max_videos, reload);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : std::string();
}

// Matches a complete line, indentation included, by requiring a newline on both sides. The very
// first line of a script therefore cannot be found this way, nor a last line without its newline.
bool has_line(const std::string& script, const std::string& line) {
    return script.find("\n" + line + "\n") != std::string::npos;
}

// Hand-written from the line tables, one design each.
TEST(AutorunGolden, MatchesHandWrittenScriptsByteForByte) {
    // Each name stands for a pair of fixtures: the design as .json and the script expected from it
    // as .brs. The first failing ASSERT ends the whole test, while a text difference lets the
    // remaining pairs run.
    for (const char* name :
         {"landscape_color", "portrait_rot270_full", "uhd_html_layers", "portrait_rot90", "neither_image_layers"}) {
        auto design = read_design_value(Json::parse(fixture(std::string(name) + ".json")));
        ASSERT_TRUE(design.ok()) << name << ": " << design.error();
        auto script = generate_autorun_script(*design, 2, 15);
        ASSERT_TRUE(script.ok()) << name << ": " << script.error();
        const std::string expected = fixture(std::string(name) + ".brs");
        // Two empty texts would compare equal, so an empty expected script has to fail before the
        // comparison.
        ASSERT_FALSE(expected.empty()) << name;
        if (*script != expected) {
            // Walks to the first differing byte. When one text is a prefix of the other, it stops
            // at the end of the shorter one, so the index stays valid for both.
            std::size_t at = 0;
            while (at < expected.size() && at < script->size() && expected[at] == (*script)[at]) ++at;
            std::size_t line = 1 + std::count(expected.begin(), expected.begin() + at, '\n');
            ADD_FAILURE() << name << ": first difference on line " << line;
        }
    }
}

// Validation reports one error, so cases that break two rules at once pin their order: video
// count, target size, rotation, background mode, frame rate. An empty message marks a design that
// must be accepted. Fields that have no visible effect are checked too: a rotation in landscape,
// or the page address of a background that is a plain colour.
TEST(AutorunValidation, FirstFailingRuleInOrder) {
    struct Case {
        const char* what;
        std::function<void(Design&)> change;
        std::uint64_t max_videos;
        std::string message;
    } cases[] = {
        {"limit passes", [](Design& d) { d.videos = {video("a"), video("b")}; }, 2, ""},
        {"over the limit", [](Design& d) { d.videos = {video("a"), video("b"), video("c")}; }, 2,
         "at most 2 video windows are supported, got 3"},
        {"count before size",
         [](Design& d) {
             // Two videos against a limit of 1, together with a zero width: the count has to be
             // the error reported.
             d.videos = {video("a"), video("b")};
             d.target_width = 0;
         },
         1, "at most 1 video windows are supported, got 2"},
        {"zero width", [](Design& d) { d.target_width = 0; }, 2, "target resolution must be non-zero"},
        {"zero height", [](Design& d) { d.target_height = 0; }, 2, "target resolution must be non-zero"},
        {"size before rotation",
         [](Design& d) {
             // Both the height and the rotation are invalid here; the size error wins.
             d.target_height = 0;
             d.rotation_direction = "180";
         },
         2, "target resolution must be non-zero"},
        {"rotation in landscape", [](Design& d) { d.rotation_direction = "180"; }, 2,
         "rotationDirection must be \"90\" or \"270\", got \"180\""},
        {"rotation with space", [](Design& d) { d.rotation_direction = "90 "; }, 2,
         "rotationDirection must be \"90\" or \"270\", got \"90 \""},
        {"rotation quoted form", [](Design& d) { d.rotation_direction = "a\rb"; }, 2,
         "rotationDirection must be \"90\" or \"270\", got \"a\\rb\""},
        {"rotation before mode",
         [](Design& d) {
             // An empty rotation is not taken as a default but rejected, and before the equally
             // invalid mode 9.
             d.rotation_direction = "";
             d.background.mode = 9;
         },
         2, "rotationDirection must be \"90\" or \"270\", got \"\""},
        {"mode of html background",
         [](Design& d) {
             // The mode is range-checked for an HTML background as well, not just for an image.
             d.background.kind = BackgroundKind::Html;
             d.background.mode = 4;
         },
         2, "background mode must be 0-3, got 4"},
        {"mode 255", [](Design& d) { d.background.mode = 255; }, 2, "background mode must be 0-3, got 255"},
        {"mode before frame rate",
         [](Design& d) {
             // Mode 4 and an empty frame rate are both invalid; the mode is reported.
             d.background.mode = 4;
             d.frame_rate = "";
         },
         2, "background mode must be 0-3, got 4"},
        {"blank frame rate", [](Design& d) { d.frame_rate = "   "; }, 2, "frameRate must not be empty"},
        {"unicode blank frame rate", [](Design& d) { d.frame_rate = "\xE3\x80\x80\t"; }, 2,
         "frameRate must not be empty"},
        {"quote in frame rate", [](Design& d) { d.frame_rate = "60\"p"; }, 2,
         "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
         "BrightScript has no string escape mechanism): \"1920x1080x60\\\"p\""},
        {"quote in hidden background url", [](Design& d) { d.background.html_url = "https://x/\""; }, 2,
         "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
         "BrightScript has no string escape mechanism): \"https://x/\\\"\""},
        {"first bad url in writing order",
         [](Design& d) {
             // All three addresses hold a forbidden character, yet the video's must be named,
             // because the script writes videos before widgets and the overlay. Moving the video
             // block in the generator would change this message.
             d.overlay.html_url = "o\n";
             d.widgets = {widget(WidgetKind::Html, "w\"")};
             d.videos = {video("v\r")};
         },
         2,
         "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
         "BrightScript has no string escape mechanism): \"v\\r\""},
        {"quote in feed url", [](Design& d) { d.widgets = {widget(WidgetKind::Rss, "https://f/\"x")}; }, 2,
         "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
         "BrightScript has no string escape mechanism): "},
    };
    // Each case changes its own copy of the base design, so an earlier change cannot leak into a
    // later one.
    for (const auto& c : cases) {
        Design d = base_design();
        c.change(d);
        auto r = generate_autorun_script(d, c.max_videos, 15);
        if (c.message.empty()) {
            EXPECT_TRUE(r.ok()) << c.what << ": " << r.error();
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            // Compares only as much of the error as the case spells out. The feed case needs this:
            // the rejected value follows the expected text and is left out of it. For the other
            // cases it means that extra text at the end would go unnoticed.
            EXPECT_EQ(r.error().substr(0, c.message.size()), c.message) << c.what;
        }
    }
}

// The mode line puts the longer side first, so 1080x1920 also asks for 1920x1080, and it keeps the
// frame rate exactly as given, with the leading space in " 60p". The full-screen rectangle is
// scaled down for large targets: 2560x1440 stays as it is, 2880x1620 is halved to 1440x810, and
// 7680x4320 is quartered to 1920x1080.
TEST(AutorunFrame, ModeTextRotationAndScale) {
    struct Case {
        std::uint32_t w, h;
        std::string rate, rotation;
        std::string mode_line, full_rect;
    } cases[] = {
        {1920, 1080, "60p", "90", "    modeOk = vm.SetMode(\"1920x1080x60p\")", "0, 0, 1920, 1080"},
        {1080, 1920, "60p", "270", "    modeOk = vm.SetMode(\"1920x1080x60p\")", "0, 0, 1920, 1080"},
        {1920, 1920, "60p", "270", "    modeOk = vm.SetMode(\"1920x1920x60p\")", "0, 0, 1920, 1920"},
        {1920, 1080, " 60p", "90", "    modeOk = vm.SetMode(\"1920x1080x 60p\")", "0, 0, 1920, 1080"},
        {2560, 1440, "30p", "90", "    modeOk = vm.SetMode(\"2560x1440x30p\")", "0, 0, 2560, 1440"},
        {2880, 1620, "30p", "90", "    modeOk = vm.SetMode(\"2880x1620x30p\")", "0, 0, 1440, 810"},
        {7680, 4320, "30p", "90", "    modeOk = vm.SetMode(\"7680x4320x30p\")", "0, 0, 1920, 1080"},
        {640, 480, "60p", "90", "    modeOk = vm.SetMode(\"640x480x60p\")", "0, 0, 640, 480"},
    };
    for (const auto& c : cases) {
        Design d = base_design();
        d.target_width = c.w;
        d.target_height = c.h;
        d.frame_rate = c.rate;
        d.rotation_direction = c.rotation;
        const std::string s = generate(d);
        EXPECT_TRUE(has_line(s, c.mode_line)) << c.w << "x" << c.h;
        EXPECT_TRUE(has_line(s, "    bgImgRect = CreateObject(\"roRectangle\", " + c.full_rect + ")")) << c.w << "x" << c.h;
        // Strictly taller than wide: the 1920x1920 case counts as landscape and must have no
        // transform, even though its rotation is "270".
        const bool portrait = c.h > c.w;
        // The search is case-sensitive, so "transform" does not match inside "SetTransform" and
        // both spellings have to be looked for.
        EXPECT_EQ(s.find("transform") != std::string::npos || s.find("SetTransform") != std::string::npos, portrait);
    }
}

// In portrait the axes swap. With "270", native x is target height - y - height: 1920 - 0 - 100 =
// 1820, and native y is x. With "90", native x is y, and native y is target width - x - width.
// Scaling comes last and drops the fraction: (2160 - 10 - 301) / 2 = 924, whereas halving each
// term first would give 925. Negative values round towards zero, so -101 becomes -50.
TEST(AutorunFrame, NativeRectanglesPerOrientation) {
    struct Case {
        std::uint32_t w, h;
        std::string rotation;
        int x, y, rw, rh;
        std::string native;
    } cases[] = {
        {1080, 1920, "270", 0, 0, 1080, 100, "1820, 0, 100, 1080"},
        {1080, 1920, "90", 0, 0, 1080, 100, "0, 0, 100, 1080"},
        {3840, 2160, "90", 101, 51, 640, 361, "50, 25, 320, 180"},
        {3840, 2160, "90", -101, -51, 640, 361, "-50, -25, 320, 180"},
        {2160, 3840, "90", 10, 20, 301, 401, "10, 924, 200, 150"},
        // Far outside the canvas: computed in 64 bits, not wrapped.
        {1080, 1920, "90", -2147483647 - 1, 0, -2147483647 - 1, 10, "0, 4294968376, 10, -2147483648"},
        {1080, 1920, "270", 0, 2147483647, 10, 2147483647, "-4294965374, 0, 2147483647, 10"},
    };
    for (const auto& c : cases) {
        Design d = base_design();
        d.target_width = c.w;
        d.target_height = c.h;
        d.rotation_direction = c.rotation;
        d.widgets = {widget(WidgetKind::Html, "u", c.x, c.y, c.rw, c.rh)};
        const std::string s = generate(d);
        EXPECT_TRUE(has_line(s, "    html1Rect = CreateObject(\"roRectangle\", " + c.native + ")"))
            << c.w << "x" << c.h << " " << c.x << "," << c.y;
        // The script also keeps the position in design coordinates, neither rotated nor scaled: x
        // = 101 on a 3840x2160 target is 101 here but 50 in the rectangle.
        EXPECT_TRUE(has_line(s, "    html1CurX = " + std::to_string(c.x)));
    }
}

TEST(AutorunFrame, WidgetNamesCountPerKind) {
    std::vector<Widget> ws = {widget(WidgetKind::Rss, "a"), widget(WidgetKind::Html, "b"), widget(WidgetKind::Html, "c"),
                              widget(WidgetKind::Rss, "d")};
    // Each kind has its own counter starting at 1, and the names come back in widget order: the
    // fourth widget is the second RSS one, hence rss2.
    EXPECT_EQ(widget_variable_names(ws), (std::vector<std::string>{"rss1", "html1", "html2", "rss2"}));
    EXPECT_TRUE(widget_variable_names({}).empty());
    // Names are quoted in the order given, and the extra argument is appended as it stands, so it
    // has to bring its own quotes.
    EXPECT_EQ(quoted_target_names({{"html1", ElementKind::Html}, {"background", ElementKind::Background}}, "\"display\""),
              (std::vector<std::string>{"\"html1\"", "\"background\"", "\"display\""}));
}

// The layout mode decides which layer is shown at start and where graphics sit relative to video.
// Neither shows no layer, but still puts graphics at the back.
TEST(AutorunBlocks, LayoutModesDecideWhatStartsVisible) {
    struct Case {
        LayoutMode mode;
        bool bg_show, ov_show;
        std::string zorder;
    } cases[] = {
        {LayoutMode::Background, true, false, "back"},
        {LayoutMode::Overlay, false, true, "front"},
        {LayoutMode::Neither, false, false, "back"},
    };
    for (const auto& c : cases) {
        Design d = base_design();
        d.background.kind = BackgroundKind::Image;
        d.background.image_path = "/x/pic.Jpeg";
        d.overlay.image_path = "/x/o.png";
        d.layout_mode = c.mode;
        std::string s = generate(d);
        // The image is loaded in each mode, even when it starts hidden. The source's ".Jpeg"
        // ending becomes "jpg" in the file name on the card.
        EXPECT_TRUE(has_line(s, "        bgImg.DisplayFile({ filename: \"sd:/bg.jpg\", mode: 3 })"));
        EXPECT_EQ(has_line(s, "        bgImg.Show()"), c.bg_show);
        EXPECT_EQ(has_line(s, "        overlayImg.Show()"), c.ov_show);
        // Without a video there is nothing to order graphics against, so the call must be absent;
        // the same design with one video must have it.
        EXPECT_EQ(s.find("SetGraphicsZorder"), std::string::npos);
        d.videos = {video("rtsp://127.0.0.1/a")};
        s = generate(d);
        EXPECT_TRUE(has_line(s, "    vm.SetGraphicsZorder(\"" + c.zorder + "\")"));
    }
}

// A path or address of nothing but spaces and tabs counts as not set. With no overlay picture, the
// script has no overlayImg at all, starts overlayHtml hidden despite the overlay layout, and lists
// a request for overlay_show among the ignored ones.
TEST(AutorunBlocks, BlankOverlayPathsAndUrls) {
    Design d = base_design();
    d.overlay.image_path = " \t ";
    d.layout_mode = LayoutMode::Overlay;
    std::string s = generate(d);
    EXPECT_EQ(s.find("overlayImg"), std::string::npos);
    EXPECT_TRUE(has_line(s, "        overlayHtml.Hide()"));
    EXPECT_TRUE(has_line(s, "                        apiIgnored.Push(\"overlay_show\")"));

    d.overlay.kind = OverlayKind::Html;
    d.overlay.html_url = "  ";
    EXPECT_TRUE(has_line(generate(d), "        overlayHtml.Hide()"));
    d.overlay.html_url = "https://o/";
    EXPECT_TRUE(has_line(generate(d), "        overlayHtml.Show()"));

    // An HTML background leaves out the image object entirely, starts its page visible, and passes
    // variable updates on to it.
    Design b = base_design();
    b.background.kind = BackgroundKind::Html;
    s = generate(b);
    EXPECT_EQ(s.find("bgImg"), std::string::npos);
    EXPECT_TRUE(has_line(s, "        bgHtml.Show()"));
    EXPECT_TRUE(has_line(s, "                If Type(bgHtml) <> \"Invalid\" then bgHtml.InjectJavaScript(varsPayload)"));
}

// Suppressing popups brings a desktop user agent along with its script; reloading adds only a
// script. With both, the popup script has to come first in the list.
TEST(AutorunBlocks, HtmlWidgetInjectionsAndAgent) {
    struct Case {
        bool popups, reload;
        bool agent;
        std::vector<std::string> scripts;
    } cases[] = {
        {false, false, false, {}},
        {false, true, false, {"reload"}},
        {true, false, true, {"popup"}},
        {true, true, true, {"popup", "reload"}},
    };
    for (const auto& c : cases) {
        Design d = base_design();
        Widget w = widget(WidgetKind::Html, "https://e/");
        w.suppress_popups = c.popups;
        w.auto_reload = c.reload;
        d.widgets = {w};
        // The reload interval is given in minutes, so 1 turns into the 60000 milliseconds expected
        // below.
        const std::string s = generate(d, 2, 1);
        EXPECT_EQ(s.find("user_agent: \"Mozilla/5.0 (Macintosh;") != std::string::npos, c.agent);
        std::string injection;
        for (const auto& which : c.scripts) {
            if (!injection.empty()) injection += ", ";
            injection += "{ source: \"" +
                         (which == "popup" ? std::string(popup_suppression_script())
                                           : std::string("(function(){setTimeout(function(){location.reload();},60000);})();")) +
                         "\" }";
        }
        // With no scripts the whole property has to be missing, not present with an empty list.
        if (c.scripts.empty()) {
            EXPECT_EQ(s.find("javascript_injection"), std::string::npos);
        } else {
            EXPECT_TRUE(has_line(s, "        javascript_injection: { document_creation: [" + injection + "] }"));
        }
    }
    // RSS widgets get neither the agent nor the HTML scripts, whatever their flags.
    Design d = base_design();
    // Both flags are set on purpose, to show that they have no effect for this kind. Its page
    // starts as about:blank, not at the feed's address.
    Widget r = widget(WidgetKind::Rss, "https://f/");
    r.suppress_popups = r.auto_reload = true;
    d.widgets = {r};
    const std::string s = generate(d);
    EXPECT_EQ(s.find("user_agent"), std::string::npos);
    EXPECT_EQ(s.find("location.reload"), std::string::npos);
    EXPECT_TRUE(has_line(s, "        url: \"about:blank\""));
}

// Minutes become milliseconds: 15 * 60000 = 900000. 35791 minutes is the last whole value that
// fits the signed 32-bit timer range, at 2147460000; one more would give 2147520000. Wrapped to 32
// bits, 71583 minutes would end up as 12704 ms, a reload about every 13 seconds.
TEST(AutorunBlocks, TimerDelaysStayWithinBrowserRange) {
    EXPECT_EQ(reload_script(15), "(function(){setTimeout(function(){location.reload();},900000);})();");
    EXPECT_EQ(reload_script(35791), "(function(){setTimeout(function(){location.reload();},2147460000);})();");
    // 71583 minutes would wrap a 32-bit product; anything past the timer range is capped.
    EXPECT_EQ(reload_script(71583), "(function(){setTimeout(function(){location.reload();},2147483647);})();");
    EXPECT_EQ(reload_script(4294967295u), "(function(){setTimeout(function(){location.reload();},2147483647);})();");
}

// Applies the change to a fresh RSS widget and returns its ticker page script directly, without a
// surrounding design or its validation.
std::string ticker_for(const std::function<void(Widget&)>& change) {
    Widget w = widget(WidgetKind::Rss, "https://f/");
    change(w);
    return rss_ticker_script(w);
}

// Seconds become milliseconds, raised to at least 1000 and capped at 2147483647; 4294968 seconds
// would wrap to 704 ms in 32 bits. Text that comes from the address must not be filled in again: a
// placeholder name inside the feed URL stays as written while the template's own becomes 8000.
TEST(RssTicker, PlaceholderValues) {
    struct Case {
        const char* what;
        std::function<void(Widget&)> change;
        std::vector<std::string> present;
    } cases[] = {
        {"defaults", [](Widget&) {},
         {"var FEED='https://f/';", "var ROTATE_MS=8000;", "var MODE='top';", "font-size:3.96vh", "marginBottom='0px'",
          "justify-content:flex-end"}},
        {"interval 0", [](Widget& w) { w.interval_seconds = 0; }, {"var ROTATE_MS=1000;"}},
        {"interval capped", [](Widget& w) { w.interval_seconds = 4294967295u; }, {"var ROTATE_MS=2147483647;"}},
        {"interval past 32 bits", [](Widget& w) { w.interval_seconds = 4294968; }, {"var ROTATE_MS=2147483647;"}},
        {"sizes",
         [](Widget& w) {
             w.title_font_size = RssFontSize::Small;
             w.lead_font_size = RssFontSize::ExtraLarge;
         },
         {"#rss-title{font-size:2.70vh", "#rss-lead{font-size:6.66vh"}},
        {"smallest and large",
         [](Widget& w) {
             w.title_font_size = RssFontSize::ExtraSmall;
             w.lead_font_size = RssFontSize::Large;
         },
         {"#rss-title{font-size:1.44vh", "#rss-lead{font-size:5.22vh"}},
        {"centred left",
         [](Widget& w) {
             // A bottom margin of -1 is a marker for vertical centring, not a distance: the text
             // is centred and the margin written out is 0.
             w.bottom_margin_px = -1;
             w.picture_location = RssPictureLocation::Left;
         },
         {"marginBottom='0px'", "justify-content:center;padding", "justify-content:center}", "var MODE='left';"}},
        {"-1 with top is not centred",
         [](Widget& w) {
             // With the picture on top the marker does not centre: the text stays at the bottom,
             // with a margin of 0.
             w.bottom_margin_px = -1;
             w.picture_location = RssPictureLocation::Top;
         },
         {"marginBottom='0px'", "justify-content:flex-end;padding"}},
        {"-5 with none",
         [](Widget& w) {
             // Other negative margins are simply raised to 0.
             w.bottom_margin_px = -5;
             w.picture_location = RssPictureLocation::None;
         },
         {"marginBottom='0px'", "justify-content:flex-end;padding", "var MODE='none';"}},
        {"30 with none",
         [](Widget& w) {
             w.bottom_margin_px = 30;
             w.picture_location = RssPictureLocation::None;
         },
         {"marginBottom='30px'", "justify-content:flex-end"}},
        {"escaped feed url", [](Widget& w) { w.url = "https://f/it's\r\n\\"; }, {"var FEED='https://f/it\\'s\\r\\n\\\\';"}},
        {"placeholder name inside the url", [](Widget& w) { w.url = "https://f/__ROTATE_MS__/__RSS_TEXT_JUSTIFY__"; },
         {"var FEED='https://f/__ROTATE_MS__/__RSS_TEXT_JUSTIFY__';", "var ROTATE_MS=8000;"}},
    };
    for (const auto& c : cases) {
        const std::string t = ticker_for(c.change);
        for (const auto& p : c.present) EXPECT_NE(t.find(p), std::string::npos) << c.what << ": " << p;
        // The ticker ends up inside a BrightScript string literal, which cannot span lines. The
        // line break in the escaped feed URL must therefore come out as the characters \r\n, not
        // as real control characters.
        EXPECT_EQ(t.find('\n'), std::string::npos) << c.what;
    }
    // The template itself can always be embedded: only values could break it.
    EXPECT_EQ(std::string(rss_ticker_template()).find_first_of("\"\r\n"), std::string::npos);
    EXPECT_EQ(std::string(popup_suppression_script()).find_first_of("\"\r\n"), std::string::npos);
}

// Event handling is written only for what a design contains. The plain one has no video or
// datagram events and no variables socket, yet still creates the API server. The second one adds
// two videos and two widgets in portrait, and each video restarts with the transform of the chosen
// rotation.
TEST(AutorunLoop, SectionsFollowTheDesign) {
    Design d = base_design();
    std::string s = generate(d);
    EXPECT_EQ(s.find("roVideoEvent"), std::string::npos);
    EXPECT_EQ(s.find("roDatagramEvent"), std::string::npos);
    EXPECT_EQ(s.find("varsSocket"), std::string::npos);
    EXPECT_NE(s.find("apiServer = CreateObject"), std::string::npos);

    d.target_width = 1080;
    d.target_height = 1920;
    d.rotation_direction = "270";
    d.videos = {video("a"), video("b")};
    d.widgets = {widget(WidgetKind::Rss, "f"), widget(WidgetKind::Html, "h")};
    s = generate(d);
    // Each video needs its own branch, matched by its identifier, so that the end of one stream
    // restarts that stream and not the other.
    for (const char* n : {"video1", "video2"}) {
        const std::string v = n;
        EXPECT_TRUE(has_line(s, "                    If videoEndedSourceId = " + v + ".GetIdentity() then"));
        EXPECT_TRUE(has_line(s, "                            " + v + ".PlayFile({ rtsp: " + v +
                                    "RestartStream, transform: \"rot270\", loopmode: \"noloop\" })"));
    }
    EXPECT_TRUE(has_line(s, "                If Type(rss1) <> \"Invalid\" then rss1.InjectJavaScript(varsPayload)"));
    EXPECT_TRUE(has_line(s, "                If Type(html1) <> \"Invalid\" then html1.InjectJavaScript(varsPayload)"));
    // This design sets no overlay page, so variable updates must not be sent to one.
    EXPECT_EQ(s.find("overlayHtml.InjectJavaScript"), std::string::npos);
    EXPECT_TRUE(s.size() > 1 && s.substr(s.size() - 9) == "\nEnd Sub\n");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the script begins with its main procedure.
    EXPECT_EQ(s.rfind("Sub Main()\n", 0), 0u);
    EXPECT_EQ(s.find('\r'), std::string::npos);
    EXPECT_EQ(s.find('\t'), std::string::npos);
}

}  // namespace
}  // namespace zr
