#pragma once
// The feed preview: RSS 2.0, RSS 1.0 and Atom read with one set of rules by local element
// names, namespaces ignored, the first element of a name in document order winning.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr::rss {

inline constexpr std::chrono::milliseconds FEED_TIMEOUT{10000};
inline constexpr std::size_t FEED_BODY_LIMIT = 10 * 1024 * 1024;
inline constexpr std::size_t FEED_MAX_ITEMS = 12;

// Fetches and reads the feed; the message of the first failing step otherwise.
Result<FeedPreview> fetch_feed_preview(std::string_view feed_url, std::chrono::milliseconds timeout = FEED_TIMEOUT);

// Reads the text of a fetched feed (already UTF-8): "not a valid feed: {}" when it is no
// well-formed, namespace-correct XML without a document type declaration.
Result<FeedPreview> read_feed(std::string_view text);

// The first element with that local name among node and its descendants, node first.
const xmlNode* find_element(const xmlNode* node, std::string_view name);
// The trimmed text of every text and CDATA node inside that element; "" without one.
std::string element_text(const xmlNode* node, std::string_view name);
FeedItem parse_feed_item(const xmlNode* item);
// Markup dropped, white space folded to single spaces.
std::string plain_lead(std::string_view raw_lead);
std::string find_item_image(const xmlNode* item, std::string_view raw_lead);

}  // namespace zr::rss
