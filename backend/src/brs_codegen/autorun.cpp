/*
 * Turns a design into the text of the player's autorun script and supplies pieces for it. A news
 * ticker goes from its widget through ticker_values, which brings the settings into the form and
 * range the template takes, into either the plain template or the one already escaped for JSON.
 * The naming helpers return lists in the order of their input, so a position in one matches the
 * position in the other. generate_autorun_script runs the shared writer on a plain text output and
 * hands the text over.
 */
#include "brs_codegen/autorun.hpp"

#include "brs_codegen/autorun_blocks.hpp"
#include "lib/core/json_escape.hpp"

namespace zr {

namespace {

std::string_view font_size_vh(RssFontSize s) {
    switch (s) {
        case RssFontSize::ExtraSmall: return "1.44";
        case RssFontSize::Small: return "2.70";
        case RssFontSize::Medium: return "3.96";
        case RssFontSize::Large: return "5.22";
        case RssFontSize::ExtraLarge: return "6.66";
    }
    // Reached only by a value outside the enumeration, which gets the medium size.
    return "3.96";
}

std::string_view location_name(RssPictureLocation l) {
    switch (l) {
        case RssPictureLocation::None: return "none";
        case RssPictureLocation::Left: return "left";
        case RssPictureLocation::Top: return "top";
        case RssPictureLocation::Right: return "right";
        case RssPictureLocation::Background: return "background";
    }
    return "top";
}


}  // namespace

namespace {

TickerValues ticker_values(const Widget& w) {
    TickerValues v;
    v.feed_literal = js_string_literal(w.url);
    v.title_size_vh = font_size_vh(w.title_font_size);
    v.lead_size_vh = font_size_vh(w.lead_font_size);
    // Less than one second counts as one, so 0 gives 1000 ms and the ticker can't spin. The
    // product is formed in 64 bits because 3000000 s already makes 3000000000 ms, too much for a
    // signed 32-bit number; the cap comes after it.
    v.rotate_ms = std::min<std::int64_t>(std::max<std::int64_t>(w.interval_seconds, 1) * 1000, kMaxTimerDelayMs);
    v.location_literal = js_string_literal(location_name(w.picture_location));
    const bool side_or_none = w.picture_location == RssPictureLocation::None ||
                              w.picture_location == RssPictureLocation::Left ||
                              w.picture_location == RssPictureLocation::Right;
    // A margin of -1 asks for centring, but only with no picture or one at the side. With a
    // picture on top or in the background, -1 is raised to 0 like other negative margins and the
    // text sits at the bottom.
    const bool centred = w.bottom_margin_px == -1 && side_or_none;
    v.bottom_margin_px = centred ? 0 : std::max<std::int32_t>(w.bottom_margin_px, 0);
    v.justify = centred ? "center" : "flex-end";
    return v;
}

}  // namespace

std::string rss_ticker_script(const Widget& w) { return fill_ticker_template(rss_ticker_template(), ticker_values(w)); }

// Fills the escaped template, so the feed has to be escaped before it goes in. utf8 is set from
// the escaping of the feed and stays untouched when an error is returned.
Result<std::string> rss_ticker_script_json(const Widget& w, bool& utf8) {
    TickerValues v = ticker_values(w);
    // The feed's address is the only value that may hold what a literal cannot: the message
    // names the whole page, as for the script as it is.
    if (!brs_literal_check(v.feed_literal)) return Error{brs_literal_check(rss_ticker_script(w)).error()};
    std::string feed;
    feed.reserve(v.feed_literal.size() + 8);
    utf8 = append_json_escaped(feed, v.feed_literal);
    v.feed_literal = std::move(feed);
    // The other values are the generator's own, with nothing to escape.
    return fill_ticker_template(rss_ticker_template_json(), v);
}

// The two kinds are counted apart, each from 1: HTML, RSS, HTML gives html1, rss1, html2.
// Inserting a widget therefore renames the later ones of its kind.
std::vector<std::string> widget_variable_names(const std::vector<Widget>& widgets) {
    std::vector<std::string> names;
    names.reserve(widgets.size());
    std::int64_t html = 0;
    std::int64_t rss = 0;
    for (const Widget& w : widgets) {
        names.push_back(w.kind == WidgetKind::Rss ? "rss" + std::to_string(++rss) : "html" + std::to_string(++html));
    }
    return names;
}

std::vector<std::string> quoted_target_names(const std::vector<Element>& elements,
                                             std::optional<std::string_view> extra) {
    std::vector<std::string> out;
    out.reserve(elements.size() + 1);
    for (const Element& e : elements) out.push_back("\"" + e.name + "\"");
    // Appended as it stands, without quotes, unlike the element names before it.
    if (extra) out.emplace_back(*extra);
    return out;
}

// Explicit instantiation: the code for plain output is generated here, and other source files can
// link to it.
template Status write_autorun_script(brs::PlainScript&, const Design&, std::uint64_t, std::uint32_t);

Result<std::string> generate_autorun_script(const Design& d, std::uint64_t max_video_player,
                                            std::uint32_t html_reload_minutes) {
    brs::PlainScript out;
    ZR_TRY(write_autorun_script(out, d, max_video_player, html_reload_minutes));
    // The local output is not used again, so its text can be moved out instead of copying the
    // whole script.
    return std::move(out.text());
}


}  // namespace zr
