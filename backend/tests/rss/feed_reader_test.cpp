/*
 * Exercises the feed reader from the inside out. The first tests hand read_feed documents held in
 * memory and check the feed's name, logo and items, with find_item_image and plain_lead also
 * called on their own. Later ones run fetch_feed_preview against a local fake server, so that the
 * download, the decoding and the wording of errors are covered along with the parsing. Many tests
 * walk a table of cases and print the case's name, URL or input on failure. Failures come back as
 * a result whose error() text is compared by its beginning and by a part it must hold.
 */
#include "rss/feed_reader.hpp"

#include <gtest/gtest.h>


#include "fakes/fake_http.hpp"
#include "lib/net/http_client.hpp"
#include "support/env_var.hpp"

namespace zr::rss {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeReply;
using test::FakeRequest;
using test::reply;

// One RSS 2.0 item inside a channel with the usual namespaces declared.
std::string rss_with_item(const std::string& item) {
    // The text starts right at the XML declaration, since a line break before it makes the
    // document unreadable. The media, content and itunes prefixes must be declared here, because
    // an item using an undeclared prefix is refused.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/" xmlns:content="http://purl.org/rss/1.0/modules/content/"
     xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel><title>T</title><item>)" +
           item + "</item></channel></rss>";
}

// Wraps the item in a channel, reads it back and returns the single parsed item. Anything other
// than exactly one item yields an empty FeedItem, so the caller's comparisons still run and no
// index goes out of range.
FeedItem only_item(const std::string& item) {
    auto r = read_feed(rss_with_item(item));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r.ok() || r->items.size() != 1) return {};
    return r->items[0];
}

TEST(FeedReader, Rss2ChannelAndTheFirstTwelveItems) {
    std::string doc = "<rss><channel><title>News</title><image><url>logo.png</url></image>";
    // Thirty items are well past the cap of twelve, so the result shows both the cut and that the
    // kept ones are n0 to n11 in document order.
    for (int i = 0; i < 30; ++i) doc += "<item><title>n" + std::to_string(i) + "</title></item>";
    doc += "</channel></rss>";
    auto r = read_feed(doc);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->source_name, "News");
    EXPECT_EQ(r->source_logo, "logo.png");
    // Must stop the test on a mismatch, since the loop below indexes up to 11.
    ASSERT_EQ(r->items.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r->items[i].title, "n" + std::to_string(i));
}

TEST(FeedReader, FeedLevelValuesByFormat) {
    // The logo and name come from the first match, not the best one. In the itunes case the first
    // image element has only an href, so the logo stays empty although a later image has a url. In
    // the root case the name is "e", because the entry's title is the first title met, while the
    // item list holds only "i": entries count only when there are no items.
    struct Case {
        const char* name;
        std::string doc;
        std::string source_name, source_logo;
        std::vector<std::string> titles;
    } cases[] = {
        {"atom icon before logo",
         R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>A</title><logo>l.png</logo><icon>i.png</icon>)"
         R"(<entry><title>e1</title></entry><entry><title>e2</title></entry></feed>)",
         "A", "i.png", {"e1", "e2"}},
        {"atom logo only", R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>A</title><logo>l.png</logo></feed>)", "A",
         "l.png", {}},
        {"first image has no url",
         R"(<rss xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd"><channel><title>P</title>)"
         R"(<itunes:image href="art.jpg"/><image><url>later.png</url></image></channel></rss>)",
         "P", "", {}},
        {"rss 1.0 items beside the channel",
         R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/">)"
         R"(<channel><title>R1</title></channel><item><title>x</title></item><item><title>y</title></item></rdf:RDF>)",
         "R1", "", {"x", "y"}},
        {"items win over entries",
         "<root><entry><title>e</title></entry><item><title>i</title></item></root>", "e", "", {"i"}},
        {"xhtml page gives its title and no items",
         R"(<html xmlns="http://www.w3.org/1999/xhtml"><head><title>Page</title></head><body><p>x</p></body></html>)",
         "Page", "", {}},
        {"title trimmed, inner line break kept", "<rss><channel><title>  Two\nLines \t</title></channel></rss>",
         "Two\nLines", "", {}},
        {"no-break spaces trimmed as Unicode white space", "<rss><channel><title>\xC2\xA0Wide\xE3\x80\x80</title></channel></rss>",
         "Wide", "", {}},
    };
    for (const auto& c : cases) {
        auto r = read_feed(c.doc);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
        EXPECT_EQ(r->source_name, c.source_name) << c.name;
        EXPECT_EQ(r->source_logo, c.source_logo) << c.name;
        // Collecting the titles first lets one comparison check their number, order and text.
        std::vector<std::string> titles;
        for (const auto& i : r->items) titles.push_back(i.title);
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(FeedReader, ItemFields) {
    // Each want lists title, lead and image. For the image, the first enclosure whose type begins
    // with image/ decides: if it has a url, even an empty one, that is the answer, and if it has
    // none, a later image enclosure is not tried and the media elements follow. That is why the
    // PNG case ends at v.mp4 and not later.jpg. The media url is taken even when its medium says
    // video. The lead's own markup is searched last.
    struct Case {
        const char* name;
        std::string item;
        FeedItem want;
    } cases[] = {
        {"escaped markup in the description",
         "<title>t</title><description>&lt;p&gt;Hello&lt;br/&gt;  world&lt;/p&gt;</description>", {"t", "Hello world", ""}},
        {"entity inside CDATA stays", "<description><![CDATA[<p>Tom &amp; Jerry</p>]]></description>",
         {"", "Tom &amp; Jerry", ""}},
        {"empty description, lead and picture from content:encoded",
         R"(<description> </description><content:encoded><![CDATA[<p>Body <img src="pic.jpg"> text</p>]]></content:encoded>)",
         {"", "Body text", "pic.jpg"}},
        {"summary before encoded", "<content:encoded>enc</content:encoded><summary>sum</summary>", {"", "sum", ""}},
        {"escaped html title stays as it is", "<title>&lt;b&gt;Bold&lt;/b&gt;</title>", {"<b>Bold</b>", "", ""}},
        {"audio enclosure passed over for the thumbnail",
         R"(<enclosure type="audio/mpeg" url="a.mp3"/><media:thumbnail url="thumb.jpg"/>)", {"", "", "thumb.jpg"}},
        {"image enclosure without url falls to media content",
         R"(<enclosure type="image/png"/><enclosure type="image/jpeg" url="later.jpg"/><media:content url="v.mp4" medium="video"/>)",
         {"", "", "v.mp4"}},
        {"image enclosure url wins, even empty",
         R"(<media:thumbnail url="thumb.jpg"/><enclosure type="image/jpeg" url=""/>)", {"", "", ""}},
        {"enclosure type is case-sensitive",
         R"(<enclosure type="Image/jpeg" url="no.jpg"/><media:content url="yes.jpg"/>)", {"", "", "yes.jpg"}},
        {"atom content without url is passed over",
         R"(<content type="html">&lt;img src="lead.png"&gt;</content><media:thumbnail url="t.png"/>)", {"", "", "t.png"}},
        {"picture from the lead when the item has none",
         R"(<description>&lt;img class="x" src='one.jpg'&gt;</description>)", {"", "", "one.jpg"}},
    };
    for (const auto& c : cases) {
        FeedItem got = only_item(c.item);
        EXPECT_EQ(got.title, c.want.title) << c.name;
        EXPECT_EQ(got.lead, c.want.lead) << c.name;
        EXPECT_EQ(got.image, c.want.image) << c.name;
    }
}

TEST(FeedReader, PictureInTheLeadSource) {
    // An item without enclosure or media elements, so only the lead can give a picture.
    struct Case {
        // The lead is matched as text, not parsed as HTML. The src= inside data-src therefore
        // counts, giving a.jpg, while an upper-case IMG, an unquoted value or spaces around the
        // equals sign do not match. An empty src moves the search on to the next picture, and
        // entities in the address stay undecoded.
        const char* lead;
        const char* want;
    } cases[] = {
        {R"(<img data-src='a.jpg' src='b.jpg'>)", "a.jpg"},
        {R"(<img src=b.jpg><img src="c.jpg">)", "c.jpg"},
        {R"(<IMG src="caps.jpg">)", ""},
        {R"(<img src="">x<img src="second.jpg">)", "second.jpg"},
        {R"(<img src="unclosed.jpg)", ""},
        {R"(<img alt="x"><p><img src="late.gif"/>)", "late.gif"},
        {R"(<img src="a&amp;b.jpg">)", "a&amp;b.jpg"},
        {R"(<img src = "spaced.jpg">)", ""},
        {"no picture at all", ""},
    };
    std::string doc = "<rss><item/></rss>";
    // NONET keeps libxml2 from reaching for the network while parsing. The length is passed
    // separately, as the parser takes a buffer and not a terminated string.
    xmlDoc* d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(d, nullptr);
    // Points into the tree owned by d, so it is valid only until xmlFreeDoc.
    const xmlNode* item = find_element(xmlDocGetRootElement(d), "item");
    // A failed EXPECT lets the loop go on, so the document below is still freed.
    for (const auto& c : cases) EXPECT_EQ(find_item_image(item, c.lead), c.want) << c.lead;
    xmlFreeDoc(d);
}

TEST(FeedReader, PlainLead) {
    struct Case {
        // Text from a < to the next > is dropped, whatever it holds: "1 < 2 and 3 > 2 indeed"
        // loses " 2 and 3 " and leaves "1 2 indeed". A comment therefore ends at its first >, and
        // the later > of "-->" goes alone, leaving "--text". A < that is never closed drops the
        // rest. Runs of white space, including U+00A0 and U+2028, become one space, and entities
        // stay as written.
        const char* raw;
        const char* want;
    } cases[] = {
        {"<p>Hello<br/>  world</p>", "Hello world"},
        {"a > b", "a b"},
        {"1 < 2 and 3 > 2 indeed", "1 2 indeed"},
        {"<!-- note > -->text", "--text"},
        {"line\none\r\n\ttwo\xC2\xA0three\xE2\x80\xA8" "four", "line one two three four"},
        {"&amp;nbsp; kept", "&amp;nbsp; kept"},
        {"   ", ""},
        {"<unclosed tag", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_lead(c.raw), c.want) << c.raw;
}

TEST(FeedReader, RefusesWhatIsNoCleanXml) {
    // Each level repeats the one below ten times, so lol9 would grow to 100,000,000 copies of
    // "lol". The expected message shows that the declaration itself is refused, just as it is for
    // the harmless plain doctype.
    const std::string laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
 <!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">
 <!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">
 <!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">
 <!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">
 <!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">
 <!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">
]>
<rss><channel><title>&lol9;</title></channel></rss>)";
    struct Case {
        const char* name;
        std::string doc;
        // An empty cause matches at position 0 of any message, so those cases check only the
        // common beginning.
        const char* cause;  // part of the reader's description
    } cases[] = {
        {"billion laughs", laughs, "document type declarations are not allowed"},
        {"external entity",
         R"(<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><rss><title>&x;</title></rss>)",
         "document type declarations are not allowed"},
        {"plain doctype", "<!DOCTYPE rss><rss/>", "document type declarations are not allowed"},
        {"undeclared prefix", "<rss><item><media:thumbnail url='x'/></item></rss>", "media"},
        {"blank line before the declaration", "\n<?xml version=\"1.0\"?><rss/>", "XML declaration"},
        {"html entity", "<html><body>a&nbsp;b</body></html>", "nbsp"},
        {"not xml", "this is not a feed", ""},
        {"empty", "", ""},
        {"unclosed", "<rss><channel>", ""},
    };
    for (const auto& c : cases) {
        auto r = read_feed(c.doc);
        ASSERT_FALSE(r.ok()) << c.name;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(r.error().rfind("not a valid feed: ", 0), 0u) << r.error();
        EXPECT_NE(r.error().find(c.cause), std::string::npos) << c.name << ": " << r.error();
    }
}

// What the body limit lets through reads: libxml2's default limits would refuse both.
TEST(FeedReader, ReadsLargeAndDeepFeeds) {
    // The frame is measured with an empty description, so filling in the lead gives a document of
    // exactly FEED_BODY_LIMIT - 16 bytes. The two asserts below keep it just under the limit if
    // the wrapper changes.
    const std::string frame = rss_with_item("<title>big</title><description></description>");
    const std::string lead(FEED_BODY_LIMIT - frame.size() - 16, 'a');
    const std::string big = rss_with_item("<title>big</title><description>" + lead + "</description>");
    ASSERT_LT(big.size(), FEED_BODY_LIMIT);
    ASSERT_GT(big.size(), FEED_BODY_LIMIT - 64);
    auto r = read_feed(big);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->items.size(), 1u);
    // Compares lengths, so a failure does not print megabytes of text.
    EXPECT_EQ(r->items[0].lead.size(), lead.size());

    std::string open, close;
    // 300 levels exceed the 256 that libxml2 has long allowed by default.
    for (int i = 0; i < 300; ++i) {
        open += "<div>";
        close += "</div>";
    }
    auto deep = read_feed(rss_with_item("<title>deep</title><description>" + open + "x" + close + "</description>"));
    ASSERT_TRUE(deep.ok()) << deep.error();
    ASSERT_EQ(deep->items.size(), 1u);
    EXPECT_EQ(deep->items[0].lead, "x");
    // The item sits below 300 divs, which shows that items are found at any depth and not only as
    // direct children.
    auto nested_items = read_feed("<rss>" + open + "<item><title>t</title></item>" + close + "</rss>");
    ASSERT_TRUE(nested_items.ok()) << nested_items.error();
    ASSERT_EQ(nested_items->items.size(), 1u);
    EXPECT_EQ(nested_items->items[0].title, "t");
}

TEST(FeedReader, FetchesWithTheBrowserAgentAndDecodesLossily) {
    // A lone E9 or FC byte is not valid UTF-8, so each must turn into U+FFFD, the bytes EF BF BD,
    // despite the charset in the header. The literal is split before "ber" because b would be read
    // as another hex digit.
    const std::string latin1 = "<rss><channel><title>Caf\xE9</title><item><title>\xFC" "ber</title></item></channel></rss>";
    const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\"?><rss><channel><title>BOM</title></channel></rss>";
    // Declared encodings are ignored: the bytes are UTF-8 whatever the declaration says.
    const std::string declared = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>\xC3\xA9</title></channel></rss>";
    // The handler refers to the strings above, which are declared first and so outlive the server.
    // Any target not named, such as /gzipped, gets the compressed reply.
    FakeHttpServer server([&](const FakeRequest& r) {
        if (r.target == "/latin1") return reply(200, latin1, {{"Content-Type", "application/rss+xml; charset=ISO-8859-1"}});
        if (r.target == "/bom") return reply(200, bom);
        if (r.target == "/declared") return reply(200, declared);
        return reply(200, test::gzip_bytes(bom), {{"Content-Encoding", "gzip"}});
    });
    auto r = fetch_feed_preview(server.url("/latin1"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->source_name, "Caf\xEF\xBF\xBD");
    ASSERT_EQ(r->items.size(), 1u);
    EXPECT_EQ(r->items[0].title, "\xEF\xBF\xBD" "ber");
    for (const char* path : {"/bom", "/gzipped"}) {
        auto b = fetch_feed_preview(server.url(path));
        ASSERT_TRUE(b.ok()) << path << ": " << b.error();
        EXPECT_EQ(b->source_name, "BOM");
    }
    auto d = fetch_feed_preview(server.url("/declared"));
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->source_name, "\xC3\xA9");
    // The front request is the one for /latin1.
    EXPECT_EQ(server.requests().front().header("User-Agent").value_or(""), net::BROWSER_USER_AGENT);
}

TEST(FeedReader, FetchFailuresKeepTheirFraming) {
    FakeHttpServer server([](const FakeRequest& r) {
        if (r.target == "/404") return reply(404, "gone");
        if (r.target == "/304") return reply(304);
        // Leads to the 404 above: the expected message names 404 and not 302, so the redirect has
        // been followed.
        if (r.target == "/moved") return reply(302, "", {{"Location", "/404"}});
        if (r.target == "/slow") {
            FakeReply rep = reply(200, "<rss/>");
            rep.delay = 3000ms;
            return rep;
        }
        if (r.target == "/huge") {
            FakeReply rep;
            // One byte over the limit. Chunked framing announces no total length, so the excess
            // shows only while the body is being read.
            rep.fill = FEED_BODY_LIMIT + 1;
            rep.framing = FakeReply::Framing::Chunked;
            return rep;
        }
        if (r.target == "/cut") {
            FakeReply rep = reply(200, "<rss>");
            // Promises 100 bytes but sends the five of "<rss>", so the body ends early.
            rep.content_length = "100";
            return rep;
        }
        return reply(200, "<rss><channel><title>fine</title></channel></rss>");
    });
    struct Case {
        std::string url;
        std::string prefix;  // the message begins with it
        std::string part;    // and holds it
    } cases[] = {
        {server.url("/404"), "request failed: ", "404 Not Found"},
        {server.url("/moved"), "request failed: ", "404"},
        {server.url("/slow"), "request failed: ", "timed out"},
        {server.url("/304"), "http 304 Not Modified", ""},
        {server.url("/huge"), "response body", "larger than 10485760 bytes"},
        {server.url("/cut"), "error fetching", ""},
        {"not a url", "invalid URL", ""},
        {"ftp://127.0.0.1/feed", "URL scheme is not http or https", ""},
    };
    for (const auto& c : cases) {
        // Only the slow reply is meant to run out of time; a 10 MiB body under a sanitizer on a
        // busy machine needs longer than that.
        auto r = fetch_feed_preview(c.url, c.url.ends_with("/slow") ? 500ms : 20000ms);
        ASSERT_FALSE(r.ok()) << c.url;
        EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << c.url << ": " << r.error();
        EXPECT_NE(r.error().find(c.part), std::string::npos) << c.url << ": " << r.error();
    }
    // The same server still gives a readable feed for a target without a special reply, so the
    // failures above come from their replies and not from the setup.
    auto r = fetch_feed_preview(server.url("/ok"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->source_name, "fine");
}

TEST(FeedReader, FetchGoesThroughTheProxyOfTheEnvironment) {
    FakeHttpServer proxy([](const FakeRequest& r) {
        // Echoes the request target as the feed's title. A client sends the full URL as target
        // only to a proxy, so getting that URL back proves the route.
        return reply(200, "<rss><channel><title>" + r.target + "</title></channel></rss>");
    });
    // Blanked so that a lower-case setting on the machine running the tests cannot decide the
    // route.
    test::EnvVar lower("http_proxy", "");
    test::EnvVar upper("HTTP_PROXY", proxy.base());
    // Names under .invalid never resolve, so a direct connection could not succeed.
    auto r = fetch_feed_preview("http://feeds.zirerir.invalid/news.xml");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->source_name, "http://feeds.zirerir.invalid/news.xml");
}

}  // namespace
}  // namespace zr::rss
