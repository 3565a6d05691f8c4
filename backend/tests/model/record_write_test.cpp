/*
 * Pins the JSON text written for designs and for the small result structs, down to key order,
 * spacing and escapes. Two builders supply the designs: one leaves nearly everything at its
 * default, the other fills the fields with extreme or awkward values, and a test that needs a
 * variation alters its own copy. The output is held against literal text, against the JSON
 * library's dump of the same design as a tree, and against Python's json module. Reading the text
 * back must also give an equal design.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lib/model/json_io.hpp"
#include "support/json_text.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::command_output;
using test::write_compact;
using test::write_design_compact;

// Sets just the id and name, so every other value in the output is a default of the struct.
// PrettyLayout therefore also pins those defaults, such as 1920 by 1080, "90" and "60p".
Design minimal_design() {
    Design d;
    d.id = "d-1";
    d.name = "Lobby";
    return d;
}

// Every field away from its default, both kinds of list element, awkward texts.
Design rich_design() {
    Design d;
    d.id = "d-7f3a";
    // The `\x1f` must be followed by something that is no hex digit, here the slash, because a hex
    // escape takes in as many digits as it finds.
    d.name = "Empfang \"Süd\" \\ 1\t2\n3\x1f/ 😀";
    d.target_width = 3840;
    d.target_height = 2160;
    d.rotation_direction = "270";
    d.frame_rate = "50p";
    d.background = Background{BackgroundKind::Image, "#11223344", "/srv/img/a b.JPEG", 7, "http://bg"};
    d.overlay = Overlay{OverlayKind::Html, "/o.png", "https://o/?a=1&b=2", -100, 5, 640, -1};
    d.layout_mode = LayoutMode::Neither;
    Widget html;
    html.id = "w-1";
    html.x = -40;
    html.y = 10;
    html.width = 0;
    html.height = -5;
    html.url = "https://example.test/page";
    html.preview_content = true;
    html.suppress_popups = true;
    html.auto_reload = true;
    // Copying the first widget gives both the same geometry, URL and switches. The RSS fields are
    // set on the copy alone, so the html widget keeps their defaults, which
    // CompactLayoutAndKeyOrder looks for.
    Widget rss = html;
    rss.id = "w-2";
    rss.kind = WidgetKind::Rss;
    rss.title_font_size = RssFontSize::ExtraLarge;
    rss.lead_font_size = RssFontSize::ExtraSmall;
    // Largest 32-bit unsigned value; a path through a signed int would turn it into -1.
    rss.interval_seconds = 4294967295u;
    rss.picture_location = RssPictureLocation::Background;
    rss.bottom_margin_px = -1;
    d.widgets = {html, rss};
    // Both ends of the 32-bit int range. The lowest is spelled as a subtraction because 2147483648
    // alone does not fit an int, and the minus sign is applied only after the literal has its
    // type.
    d.videos = {VideoWindow{"v-1", 2147483647, -2147483647 - 1, 1, 2, "rtsp://cam/1", AspectRatioLock::Ratio16x9, true},
                VideoWindow{"v-2", 0, 0, 320, 180, "", AspectRatioLock::Ratio4x3, false}};
    return d;
}

// Compares the whole text, so it also fixes what is easy to miss: empty lists stay on one line as
// `[]`, and no newline follows the last brace.
TEST(DesignWrite, PrettyLayout) {
    const std::string want =
        "{\n"
        "  \"id\": \"d-1\",\n"
        "  \"name\": \"Lobby\",\n"
        "  \"targetWidth\": 1920,\n"
        "  \"targetHeight\": 1080,\n"
        "  \"rotationDirection\": \"90\",\n"
        "  \"frameRate\": \"60p\",\n"
        "  \"background\": {\n"
        "    \"kind\": \"color\",\n"
        "    \"color\": \"#000000\",\n"
        "    \"imagePath\": \"\",\n"
        "    \"mode\": 3,\n"
        "    \"htmlUrl\": \"\"\n"
        "  },\n"
        "  \"overlay\": {\n"
        "    \"kind\": \"image\",\n"
        "    \"imagePath\": \"\",\n"
        "    \"htmlUrl\": \"\",\n"
        "    \"x\": 0,\n"
        "    \"y\": 0,\n"
        "    \"width\": 0,\n"
        "    \"height\": 0\n"
        "  },\n"
        "  \"layoutMode\": \"background\",\n"
        "  \"widgets\": [],\n"
        "  \"videos\": []\n"
        "}";
    EXPECT_EQ(write_design_pretty(minimal_design()), want);
}

TEST(DesignWrite, CompactLayoutAndKeyOrder) {
    Design d = rich_design();
    // The rich name and image path contain real spaces. With both replaced, any whitespace found
    // in the text below can come only from the layout.
    d.name = "n";
    d.background.image_path = "/srv/img/a.JPEG";
    std::string c = write_design_compact(d);
    EXPECT_EQ(c.find_first_of(" \n\t\r"), std::string::npos) << c;
    // `rfind` with position 0 can match only at the very start, which makes this a prefix test: 0
    // means the text begins with these keys in this order.
    EXPECT_EQ(c.rfind(R"({"id":"d-7f3a","name":"n","targetWidth":3840,"targetHeight":2160,"rotationDirection":"270",)"
                      R"("frameRate":"50p","background":{"kind":"image","color":"#11223344","imagePath":"/srv/img/a.JPEG",)"
                      R"("mode":7,"htmlUrl":"http://bg"},)",
                      0),
              0u)
        << c;
    // An html widget is written with the RSS fields too, at their defaults ("medium", 8, "top",
    // 0), rather than leaving them out.
    EXPECT_NE(c.find(R"("widgets":[{"id":"w-1","kind":"html","x":-40,"y":10,"width":0,"height":-5,)"
                     R"("url":"https://example.test/page","previewContent":true,"suppressPopups":true,"autoReload":true,)"
                     R"("titleFontSize":"medium","leadFontSize":"medium","intervalSeconds":8,"pictureLocation":"top",)"
                     R"("bottomMarginPx":0},)"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find(R"("videos":[{"id":"v-1","x":2147483647,"y":-2147483648,"width":1,"height":2,)"
                     R"("sourceUrl":"rtsp://cam/1","aspectRatio":"16:9","previewContent":true},)"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find(R"("overlay":{"kind":"html","imagePath":"/o.png","htmlUrl":"https://o/?a=1&b=2","x":-100,"y":5,"width":640,"height":-1},"layoutMode":"neither")"),
              std::string::npos)
        << c;
}

TEST(DesignWrite, TextEscapes) {
    Design d = minimal_design();
    // The NUL is appended as a one-character string because a literal passed as `const char*`
    // would end at it.
    d.name = std::string("q\"b\\t\tl\nr\rb\bf\fu\x1f") + std::string(1, '\0') + "é/\x7f";
    const std::string pretty = write_design_pretty(d);
    EXPECT_NE(pretty.find(R"("name": "q\"b\\t\tl\nr\rb\bf\fu\u001f\u0000é/)" "\x7f\""), std::string::npos) << pretty;
    auto back = read_design_text(write_design_pretty(d));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->name, d.name);
    // Text that is not UTF-8 (a path from the file system) is replaced, never thrown.
    d.name = "bad\xff";
    // The byte 0xff cannot occur in UTF-8; in its place stands U+FFFD, which is EF BF BD when
    // encoded.
    EXPECT_NE(write_design_pretty(d).find("bad\xEF\xBF\xBD"), std::string::npos);
}

TEST(DesignWrite, EveryWriterAndReaderRoundTrip) {
    const Design d = rich_design();
    const std::string pretty = write_design_pretty(d);
    const std::string compact = write_design_compact(d);
    // Both layouts go through both readers, one taking text and one taking an already parsed
    // value, so four paths must end at the same design.
    for (const std::string* text : {&pretty, &compact}) {
        auto t = read_design_text(*text);
        ASSERT_TRUE(t.ok()) << t.error();
        EXPECT_EQ(*t, d);
        auto v = read_design_value(Json::parse(*text));
        ASSERT_TRUE(v.ok()) << v.error();
        EXPECT_EQ(*v, d);
    }
    // From a command argument through design.json and back.
    auto arg = read_design_value(Json::parse(R"({"id":"d","name":"n","background":{"kind":"html","htmlUrl":"u"},)"
                                             R"("widgets":[{"id":"w","x":1,"y":2,"width":3,"height":4,"url":"u","extra":1}]})"));
    // The argument leaves out many fields and has one unknown key, yet it is accepted. Defaults
    // filled in by this first read are then written out in full, so the second read must give an
    // equal design, and the unknown key must be gone.
    ASSERT_TRUE(arg.ok());
    auto again = read_design_text(write_design_pretty(*arg));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *arg);
    EXPECT_EQ(write_design_pretty(*arg).find("extra"), std::string::npos);
}

// The writer makes design.json without building a tree; the bytes must stay the library's.
TEST(DesignWrite, SameBytesAsTheLibrarysDumpOfTheTree) {
    Design odd = rich_design();
    // Appends every ASCII character except NUL, which the next line adds, so each escape decision
    // below 0x80 is compared with the library's.
    for (int c = 1; c < 0x80; ++c) odd.name += static_cast<char>(c);
    // Ill-formed UTF-8 of several kinds: a byte that is never valid, a sequence cut short, a lead
    // byte before a plain character, an encoded surrogate, a code point above U+10FFFF, and a
    // sequence cut off by the end of the text. The bars keep neighbouring cases from merging, so
    // the number of replacement characters is compared for each.
    odd.name += std::string(1, '\0') + "\xff|\xe2\x82|\xc3(|\xed\xa0\x80|\xf4\x90\x80\x80|\xf0\x9f\x98";
    odd.widgets[0].url = "\xc3";
    odd.background.image_path = "/home/\xe9t\xe9/a.png";
    Design no_lists = rich_design();
    no_lists.widgets.clear();
    no_lists.videos.clear();
    for (const Design& d : {minimal_design(), rich_design(), odd, no_lists}) {
        const OrderedJson tree = to_json(d);
        // Indent of two spaces, non-ASCII left unescaped, and bad UTF-8 replaced. The last
        // argument is needed because the library's default handler throws on the bytes in `odd`.
        EXPECT_EQ(write_design_pretty(d), tree.dump(2, ' ', false, OrderedJson::error_handler_t::replace));
    }
}

TEST(DesignWrite, PrettyMatchesPythonsIndentedDump) {
    // A missing interpreter fails the test instead of skipping it.
    ASSERT_TRUE(test::python3_runs()) << "python3 is needed for this check";
    test::TempDir dir;
    for (const Design& d : {minimal_design(), rich_design()}) {
        const auto file = dir / "design.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Python opens the file.
        std::ofstream(file, std::ios::binary) << write_design_compact(d);
        // Python indents the compact text, which ties the two writers together. `sys.stdout.write`
        // adds no final newline as `print` would, and the encoding variable keeps non-ASCII output
        // independent of the locale.
        const std::string py = command_output("PYTHONIOENCODING=utf-8 python3 -c \"import json,sys; "
                                              "sys.stdout.write(json.dumps(json.load(open(sys.argv[1], encoding='utf-8')), "
                                              "indent=2, ensure_ascii=False))\" '" +
                                              file.string() + "'");
        EXPECT_EQ(write_design_pretty(d), py);
    }
}

TEST(ResultWrite, CompactAnswersInDeclarationOrder) {
    struct Case {
        OrderedJson json;
        std::string want;
    };
    // The structs are filled by position, so reordering their members changes both these
    // initialisers and the expected key order. Default-built values show that empty strings, false
    // and empty lists are written rather than dropped.
    const Case cases[] = {
        {to_json(UpdateInfo{true, "35.9.7", "36.0.0", "https://u/setup.exe", "ab12"}),
         R"({"available":true,"current":"35.9.7","latest":"36.0.0","url":"https://u/setup.exe","sha256":"ab12"})"},
        {to_json(UpdateInfo{}), R"({"available":false,"current":"","latest":"","url":"","sha256":""})"},
        {to_json(FeedPreview{"News", "", {FeedItem{"T", "L", "http://i"}, FeedItem{}}}),
         R"({"sourceName":"News","sourceLogo":"","items":[{"title":"T","lead":"L","image":"http://i"},{"title":"","lead":"","image":""}]})"},
        {to_json(FeedPreview{}), R"({"sourceName":"","sourceLogo":"","items":[]})"},
        {to_json(FrameCheckResult{}), R"({"blocked":false,"reason":""})"},
        {to_json(FrameCheckResult{true, "X-Frame-Options: DENY"}), R"({"blocked":true,"reason":"X-Frame-Options: DENY"})"},
        {to_json(PlayerInfo{"XT1144", "S1", "8.0.1", "9.0.2"}),
         R"({"model":"XT1144","uniqueId":"S1","bootVersion":"8.0.1","osVersion":"9.0.2"})"},
        {to_json(UploadProgress{"player-1", "uploading-background", "Uploading bg.png"}),
         R"({"playerId":"player-1","stage":"uploading-background","message":"Uploading bg.png"})"},
        {to_json(Player{"p", "n", "h", true, "u", "pw", "", "", "", ""}),
         R"({"id":"p","name":"n","ip":"h","https":true,"dwsUsername":"u","dwsPassword":"pw","model":"","uniqueId":"","bootVersion":"","osVersion":""})"},
    };
    for (const auto& c : cases) EXPECT_EQ(write_compact(c.json), c.want);
}

// Takes one value from each enum. The names are the JSON spellings, not the C++ ones: `Ratio21x9`
// becomes "21:9" and `ExtraSmall` becomes "extraSmall".
TEST(ResultWrite, VariantNames) {
    EXPECT_EQ(variant_name(LayoutMode::Neither), "neither");
    EXPECT_EQ(variant_name(RssFontSize::ExtraSmall), "extraSmall");
    EXPECT_EQ(variant_name(RssPictureLocation::None), "none");
    EXPECT_EQ(variant_name(AspectRatioLock::Ratio21x9), "21:9");
    EXPECT_EQ(variant_name(BackgroundKind::Html), "html");
    EXPECT_EQ(variant_name(OverlayKind::Image), "image");
    EXPECT_EQ(variant_name(WidgetKind::Rss), "rss");
}

}  // namespace
}  // namespace zr
