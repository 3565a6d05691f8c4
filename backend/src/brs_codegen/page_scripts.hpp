#pragma once
// Scripts injected into the player's HTML widgets at document creation.
#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

// Largest delay a browser timer honours; longer ones fire at once.
inline constexpr std::int64_t kMaxTimerDelayMs = 2147483647;

// Hides cookie banners, consent dialogs and other pop-ups, and keeps the page scrollable.
std::string_view popup_suppression_script();

// Reloads the page the given minutes after each load (the delay kept within a timer's range).
std::string reload_script(std::uint32_t minutes);

// The ticker page template with its seven placeholders.
std::string_view rss_ticker_template();
// The same, escaped as the contents of a JSON string; its placeholders read the same.
std::string_view rss_ticker_template_json();

struct TickerValues {
    std::string feed_literal;       // js_string_literal of the feed URL
    std::string title_size_vh;      // "3.96"
    std::string lead_size_vh;
    std::int64_t rotate_ms = 8000;
    std::string location_literal;   // js_string_literal of the picture location name
    std::int64_t bottom_margin_px = 0;
    std::string justify;            // "center" or "flex-end"
};

// Fills the template in one pass: a substituted value is never scanned for placeholders.
std::string fill_ticker_template(std::string_view tmpl, const TickerValues& v);

}  // namespace zr
