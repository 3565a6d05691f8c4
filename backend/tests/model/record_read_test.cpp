/*
 * Feeds JSON to the record readers and compares the resulting records or the exact fault messages.
 * Small builders wrap the entry under test in an otherwise complete design, so that only that
 * entry can decide the outcome. Design cases mostly go down two paths, straight from text and
 * through a parsed tree, and the second is itself read by copy and by move. Text faults end in a
 * position, which the shared helper skips and one test checks exactly. Player and feedback records
 * are read from parsed trees alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/model/json_io.hpp"

namespace zr {
namespace {

// The smallest background the readers accept: kind has no default, the other four fields do. It
// has no outer braces, so it can be spliced into any design text.
const std::string kBg = R"("background":{"kind":"color"})";

// A design holding id, name and background, then the given entries.
std::string design_with(const std::string& extra) {
    // With nothing extra the comma is left out too, since a trailing comma is itself a fault. That
    // bare form is 51 bytes long, which the position cases rely on.
    return R"({"id":"d","name":"n",)" + kBg + (extra.empty() ? "" : "," + extra) + "}";
}
// Holds exactly the six widget fields without a default, so an empty extra still reads. Passing
// one of those six again makes a duplicate key.
std::string widget_with(const std::string& extra) {
    return design_with(R"("widgets":[{"id":"w","x":1,"y":2,"width":3,"height":4,"url":"u")" +
                       (extra.empty() ? "" : "," + extra) + "}]");
}
// Same scheme for a video window: the six fields given here are required, and the aspect ratio and
// preview flag may be added.
std::string video_with(const std::string& extra) {
    return design_with(R"("videos":[{"id":"v","x":1,"y":2,"width":3,"height":4,"sourceUrl":"rtsp://cam")" +
                       (extra.empty() ? "" : "," + extra) + "}]");
}
// Replaces the whole background value, for cases that design_with can't express because it already
// holds one.
std::string background_is(const std::string& bg) { return R"({"id":"d","name":"n","background":)" + bg + "}"; }

// The value path, read by copy and by moving out of a tree given up: both must read alike.
Result<Design> via_value(const std::string& text) {
    const Json tree = Json::parse(text);
    auto copied = read_design_value(tree);
    // The taking reader may empty the tree it is given, so it works on a copy and the original
    // stays whole.
    Json given = tree;
    auto taken = take_design_value(std::move(given));
    // EXPECT is needed here, as the fatal ASSERT forms return without a value and don't compile in
    // a function that returns one.
    EXPECT_EQ(taken.ok(), copied.ok()) << text;
    // Values or errors are compared only when both reads ended alike; a mismatch has been reported
    // by the line above.
    if (copied.ok() && taken.ok()) {
        EXPECT_EQ(*taken, *copied) << text;
    } else if (!copied.ok() && !taken.ok()) {
        EXPECT_EQ(taken.error(), copied.error()) << text;
    }
    return copied;
}

// The text path appends a position; the value path never does.
void expect_text_fault(const std::string& text, const std::string& message) {
    auto r = read_design_text(text);
    // This returns from the helper alone, so the calling test carries on with its next check.
    ASSERT_FALSE(r.ok()) << text;
    // A match at index 0 means the error starts with the message. Because " at line " is part of
    // what is sought, the message must be complete and not merely a beginning, while the line and
    // column stay unchecked.
    EXPECT_EQ(r.error().rfind(message + " at line ", 0), 0u) << "got: " << r.error() << "\nfor: " << text;
}

struct FaultCase {
    // Names the case in failure output; it has no part in the comparison.
    const char* what;
    std::string json;
    std::string message;        // both paths
    // Empty means the value path must give the same message as the text path.
    std::string value_message;  // value path, when it differs
};

// Where a document has several faults, the paths may report different ones. The text path stops at
// the first in reading order, the value path at the first in key order. With targetWidth -1
// written before background 5, the text path blames the width and the value path the background,
// whose key sorts first.
TEST(DesignRead, FaultsCarryTheSameMessageOnBothPaths) {
    // Repeated in several expectations, in the order the message must list the names.
    const std::string modes = "one of `background`, `overlay`, `neither`";
    // In the array form, a missing element with a default is passed over and the reported length
    // is the index of the first required one. ["d","n"] therefore gives length 6: indexes 2 to 5
    // have defaults and the background at 6 has none. A widget array of only an id gives 2, since
    // kind at 1 has a default and x does not. Surplus elements are "trailing characters" to the
    // text path and a length fault to the value path.
    const FaultCase cases[] = {
        {"text field null", design_with(R"("rotationDirection":null)"), "invalid type: null, expected a string", ""},
        {"frameRate null", design_with(R"("frameRate":null)"), "invalid type: null, expected a string", ""},
        {"negative size", design_with(R"("targetWidth":-1920)"), "invalid value: integer `-1920`, expected u32", ""},
        {"fraction", design_with(R"("targetWidth":1920.5)"), "invalid type: floating point `1920.5`, expected u32", ""},
        {"whole fraction", design_with(R"("targetWidth":1920.0)"), "invalid type: floating point `1920.0`, expected u32", ""},
        {"exponent", design_with(R"("targetHeight":1e3)"), "invalid type: floating point `1000.0`, expected u32", ""},
        {"above u32", design_with(R"("targetWidth":4294967296)"), "invalid value: integer `4294967296`, expected u32", ""},
        {"beyond 64 bits", design_with(R"("targetWidth":123456789012345678901234)"),
         "invalid type: floating point `1.2345678901234569e+23`, expected u32", ""},
        {"numeric string", design_with(R"("targetWidth":"1920")"), "invalid type: string \"1920\", expected u32", ""},
        {"id not text", design_with(R"("frameRate":true)"), "invalid type: boolean `true`, expected a string", ""},
        {"name is a map", R"({"id":"d","name":{"a":1},)" + kBg + "}", "invalid type: map, expected a string", ""},
        {"name is a list", R"({"id":"d","name":[1],)" + kBg + "}", "invalid type: sequence, expected a string", ""},
        {"unknown mode", design_with(R"("layoutMode":"Overlay")"), "unknown variant `Overlay`, expected " + modes, ""},
        {"mode number", design_with(R"("layoutMode":1)"), "expected value",
         "invalid type: integer `1`, expected string or map"},
        {"mode null", design_with(R"("layoutMode":null)"), "expected value", "invalid type: null, expected string or map"},
        {"mode with two keys", design_with(R"("layoutMode":{"neither":null,"overlay":null})"), "expected value",
         "invalid value: map, expected map with a single key"},
        {"mode empty map", design_with(R"("layoutMode":{})"), "expected value",
         "invalid value: map, expected map with a single key"},
        {"mode unit not null", design_with(R"("layoutMode":{"neither":1})"), "invalid type: integer `1`, expected unit", ""},
        {"mode map unknown name", design_with(R"("layoutMode":{"Neither":null})"),
         "unknown variant `Neither`, expected " + modes, ""},
        {"no id nor background", R"({"name":"n"})", "missing field `id`", ""},
        {"no background", R"({"id":"d","name":"n"})", "missing field `background`", ""},
        {"faulty entry before absent key", R"({"id":"d","targetWidth":-1,)" + kBg + "}",
         "invalid value: integer `-1`, expected u32", ""},
        {"first fault in order", R"({"id":"d","name":"n","targetWidth":-1,"background":5})",
         "invalid value: integer `-1`, expected u32", "invalid type: integer `5`, expected struct Background"},
        {"overlay null", design_with(R"("overlay":null)"), "invalid type: null, expected struct Overlay", ""},
        {"background string", background_is(R"("color")"), "invalid type: string \"color\", expected struct Background", ""},
        {"widgets null", design_with(R"("widgets":null)"), "invalid type: null, expected a sequence", ""},
        {"widgets map", design_with(R"("widgets":{})"), "invalid type: map, expected a sequence", ""},
        {"widget null", design_with(R"("widgets":[null])"), "invalid type: null, expected struct Widget", ""},
        {"videos null", design_with(R"("videos":null)"), "invalid type: null, expected a sequence", ""},
        {"video null", design_with(R"("videos":[null])"), "invalid type: null, expected struct VideoWindow", ""},
        {"design number", "5", "invalid type: integer `5`, expected struct Design", ""},
        {"design null", "null", "invalid type: null, expected struct Design", ""},
        {"design string", "\"x\"", "invalid type: string \"x\", expected struct Design", ""},
        {"empty array form", "[]", "invalid length 0, expected struct Design with 11 elements", ""},
        {"array form, id only", R"(["d"])", "invalid length 1, expected struct Design with 11 elements", ""},
        {"array form, id and name", R"(["d","n"])", "invalid length 6, expected struct Design with 11 elements", ""},
        {"array form, six", R"(["d","n",1,2,"90","60p"])", "invalid length 6, expected struct Design with 11 elements", ""},
        {"array form, twelve", R"(["d","n",1,2,"90","60p",{"kind":"color"},{},"overlay",[],[],1])",
         "trailing characters", "invalid length 12, expected fewer elements in array"},
        {"array form element type", R"(["d","n",-5])", "invalid value: integer `-5`, expected u32", ""},

        // Widget
        {"widget without url", design_with(R"("widgets":[{"id":"w","x":1,"y":2,"width":3,"height":4}])"),
         "missing field `url`", ""},
        {"widget without x nor url", design_with(R"("widgets":[{"id":"w","y":2,"width":3,"height":4}])"),
         "missing field `x`", ""},
        {"widget kind in capitals", widget_with(R"("kind":"RSS")"), "unknown variant `RSS`, expected `html` or `rss`", ""},
        {"widget x whole fraction", widget_with(R"("bottomMarginPx":10.0)"),
         "invalid type: floating point `10.0`, expected i32", ""},
        {"widget x above i32", design_with(R"("widgets":[{"id":"w","x":2147483648,"y":2,"width":3,"height":4,"url":"u"}])"),
         "invalid value: integer `2147483648`, expected i32", ""},
        {"widget x below i32", design_with(R"("widgets":[{"id":"w","x":-2147483649,"y":2,"width":3,"height":4,"url":"u"}])"),
         "invalid value: integer `-2147483649`, expected i32", ""},
        {"interval negative", widget_with(R"("intervalSeconds":-1)"), "invalid value: integer `-1`, expected u32", ""},
        {"boolean null", widget_with(R"("autoReload":null)"), "invalid type: null, expected a boolean", ""},
        {"boolean as number", widget_with(R"("suppressPopups":0)"), "invalid type: integer `0`, expected a boolean", ""},
        {"font size unknown", widget_with(R"("titleFontSize":"huge")"),
         "unknown variant `huge`, expected one of `extraSmall`, `small`, `medium`, `large`, `extraLarge`", ""},
        {"picture location unknown", widget_with(R"("pictureLocation":"bottom")"),
         "unknown variant `bottom`, expected one of `none`, `left`, `top`, `right`, `background`", ""},
        {"key order decides (value) / text order decides (text)",
         design_with(R"("widgets":[{"id":"w","y":"5","kind":1,"x":1,"width":3,"height":4,"url":"u"}])"),
         "invalid type: string \"5\", expected i32", "invalid type: integer `1`, expected string or map"},
        {"widget array, id only", design_with(R"("widgets":[["w"]])"),
         "invalid length 2, expected struct Widget with 15 elements", ""},
        {"widget array, empty", design_with(R"("widgets":[[]])"),
         "invalid length 0, expected struct Widget with 15 elements", ""},
        {"widget array, four", design_with(R"("widgets":[["w","html",1,2]])"),
         "invalid length 4, expected struct Widget with 15 elements", ""},
        {"widget array, sixteen",
         design_with(R"("widgets":[["w","html",1,2,3,4,"u",false,false,false,"small","small",8,"top",0,1]])"),
         "trailing characters", "invalid length 16, expected fewer elements in array"},

        // VideoWindow
        {"aspect ratio unknown", video_with(R"("aspectRatio":"16:10")"),
         "unknown variant `16:10`, expected one of `4:3`, `16:9`, `21:9`, `free`", ""},
        {"aspect ratio case", video_with(R"("aspectRatio":"FREE")"),
         "unknown variant `FREE`, expected one of `4:3`, `16:9`, `21:9`, `free`", ""},
        {"aspect ratio null", video_with(R"("aspectRatio":null)"), "expected value",
         "invalid type: null, expected string or map"},
        {"video x string", design_with(R"("videos":[{"id":"v","x":"12","y":2,"width":3,"height":4,"sourceUrl":"s"}])"),
         "invalid type: string \"12\", expected i32", ""},
        {"video x fraction", design_with(R"("videos":[{"id":"v","x":12.5,"y":2,"width":3,"height":4,"sourceUrl":"s"}])"),
         "invalid type: floating point `12.5`, expected i32", ""},
        {"video without id nor url", design_with(R"("videos":[{"x":1,"y":2,"width":3,"height":4}])"),
         "missing field `id`", ""},
        {"video preview not boolean", video_with(R"("previewContent":"yes")"),
         "invalid type: string \"yes\", expected a boolean", ""},
        {"video array, id only", design_with(R"("videos":[["v"]])"),
         "invalid length 1, expected struct VideoWindow with 8 elements", ""},

        // Background and Overlay
        {"background without kind", background_is("{}"), "missing field `kind`", ""},
        {"background kind case", background_is(R"({"kind":"Color"})"),
         "unknown variant `Color`, expected one of `color`, `image`, `html`", ""},
        {"background kind number", background_is(R"({"kind":2})"), "expected value",
         "invalid type: integer `2`, expected string or map"},
        {"mode above u8", background_is(R"({"kind":"color","mode":256})"), "invalid value: integer `256`, expected u8", ""},
        {"mode negative", background_is(R"({"kind":"color","mode":-1})"), "invalid value: integer `-1`, expected u8", ""},
        {"mode whole fraction", background_is(R"({"kind":"color","mode":2.0})"),
         "invalid type: floating point `2.0`, expected u8", ""},
        {"mode null", background_is(R"({"kind":"color","mode":null})"), "invalid type: null, expected u8", ""},
        {"colour not text", background_is(R"({"kind":"color","color":255})"), "invalid type: integer `255`, expected a string", ""},
        {"empty background array", background_is("[]"), "invalid length 0, expected struct Background with 5 elements", ""},
        {"background array, six", background_is(R"(["color","#fff","",3,"",1])"), "trailing characters",
         "invalid length 6, expected fewer elements in array"},
        {"overlay kind unknown", design_with(R"("overlay":{"kind":"video"})"),
         "unknown variant `video`, expected `image` or `html`", ""},
        {"overlay x fraction", design_with(R"("overlay":{"x":1.5})"), "invalid type: floating point `1.5`, expected i32", ""},
        {"overlay array, eight", design_with(R"("overlay":["image","","",1,2,3,4,5])"), "trailing characters",
         "invalid length 8, expected fewer elements in array"},
        {"overlay string", design_with(R"("overlay":"image")"), "invalid type: string \"image\", expected struct Overlay", ""},
    };
    // Number cases turn on how the number is written, not just its value: 1920.0 and 1e3 are
    // floating point and refused, 4294967296 is one above the u32 range, and an integer too long
    // for 64 bits is reported as floating point.
    for (const auto& c : cases) {
        // Attaches the case name to every failure until the end of this round, including those
        // raised inside the two helpers.
        SCOPED_TRACE(c.what);
        expect_text_fault(c.json, c.message);
        auto v = via_value(c.json);
        // Ends the whole test at the first value that reads when it shouldn't, because the error
        // below exists only on failure.
        ASSERT_FALSE(v.ok());
        EXPECT_EQ(v.error(), c.value_message.empty() ? c.message : c.value_message);
    }
}

// An absent key and a null are different things here: absence gives the default, while null is a
// type fault in the cases above.
TEST(DesignRead, AbsentKeysTakeTheirDefaults) {
    // Both list entries must have one type for auto to be deduced. The unary plus turns the
    // captureless lambda into a plain function pointer like read_design_text.
    for (auto read : {read_design_text, +[](std::string_view t) { return via_value(std::string(t)); }}) {
        auto d = read(design_with(""));
        ASSERT_TRUE(d.ok()) << d.error();
        // Only id and name are set, so the struct's own initialisers have to agree with the
        // defaults the reader applies.
        Design want;
        want.id = "d";
        want.name = "n";
        EXPECT_EQ(*d, want);
        // Literal values are checked as well, since the comparison above would still pass if the
        // struct and the reader changed together.
        EXPECT_EQ(d->target_width, 1920u);
        EXPECT_EQ(d->target_height, 1080u);
        EXPECT_EQ(d->rotation_direction, "90");
        EXPECT_EQ(d->frame_rate, "60p");
        // Without an overlay key the rectangle is all zeros. This differs from an empty overlay
        // object, which takes the default rectangle of 480 by 270 at 720, 405.
        EXPECT_EQ(d->overlay, (Overlay{OverlayKind::Image, "", "", 0, 0, 0, 0}));
        EXPECT_EQ(d->layout_mode, LayoutMode::Background);
        EXPECT_EQ(d->background, (Background{BackgroundKind::Color, "#000000", "", 3, ""}));
    }
}

// Inputs that read, the same on both paths, with what they must give.
TEST(DesignRead, AcceptedFormsOnBothPaths) {
    struct Case {
        const char* what;
        std::string json;
        // Runs on the text result only; the value result is then compared with that one, so each
        // expectation is written once.
        std::function<void(const Design&)> check;
    };
    const Case cases[] = {
        {"size bounds", design_with(R"("targetWidth":0,"targetHeight":4294967295)"),
         [](const Design& d) {
             // 0 and 4294967295 are the two ends of u32, and both must be accepted.
             EXPECT_EQ(d.target_width, 0u);
             EXPECT_EQ(d.target_height, 4294967295u);
         }},
        {"key case differs", design_with(R"("TargetWidth":5)"), [](const Design& d) { EXPECT_EQ(d.target_width, 1920u); }},
        {"mode as single-key map", design_with(R"("layoutMode":{"neither":null})"),
         [](const Design& d) { EXPECT_EQ(d.layout_mode, LayoutMode::Neither); }},
        {"unknown keys of any shape", design_with(R"("extra":{"a":[1,{"b":[[],{}]},null,true,-2.5e-3,"s"]},"extra":1)"),
         [](const Design& d) { EXPECT_EQ(d.name, "n"); }},
        {"empty overlay object takes overlay defaults", design_with(R"("overlay":{})"),
         [](const Design& d) { EXPECT_EQ(d.overlay, Overlay{}); }},
        {"html overlay keeps default rectangle", design_with(R"("overlay":{"kind":"html","htmlUrl":"http://h"})"),
         [](const Design& d) {
             // Only kind and htmlUrl are given. Once an overlay object is present, its missing
             // fields take the overlay's own defaults and not the zeros used for an absent key.
             EXPECT_EQ(d.overlay, (Overlay{OverlayKind::Html, "", "http://h", 720, 405, 480, 270}));
         }},
        {"empty overlay array", design_with(R"("overlay":[])"), [](const Design& d) { EXPECT_EQ(d.overlay, Overlay{}); }},
        {"overlay negative x", design_with(R"("overlay":{"x":-100})"), [](const Design& d) { EXPECT_EQ(d.overlay.x, -100); }},
        {"background array of kind", background_is(R"(["image"])"),
         [](const Design& d) { EXPECT_EQ(d.background, (Background{BackgroundKind::Image, "#000000", "", 3, ""})); }},
        {"background mode kept beyond 3", background_is(R"({"kind":{"html":null},"mode":7,"color":"red"})"),
         [](const Design& d) {
             // The kind arrives as {"html":null}: a name as the single key of a map, with null as
             // its value, equals the plain string.
             EXPECT_EQ(d.background.kind, BackgroundKind::Html);
             // The reader checks the u8 range and nothing narrower, so 7 is kept and not clamped.
             EXPECT_EQ(d.background.mode, 7);
             // Colour text is stored as it stands; reading a design doesn't test whether it is a
             // valid colour.
             EXPECT_EQ(d.background.color, "red");
         }},
        {"legacy background keys ignored", background_is(R"({"kind":"image","fit":"cover","path":"/x"})"),
         [](const Design& d) { EXPECT_EQ(d.background.image_path, ""); }},
        {"design array of seven", R"(["d","n",1280,720,"90","60p",{"kind":"image"}])",
         [](const Design& d) {
             // Array elements go by position, so 1280 and 720 land in the third and fourth fields.
             // The array may stop after the background, the last field without a default.
             EXPECT_EQ(d.target_width, 1280u);
             EXPECT_EQ(d.target_height, 720u);
             EXPECT_EQ(d.background.kind, BackgroundKind::Image);
             // An array that ends early treats the overlay like an absent key, with a rectangle of
             // zeros.
             EXPECT_EQ(d.overlay, (Overlay{OverlayKind::Image, "", "", 0, 0, 0, 0}));
         }},
        {"widget defaults", widget_with(""),
         [](const Design& d) {
             // Must stop here on a wrong count, since the lines below index into the list. Inside
             // a lambda it leaves the lambda only.
             ASSERT_EQ(d.widgets.size(), 1u);
             // The expected widget starts from the struct defaults and fills in the six required
             // fields, so the comparison covers every default at once.
             Widget w;
             w.id = "w";
             w.x = 1;
             w.y = 2;
             w.width = 3;
             w.height = 4;
             w.url = "u";
             EXPECT_EQ(d.widgets[0], w);
             // These look at the local widget, which the comparison above ties to the one that was
             // read.
             EXPECT_EQ(w.interval_seconds, 8u);
             EXPECT_EQ(w.picture_location, RssPictureLocation::Top);
             EXPECT_EQ(w.title_font_size, RssFontSize::Medium);
         }},
        {"widget array form", design_with(R"("widgets":[["w","rss",0,0,320,180,"feed.xml"]])"),
         [](const Design& d) {
             // Seven elements reach as far as url, the last required field. Kind comes second in
             // the array, so leaving it out would shift every later value by one.
             ASSERT_EQ(d.widgets.size(), 1u);
             EXPECT_EQ(d.widgets[0].kind, WidgetKind::Rss);
             EXPECT_EQ(d.widgets[0].width, 320);
             EXPECT_EQ(d.widgets[0].url, "feed.xml");
             EXPECT_EQ(d.widgets[0].interval_seconds, 8u);
         }},
        {"widget kind map, key case, bounds",
         design_with(R"("widgets":[{"id":"w","Kind":"rss","x":-40,"y":0,"width":0,"height":-5,"url":"","intervalSeconds":4294967295,"bottomMarginPx":-7},)"
                     R"({"id":"w","kind":{"rss":null},"x":2147483647,"y":-2147483648,"width":1,"height":1,"url":"u","intervalSeconds":0}])"),
         [](const Design& d) {
             // Both widgets carry the id "w" and both are kept: the reader doesn't ask for unique
             // ids.
             ASSERT_EQ(d.widgets.size(), 2u);
             // The key was written "Kind". Keys are matched by case, so it counts as unknown, is
             // ignored, and the default stays.
             EXPECT_EQ(d.widgets[0].kind, WidgetKind::Html);
             EXPECT_EQ(d.widgets[0].x, -40);
             // Sizes are checked only against the range of i32, so zero and negative values pass.
             EXPECT_EQ(d.widgets[0].height, -5);
             EXPECT_EQ(d.widgets[0].interval_seconds, 4294967295u);
             EXPECT_EQ(d.widgets[0].bottom_margin_px, -7);
             EXPECT_EQ(d.widgets[1].kind, WidgetKind::Rss);
             EXPECT_EQ(d.widgets[1].x, 2147483647);
             // Written as a subtraction because 2147483648 doesn't fit in an int, and negating it
             // would give a value of a wider type.
             EXPECT_EQ(d.widgets[1].y, -2147483647 - 1);
             EXPECT_EQ(d.widgets[1].interval_seconds, 0u);
         }},
        {"video defaults and lock map",
         design_with(R"("videos":[{"id":"v","x":1,"y":2,"width":3,"height":4,"sourceUrl":"s"},)"
                     R"({"id":"v2","x":-40,"y":0,"width":0,"height":1,"sourceUrl":"s","aspectRatio":{"21:9":null}}])"),
         [](const Design& d) {
             ASSERT_EQ(d.videos.size(), 2u);
             // The first video has neither of its optional keys, so this and the next line show
             // the defaults.
             EXPECT_EQ(d.videos[0].aspect_ratio, AspectRatioLock::Free);
             EXPECT_FALSE(d.videos[0].preview_content);
             // The single-key map form works for names such as "21:9" as well.
             EXPECT_EQ(d.videos[1].aspect_ratio, AspectRatioLock::Ratio21x9);
             EXPECT_EQ(d.videos[1].x, -40);
         }},
        {"video array of six", design_with(R"("videos":[["v",1,2,3,4,"rtsp://x"]])"),
         [](const Design& d) {
             // Video arrays have no kind element, so six values are enough to reach the source
             // address.
             ASSERT_EQ(d.videos.size(), 1u);
             EXPECT_EQ(d.videos[0].source_url, "rtsp://x");
             EXPECT_EQ(d.videos[0].aspect_ratio, AspectRatioLock::Free);
         }},
        // Longer than a string keeps inline, so that a move takes the text's own buffer.
        {"long texts in every string field",
         R"({"id":"design-0123456789abcdef","name":"Lobby screen, north wing","rotationDirection":"270-degrees-clockwise",)"
         R"("frameRate":"59.94p-interlaced-fields","background":{"kind":"html","color":"#102030 at half alpha",)"
         R"("imagePath":"/srv/images/background-1.jpg","htmlUrl":"https://content.example/background"},)"
         R"("overlay":{"imagePath":"/srv/images/overlay-2.png","htmlUrl":"https://content.example/overlay"},)"
         R"("widgets":[{"id":"widget-0123456789abcdef","x":1,"y":2,"width":3,"height":4,"url":"https://content.example/page/1"}],)"
         R"("videos":[{"id":"video-0123456789abcdef","x":1,"y":2,"width":3,"height":4,"sourceUrl":"rtsp://127.0.0.1:8554/cam0"}]})",
         [](const Design& d) {
             // Every text is checked by value here, and via_value then compares the moved result
             // with the copied one, so a string lost or left behind in a move would show.
             EXPECT_EQ(d.id, "design-0123456789abcdef");
             EXPECT_EQ(d.name, "Lobby screen, north wing");
             EXPECT_EQ(d.rotation_direction, "270-degrees-clockwise");
             EXPECT_EQ(d.frame_rate, "59.94p-interlaced-fields");
             // Mode is not in the input, so its default 3 must appear between the given texts.
             EXPECT_EQ(d.background, (Background{BackgroundKind::Html, "#102030 at half alpha",
                                                 "/srv/images/background-1.jpg", 3, "https://content.example/background"}));
             EXPECT_EQ(d.overlay.image_path, "/srv/images/overlay-2.png");
             EXPECT_EQ(d.overlay.html_url, "https://content.example/overlay");
             ASSERT_EQ(d.widgets.size(), 1u);
             EXPECT_EQ(d.widgets[0].id, "widget-0123456789abcdef");
             EXPECT_EQ(d.widgets[0].url, "https://content.example/page/1");
             ASSERT_EQ(d.videos.size(), 1u);
             EXPECT_EQ(d.videos[0].id, "video-0123456789abcdef");
             EXPECT_EQ(d.videos[0].source_url, "rtsp://127.0.0.1:8554/cam0");
         }},
        {"lists keep their order", design_with(R"("widgets":[["a","html",0,0,1,1,"1"],["b","html",0,0,1,1,"2"],["c","html",0,0,1,1,"3"]])"),
         [](const Design& d) {
             ASSERT_EQ(d.widgets.size(), 3u);
             // Joining the ids tests the order in one comparison: a swapped pair would give "bac",
             // for example.
             EXPECT_EQ(d.widgets[0].id + d.widgets[1].id + d.widgets[2].id, "abc");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = read_design_text(c.json);
        ASSERT_TRUE(t.ok()) << t.error();
        // Needs a successful read, which the ASSERT before it guarantees.
        c.check(*t);
        auto v = via_value(c.json);
        ASSERT_TRUE(v.ok()) << v.error();
        // Carries the checks over to the value path without running them a second time.
        EXPECT_EQ(*v, *t);
    }
}

// Uses the text reader alone. A second occurrence is a fault at any level, whether in the design,
// its background, a widget or a video, and even when both values are equal.
TEST(DesignRead, RepeatedKeysOnlyFailForFieldsOfTheRecord) {
    expect_text_fault(R"({"id":"d","name":"a","name":"a",)" + kBg + "}", "duplicate field `name`");
    expect_text_fault(background_is(R"({"kind":"color","mode":1,"mode":1})"), "duplicate field `mode`");
    expect_text_fault(design_with(R"("videos":[{"id":"v","x":1,"y":2,"width":3,"height":4,"height":4,"sourceUrl":"s"}])"),
                      "duplicate field `height`");
    // widget_with already holds "x":1, so adding the same entry makes the repetition.
    expect_text_fault(widget_with(R"("x":1)"), "duplicate field `x`");
    // A repeated field with a default is still a repetition.
    expect_text_fault(design_with(R"("layoutMode":"overlay","layoutMode":"overlay")"), "duplicate field `layoutMode`");
    // The key "note" is no field of the design, so its two values are skipped and neither is
    // counted.
    EXPECT_TRUE(read_design_text(design_with(R"("note":1,"note":{"x":[1]})")).ok());
}

// Lines start at 1, and an empty text stands at column 0. A value fault points at the last byte of
// the value: in the two-line case, two blanks, "id", a colon, a blank and the 5 make column 9. A
// missing field points at the closing brace, byte 21 of the first such case, and a duplicate at
// the end of the second key.
TEST(DesignRead, TextPositionsCountLinesAndBytes) {
    struct Case {
        std::string text;
        std::string message;
    };
    // A leading byte order mark is not skipped and fails as a value at column 1. The bare design
    // takes 51 bytes, so after one blank the stray x is column 53; after a newline the count
    // starts again at 1. A carriage return doesn't start a line of its own.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   \n  ", "EOF while parsing a value at line 2 column 2"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{\n  \"id\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 9"},
        {"{\r\n\"id\":5}", "invalid type: integer `5`, expected a string at line 2 column 6"},
        {R"({"id":"d","name":"n"})", "missing field `background` at line 1 column 21"},
        {"{\"id\":\"d\",\n\"name\":\"n\"\n}", "missing field `background` at line 3 column 1"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {design_with("") + " x", "trailing characters at line 1 column 53"},
        {design_with("") + "\n{}", "trailing characters at line 2 column 1"},
        {R"({"id":"d","targetWidth":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 26"},
        {R"({"id":"d","layoutMode":"x"})", "unknown variant `x`, expected one of `background`, `overlay`, `neither` at line 1 column 26"},
    };
    for (const auto& c : cases) {
        auto r = read_design_text(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // Compares the entire message, position included, unlike expect_text_fault.
        EXPECT_EQ(r.error(), c.message) << c.text;
    }
    // Whitespace may stand before or after the document; the empty string shows that the same
    // design reads without any.
    for (const char* ok : {"\n", " \t\r\n", ""}) {
        EXPECT_TRUE(read_design_text(design_with("") + ok).ok()) << ok;
        EXPECT_TRUE(read_design_text(std::string(ok) + design_with("")).ok()) << ok;
    }
}

// Many of these texts also lack required fields. The syntax fault must win, because a missing
// field can only be known once the closing brace is reached.
TEST(DesignRead, SyntaxMessages) {
    struct Case {
        std::string text;
        std::string message;
    };
    // End-of-input messages depend on what was due next: "[1" could still go on or close, so the
    // list is named, while "[1," owes another element, so a value is. Broken UTF-8 gets one
    // message for several forms: a stray \xff, the overlong pair C0 AF, the encoded surrogate ED
    // A0 80 and the cut-off E2 82. In escapes, a leading surrogate without its partner and a
    // trailing one on its own are told apart.
    const Case cases[] = {
        {R"({"id":"d")", "EOF while parsing an object"},
        {R"({"id" "d"})", "expected `:`"},
        {R"({"id":"d" "name":"n"})", "expected `,` or `}`"},
        {R"({"id":"d",})", "trailing comma"},
        {R"({5:1})", "key must be a string"},
        {R"({"x":tru})", "expected ident"},
        {R"({"x":nul})", "expected ident"},
        {R"({"x":[1 2]})", "expected `,` or `]`"},
        {R"({"x":[1,]})", "trailing comma"},
        {R"({"x":{"a":1,}})", "trailing comma"},
        {R"({"x":{"a" 1}})", "expected `:`"},
        {R"({"x":{1:1}})", "key must be a string"},
        {R"({"x":[1)", "EOF while parsing a list"},
        {R"({"x":{"a":1)", "EOF while parsing an object"},
        {R"({"x":)", "EOF while parsing a value"},
        {R"({"widgets":[)", "EOF while parsing a list"},
        {R"({"widgets":[["w","html",1,2,3,4,"u"],)", "EOF while parsing a value"},
        {R"({"x":[ )", "EOF while parsing a list"},
        {R"({"x":[1,)", "EOF while parsing a value"},
        {"[", "EOF while parsing a list"},
        {"[\"d\",", "EOF while parsing a value"},
        {R"({"widgets":[["w","html",1,2,3,4,"u"])", "EOF while parsing a list"},
        {R"({"id":"abc)", "EOF while parsing a string"},
        {R"({"id":"a\qb"})", "invalid escape"},
        {R"({"x":01})", "invalid number"},
        {R"({"x":1.})", "invalid number"},
        {R"({"x":-})", "invalid number"},
        {R"({"x":1e})", "invalid number"},
        {R"({"targetWidth":.5})", "expected value"},
        {R"({"x":+1})", "expected value"},
        {R"({"x":1e400})", "number out of range"},
        {R"({"x":-1e400})", "number out of range"},
        {R"({"id":"\ud800"})", "lone leading surrogate in hex escape"},
        {R"({"id":"\ud800\u0041"})", "lone leading surrogate in hex escape"},
        {R"({"id":"\ud83d\ud83d\ude00"})", "lone leading surrogate in hex escape"},
        {R"({"id":"\udc00"})", "invalid unicode code point"},
        {R"({"id":"\u12"})", "unexpected end of hex escape"},
        {R"({"id":"\u12)", "unexpected end of hex escape"},
        {"{\"id\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
        {"{\"id\":\"a\xff\"}", "invalid unicode code point"},
        {"{\"id\":\"\xC0\xAF\"}", "invalid unicode code point"},
        {"{\"id\":\"\xED\xA0\x80\"}", "invalid unicode code point"},
        {"{\"id\":\"\xE2\x82\"}", "invalid unicode code point"},
        {design_with("") + "{}", "trailing characters"},
    };
    for (const auto& c : cases) expect_text_fault(c.text, c.message);
    // The helper ignores positions, so this one is pinned: input that ends after one byte is
    // reported at that byte, column 1.
    EXPECT_EQ(read_design_text("[").error(), "EOF while parsing a list at line 1 column 1");
    // Skipped values are checked as strictly as read ones, and a tiny number is no fault.
    EXPECT_TRUE(read_design_text(design_with(R"("x":1e-400)")).ok());
    // Forms that must pass inside a skipped value: negative zero, an upper-case exponent with a
    // plus sign, and a surrogate pair that joins into one character.
    EXPECT_TRUE(read_design_text(design_with(R"("x":[-0, 0.5, 1E+2, "\u00e9\ud83d\ude00"])")).ok());
}

TEST(DesignRead, EscapesAreDecodedInKeysAndValues) {
    // The first key is spelled with an escape for "i". It must be decoded before it is matched, or
    // the design would lack its id.
    auto d = read_design_text(R"({"\u0069d":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00","name":"\u0000",)" + kBg + "}");
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->id, "a\"b\\c/d\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
    // Built by count, because a string made from a plain literal would end at the zero byte and be
    // empty.
    EXPECT_EQ(d->name, std::string(1, '\0'));
    // Raw UTF-8 passes unchanged.
    auto raw = read_design_text(R"({"id":"Empfang – Süd","name":"n",)" + kBg + "}");
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw->id, "Empfang – Süd");
}

TEST(DesignRead, DeepAndHugeInputGiveMessages) {
    // A reader that used a stack frame for each level would be likely to run out of stack at a
    // million levels.
    const std::size_t depth = 1000000;
    // The deep value goes under the unknown key "x", with all required fields before it, so the
    // design reads as soon as the brackets are closed.
    const std::string head = R"({"id":"d","name":"n",)" + kBg + R"(,"x":)";
    // Unterminated, and then closed: skipped without recursion either way.
    EXPECT_EQ(read_design_text(head + std::string(depth, '[')).error().rfind("EOF while parsing a list at line 1", 0), 0u);
    EXPECT_TRUE(read_design_text(head + std::string(depth, '[') + std::string(depth, ']') + "}").ok());
    std::string objects;
    // The same depth with objects, each the value of key "a" in the one around it; the innermost
    // value is 1.
    for (std::size_t i = 0; i < depth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(depth, '}');
    EXPECT_TRUE(read_design_text(head + objects + "}").ok());
    // One closing bracket too few: the outermost list is still open when the final brace arrives,
    // so the fault is about the list.
    expect_text_fault(head + std::string(depth, '[') + std::string(depth - 1, ']') + "}", "expected `,` or `]`");
    // A known field given a deep value fails at its first bracket.
    expect_text_fault(R"({"id":)" + std::string(depth, '['), "invalid type: sequence, expected a string");
    // The list takes the first bracket and a widget in array form takes the second. The third
    // stands where the widget's id should be, hence "expected a string" and not a message about
    // widgets.
    expect_text_fault(design_with(R"("widgets":)" + std::string(depth, '[')), "invalid type: sequence, expected a string");
    // A long string and a long number.
    auto big = read_design_text(R"({"id":")" + std::string(8 << 20, 'a') + R"(","name":"n",)" + kBg + "}");
    ASSERT_TRUE(big.ok());
    // 8 << 20 is 8388608 bytes, all of which must arrive.
    EXPECT_EQ(big->id.size(), std::size_t{8} << 20);
    // 300 nines fit a double and round to 1e+300, so the fault is the type.
    expect_text_fault(design_with(R"("targetWidth":)" + std::string(300, '9') + "}"), "invalid type: floating point `1e+300`, expected u32");
    // 400 nines exceed the largest double, about 1.8e308, so the number fails before its type is
    // considered.
    expect_text_fault(design_with(R"("targetWidth":)" + std::string(400, '9') + "}"), "number out of range");
}

TEST(PlayerRead, ValuePath) {
    // The five required fields without the outer braces, so that fault cases can append one more
    // entry.
    const std::string five = R"("id":"p","name":"n","ip":"10.0.0.2","dwsUsername":"admin","dwsPassword":"")";
    auto ok = read_player_value(Json::parse("{" + five + "}"));
    ASSERT_TRUE(ok.ok()) << ok.error();
    // https defaults to false, and the four texts after the password default to empty.
    EXPECT_EQ(*ok, (Player{"p", "n", "10.0.0.2", false, "admin", "", "", "", "", ""}));
    auto arr = read_player_value(Json::parse(R"(["p","n","h",true,"u","pw","XT1144","S1","8.0","9.0"])"));
    ASSERT_TRUE(arr.ok()) << arr.error();
    EXPECT_EQ(*arr, (Player{"p", "n", "h", true, "u", "pw", "XT1144", "S1", "8.0", "9.0"}));
    // The sixth element is the password, the last required field, so the array may end there.
    EXPECT_TRUE(read_player_value(Json::parse(R"(["p","n","h",false,"u","pw"])")).ok());

    struct Case {
        std::string json;
        std::string message;
    };
    // An array of three and one of four both report length 4: https at index 3 has a default, and
    // the user name at index 4 is the first required element missing. The default can't be used to
    // skip a place in the middle, though: in ["p","n","h","u","pw"] the "u" stands where the
    // boolean belongs and fails by type.
    const Case faults[] = {
        {R"({"id":"p","name":"n","dwsUsername":"a","dwsPassword":""})", "missing field `ip`"},
        {R"({"id":"p","name":"n","ip":"h","dwsUsername":"a"})", "missing field `dwsPassword`"},
        {"{" + five + R"(,"https":"true"})", "invalid type: string \"true\", expected a boolean"},
        {"{" + five + R"(,"model":null})", "invalid type: null, expected a string"},
        {R"(["p","n","h","u","pw"])", "invalid type: string \"u\", expected a boolean"},
        {R"(["p","n","h",false])", "invalid length 4, expected struct Player with 10 elements"},
        {R"(["p","n","h"])", "invalid length 4, expected struct Player with 10 elements"},
        {R"(["p","n"])", "invalid length 2, expected struct Player with 10 elements"},
        {R"(["p","n","h",false,"u"])", "invalid length 5, expected struct Player with 10 elements"},
        {R"(["p","n","h",false,"u","pw","","","","",""])", "invalid length 11, expected fewer elements in array"},
        {"7", "invalid type: integer `7`, expected struct Player"},
    };
    for (const auto& c : faults) {
        auto r = read_player_value(Json::parse(c.json));
        ASSERT_FALSE(r.ok()) << c.json;
        // Exact equality works here, as the value path adds no position.
        EXPECT_EQ(r.error(), c.message) << c.json;
    }
}

TEST(FeedbackRead, ValuePath) {
    // Splices raw JSON in as the attachments value, so a case can pass a list, a null or a list of
    // wrong elements.
    auto with_attachments = [](const std::string& a) {
        return Json::parse(R"({"displayName":"A, B","fromEmail":"","subject":"s","htmlBody":"<p>x</p>","attachments":)" + a + "}");
    };
    // One attachment is an object and the other an array, showing that both forms may be mixed in
    // one list.
    auto ok = read_feedback_value(with_attachments(R"([{"name":"a.txt","mime":"text/plain","data":[104,105]},["b","c",[]]])"));
    ASSERT_TRUE(ok.ok()) << ok.error();
    ASSERT_EQ(ok->attachments.size(), 2u);
    // Attachment data is a list of byte values: 104 and 105 are the characters "hi".
    EXPECT_EQ(std::string(ok->attachments[0].data.begin(), ok->attachments[0].data.end()), "hi");
    EXPECT_EQ(ok->attachments[1].name, "b");
    // The list may be empty but not absent; a payload without the key is one of the faults below.
    EXPECT_TRUE(read_feedback_value(with_attachments("[]")).ok());
    // The array form needs all five elements, since none of them has a default; three give
    // "invalid length 3".
    EXPECT_TRUE(read_feedback_value(Json::parse(R"(["n","f","s","h",[]])")).ok());

    struct Case {
        Json json;
        std::string message;
    };
    // Data given as text is refused, because only a list of numbers is accepted. Each number must
    // be an integer from 0 to 255, so 256, -1 and 1.0 fail, the last by type and the others by
    // value.
    const Case faults[] = {
        {with_attachments(R"([{"name":"a","mime":"m","data":"aGk="}])"), "invalid type: string \"aGk=\", expected a sequence"},
        {with_attachments(R"([{"name":"a","mime":"m","data":[256]}])"), "invalid value: integer `256`, expected u8"},
        {with_attachments(R"([{"name":"a","mime":"m","data":[-1]}])"), "invalid value: integer `-1`, expected u8"},
        {with_attachments(R"([{"name":"a","mime":"m","data":[1.0]}])"), "invalid type: floating point `1.0`, expected u8"},
        {with_attachments(R"([{"name":"a","data":[]}])"), "missing field `mime`"},
        {with_attachments(R"([["a","m"]])"), "invalid length 2, expected struct FeedbackAttachment with 3 elements"},
        {with_attachments("[5]"), "invalid type: integer `5`, expected struct FeedbackAttachment"},
        {with_attachments("null"), "invalid type: null, expected a sequence"},
        {Json::parse(R"({"fromEmail":"","subject":"s"})"), "missing field `displayName`"},
        {Json::parse(R"({"displayName":"","fromEmail":"","subject":"s","htmlBody":""})"), "missing field `attachments`"},
        {Json::parse(R"(["n","f","s"])"), "invalid length 3, expected struct FeedbackPayload with 5 elements"},
        {Json::parse(R"("x")"), "invalid type: string \"x\", expected struct FeedbackPayload"},
    };
    for (const auto& c : faults) {
        auto r = read_feedback_value(c.json);
        // The case holds a parsed tree and not its text, so dump turns it back into something
        // readable for the failure output.
        ASSERT_FALSE(r.ok()) << c.json.dump();
        EXPECT_EQ(r.error(), c.message) << c.json.dump();
    }
}

}  // namespace
}  // namespace zr
