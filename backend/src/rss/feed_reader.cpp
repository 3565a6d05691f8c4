/*
 * Downloads a feed, parses it strictly into a libxml2 tree and picks out the source's name, logo
 * and first items. The fetch hands its body as UTF-8 to the parser, whose callbacks note the first
 * error in a state object reached through the parser context. The lookups that follow share one
 * document-order walk over the tree and match elements by local name. The tree lives only during
 * the read; the preview holds its own strings.
 */
#include "rss/feed_reader.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "lib/core/text.hpp"
#include "lib/net/http_client.hpp"

namespace zr::rss {

namespace {

std::string_view local_name(const xmlChar* name) {
    return name == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(name));
}

bool is_element(const xmlNode* n, std::string_view name) {
    return n->type == XML_ELEMENT_NODE && local_name(n->name) == name;
}

// The next node after n in document order within the subtree of top, or nullptr.
const xmlNode* next_in(const xmlNode* n, const xmlNode* top) {
    // Only elements are descended into, so the children of other node types are not visited.
    if (n->children != nullptr && n->type == XML_ELEMENT_NODE) return n->children;
    // Climbs until an ancestor has a next sibling. Stopping at top keeps the walk from running
    // into top's own siblings.
    while (n != top) {
        if (n->next != nullptr) return n->next;
        n = n->parent;
    }
    return nullptr;
}

template <class Pred>
const xmlNode* find_if(const xmlNode* top, Pred&& pred) {
    for (const xmlNode* n = top; n != nullptr; n = next_in(n, top)) {
        if (n->type == XML_ELEMENT_NODE && pred(n)) return n;
    }
    return nullptr;
}

// The first attribute of that local name, with its decoded value.
std::optional<std::string> attribute(const xmlNode* n, std::string_view name) {
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (local_name(a->name) != name) continue;
        // Joins the value's text pieces and resolves references, so "a&amp;b" in the source gives
        // "a&b". The string is allocated by libxml2 and must go back through xmlFree.
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        std::string out = v == nullptr ? "" : reinterpret_cast<const char*>(v);
        xmlFree(v);
        return out;
    }
    return std::nullopt;
}

// Scans the markup as plain text for the first img tag with a quoted, non-empty src. For <img
// src="a.png"> the tag text starts after "<img", src is at 1, the quote at 5 and the end quote at
// 11, which yields the 5 characters from 6 on.
std::string image_in_lead(std::string_view rest) {
    for (;;) {
        std::size_t img = rest.find("<img");
        if (img == std::string_view::npos) return "";
        std::string_view after = rest.substr(img + 4);
        std::size_t close = after.find('>');
        // Without a ">" close is npos and the tag runs to the end of the text, so a lead cut off
        // after the address still gives its image.
        std::string_view tag = after.substr(0, close);
        std::size_t src = tag.find("src=");
        if (src != std::string_view::npos && src + 4 < tag.size()) {
            char quote = tag[src + 4];
            if (quote == '"' || quote == '\'') {
                std::size_t end = tag.find(quote, src + 5);
                if (end != std::string_view::npos && end > src + 5) return std::string(tag.substr(src + 5, end - src - 5));
            }
        }
        if (close == std::string_view::npos) return "";
        // This tag had no usable src; go on behind it. Each round moves forward, so the loop ends.
        rest = after.substr(close);
    }
}

struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

// What went wrong first; warnings do not count.
struct ParseState {
    std::string first_error;
};

void record_error(void* user, xmlErrorPtr err) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(user);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    // Only the first error is kept, since later ones are often mere consequences of it.
    if (err == nullptr || err->level < XML_ERR_ERROR || !state->first_error.empty()) return;
    std::string msg = err->message != nullptr ? err->message : "malformed document";
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    state->first_error = "line " + std::to_string(err->line) + ", column " + std::to_string(err->int2) + ": " + msg;
}

// Stops the parse at "<!DOCTYPE name ...", before its internal subset is read, so no
// declared entity is ever expanded.
void refuse_doctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(user);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    // An error noted earlier in the text keeps its place as the reported cause.
    if (state->first_error.empty()) {
        state->first_error = "line " + std::to_string(xmlSAX2GetLineNumber(ctxt)) +
                             ": document type declarations are not allowed";
    }
    xmlStopParser(ctxt);
}

}  // namespace

const xmlNode* find_element(const xmlNode* node, std::string_view name) {
    if (node == nullptr) return nullptr;
    return find_if(node, [&](const xmlNode* n) { return is_element(n, name); });
}

std::string element_text(const xmlNode* node, std::string_view name) {
    const xmlNode* el = find_element(node, name);
    if (el == nullptr) return "";
    std::string text;
    // Gathers text at every depth, so inline child elements lose their tags but keep their words.
    for (const xmlNode* n = el; n != nullptr; n = next_in(n, el)) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content != nullptr) {
            text += reinterpret_cast<const char*>(n->content);
        }
    }
    return std::string(trim_unicode(text));
}

// Drops everything from "<" to the next ">", then rejoins the words: "<p>Hello</p>  <b>you</b>"
// gives "Hello you". A removed tag leaves no space of its own, so "a<br>b" becomes "ab".
std::string plain_lead(std::string_view raw) {
    std::string stripped;
    stripped.reserve(raw.size());
    bool in_tag = false;
    for (char c : raw) {
        if (c == '<') {
            in_tag = true;
        } else if (c == '>') {
            in_tag = false;
        } else if (!in_tag) {
            stripped += c;
        }
    }
    std::string out;
    for (std::string_view piece : split_unicode_space(stripped)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

// Tries three places in order: an enclosure of an image type, a content or thumbnail element with
// a url, then an img tag in the lead's markup.
std::string find_item_image(const xmlNode* item, std::string_view raw_lead) {
    const xmlNode* enclosure = find_if(item, [](const xmlNode* n) {
        if (!is_element(n, "enclosure")) return false;
        auto type = attribute(n, "type");
        return type && type->rfind("image", 0) == 0;
    });
    if (enclosure != nullptr) {
        // An enclosure without a url does not end the search, but an empty url that is present is
        // returned as it is.
        if (auto url = attribute(enclosure, "url")) return *url;
    }
    const xmlNode* media = find_if(item, [](const xmlNode* n) {
        // Requiring the url skips content elements that carry the article's text instead of
        // pointing to a medium.
        return (is_element(n, "content") || is_element(n, "thumbnail")) && attribute(n, "url").has_value();
    });
    if (media != nullptr) return *attribute(media, "url");
    return image_in_lead(raw_lead);
}

FeedItem parse_feed_item(const xmlNode* item) {
    std::string raw;
    // From the preferred source to the last resort; an element that is present but blank counts as
    // missing, so the next name is tried.
    for (const char* name : {"description", "summary", "encoded", "content"}) {
        raw = element_text(item, name);
        if (!raw.empty()) break;
    }
    FeedItem out;
    out.title = element_text(item, "title");
    out.lead = plain_lead(raw);
    // Needs raw, not out.lead, because the stripped lead no longer has any img tag to search.
    out.image = find_item_image(item, raw);
    return out;
}

Result<FeedPreview> read_feed(std::string_view text) {
    static std::once_flag init;
    std::call_once(init, [] { xmlInitParser(); });
    // Drops a UTF-8 byte order mark, so the text begins with the markup itself.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.remove_prefix(3);

    std::unique_ptr<xmlParserCtxt, DocDeleter> ctxt(xmlNewParserCtxt());
    if (!ctxt) return fail("not a valid feed: out of memory");
    ParseState state;
    // The callbacks receive only the context; this pointer leads them to state. It and both
    // handlers must be set before the parse starts.
    ctxt->_private = &state;
    ctxt->sax->internalSubset = &refuse_doctype;
    ctxt->sax->serror = &record_error;
    // No network, no DTD loading, no entity substitution; the text is UTF-8 whatever it says.
    // The body limit bounds the input, so libxml2's own size limits (10,000,000 bytes of text,
    // depth 256) are lifted; with the document type refused above, no entity can grow it.
    const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    std::unique_ptr<xmlDoc, DocDeleter> doc(
        xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
    // A tree alone is not proof enough: libxml2 also returns one for text with namespace errors,
    // such as an undeclared prefix.
    const bool clean = doc && ctxt->wellFormed && ctxt->nsWellFormed && state.first_error.empty();
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!clean || root == nullptr) {
        return fail("not a valid feed: " + (state.first_error.empty() ? std::string("malformed document") : state.first_error));
    }

    const xmlNode* channel = find_element(root, "channel");
    // Atom has no channel element; its root holds the title and logo directly.
    if (channel == nullptr) channel = root;
    FeedPreview preview;
    preview.source_name = element_text(channel, "title");
    preview.source_logo = element_text(channel, "icon");
    if (preview.source_logo.empty()) preview.source_logo = element_text(channel, "logo");
    if (preview.source_logo.empty()) {
        // RSS keeps the logo's address in a url element inside image, so the search is confined to
        // that element.
        if (const xmlNode* image = find_element(channel, "image")) preview.source_logo = element_text(image, "url");
    }

    // Entries are looked for only when there is no item at all, so the two kinds are never mixed.
    for (const char* kind : {"item", "entry"}) {
        // Starts at root, not channel, because RSS 1.0 places its items beside the channel. The
        // walk stops once FEED_MAX_ITEMS are read.
        for (const xmlNode* n = root; n != nullptr && preview.items.size() < FEED_MAX_ITEMS; n = next_in(n, root)) {
            if (is_element(n, kind)) preview.items.push_back(parse_feed_item(n));
        }
        if (!preview.items.empty()) break;
    }
    return preview;
}

Result<FeedPreview> fetch_feed_preview(std::string_view feed_url, std::chrono::milliseconds timeout) {
    net::HttpOptions options;
    options.timeout = timeout;
    options.body_limit = FEED_BODY_LIMIT;
    auto r = net::http_get({std::string(feed_url), {{"User-Agent", std::string(net::BROWSER_USER_AGENT)}}}, options);
    if (!r.ok()) {
        const auto& f = r.failure();
        // Only a failure in the request stage gets the prefix; the other stages' messages pass
        // unchanged.
        if (f.stage == net::HttpFailure::Stage::Request) return fail("request failed: " + f.message);
        return fail(f.message);
    }
    const long status = r.value().status;
    // Any status outside 200 to 299 is a failure, reported with its number and, when there is one,
    // its phrase.
    if (status < 200 || status > 299) {
        std::string phrase(net::reason_phrase(status));
        return fail("http " + std::to_string(status) + (phrase.empty() ? "" : " " + phrase));
    }
    // The parser is told to ignore the declared encoding, so the bytes must be valid UTF-8 before
    // they reach it.
    return read_feed(utf8_lossy(r.value().body));
}

}  // namespace zr::rss
