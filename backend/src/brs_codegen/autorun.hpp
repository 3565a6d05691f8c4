#pragma once
// Compiles a design into the player's start-up program, autorun.brs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brs_codegen/script_text.hpp"
#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr {

enum class ElementKind { Html, Rss, Video, Background, Overlay };

struct Element {
    std::string name;
    ElementKind kind;
};

// Present for portrait designs only.
struct PortraitRotation {
    std::string direction;  // "90" or "270"
    std::uint32_t target_width = 0;
    std::uint32_t target_height = 0;
};

struct LayerFlags {
    bool background_image_layer = false;
    bool background_is_html = false;
    bool overlay_image_layer = false;
    bool overlay_is_html = false;
};

// The whole script, or the first validation or quoting message.
Result<std::string> generate_autorun_script(const Design& design, std::uint64_t max_video_player,
                                            std::uint32_t html_reload_minutes);
// The same, appended to out in its form (brs::PlainScript or brs::JsonScript); on a failure,
// what out holds is of no use.
template <class Out>
Status write_autorun_script(Out& out, const Design& design, std::uint64_t max_video_player,
                            std::uint32_t html_reload_minutes);

// The ticker page of one RSS widget, before it is made a BrightScript literal.
std::string rss_ticker_script(const Widget& w);
// The same as the contents of a JSON string, or the message of a page that cannot be a
// literal; utf8 is set false when the feed's address is not UTF-8.
Result<std::string> rss_ticker_script_json(const Widget& w, bool& utf8);

// html1, rss1, html2, ...: a counter per kind, in design order.
std::vector<std::string> widget_variable_names(const std::vector<Widget>& widgets);

// Each element name between double quotes, then `extra` (already quoted) when given.
std::vector<std::string> quoted_target_names(const std::vector<Element>& elements,
                                             std::optional<std::string_view> extra);

// The display on/off lines, each prefixed with indent.
template <class Out>
void emit_display_power(Out& script, bool on, std::string_view indent);

// The message loop with its REST branch.
template <class Out>
Status emit_event_loop(Out& script, const std::vector<std::string>& html_targets,
                       const std::vector<Element>& elements, const std::optional<PortraitRotation>& rotation,
                       std::uint32_t graphics_scale, const LayerFlags& flags, const std::vector<VideoWindow>& videos);

template <class Out>
Status emit_element_url_handlers(Out& script, const std::vector<Element>& elements,
                                 const std::optional<PortraitRotation>& rotation, const LayerFlags& flags);

template <class Out>
void emit_element_layout_handlers(Out& script, const std::vector<Element>& elements,
                                  const std::optional<PortraitRotation>& rotation, std::uint32_t graphics_scale,
                                  const LayerFlags& flags);

}  // namespace zr
