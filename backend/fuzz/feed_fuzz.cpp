// A fetched feed's text through the XML reader and the item rules.
#include "fuzz_target.hpp"
#include "lib/core/text.hpp"
#include "rss/feed_reader.hpp"

ZR_FUZZ_TARGET(feed) {
    using namespace zr;
    // Any bytes may arrive here; a refusal is a valid outcome as long as its message has the
    // agreed start.
    auto preview = rss::read_feed(fuzz::as_text(data, size));
    if (!preview) {
        // rfind with position 0 can match only at the start, so this is a prefix test that doesn't
        // search the rest.
        if (preview.error().rfind("not a valid feed: ", 0) != 0) fuzz::violated("a refusal is \"not a valid feed: ...\"", preview.error());
        return 0;
    }
    if (preview->items.size() > rss::FEED_MAX_ITEMS) fuzz::violated("at most the item limit");
    // The input need not be UTF-8, but what the reader hands on must be, whichever field it lands
    // in.
    auto utf8 = [](const std::string& s, const char* what) {
        if (!is_valid_utf8(s)) fuzz::violated(what, s);
    };
    utf8(preview->source_name, "the source name is UTF-8");
    utf8(preview->source_logo, "the logo is UTF-8");
    for (const auto& item : preview->items) {
        utf8(item.title, "a title is UTF-8");
        utf8(item.lead, "a lead is UTF-8");
        utf8(item.image, "an image URL is UTF-8");
    }
    return 0;
}
