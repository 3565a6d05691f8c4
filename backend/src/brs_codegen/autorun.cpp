#include "brs_codegen/autorun.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "brs_codegen/literals.hpp"
#include "brs_codegen/page_scripts.hpp"
#include "brs_codegen/script_text.hpp"
#include "lib/core/text.hpp"
#include "lib/model/assets.hpp"

namespace zr {

using brs::blank;
using brs::line;

namespace {

constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/150.0.0.0 Safari/537.36";
constexpr int kUdpPort = 8008;
constexpr int kRestPort = 9090;

struct Rect {
    std::int64_t x, y, w, h;
};

// Everything derived once from the design and shared by the blocks.
struct Frame {
    const Design& design;
    bool portrait = false;
    std::uint32_t scale = 1;
    std::string rot;  // the quoted rotation name, portrait only

    // 64 bits: a rectangle far outside the screen must not wrap around.
    Rect native(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
        Rect r{x, y, w, h};
        if (portrait) {
            if (design.rotation_direction == "270") {
                r = {static_cast<std::int64_t>(design.target_height) - y - h, x, h, w};
            } else {
                r = {y, static_cast<std::int64_t>(design.target_width) - x - w, h, w};
            }
        }
        const auto s = static_cast<std::int64_t>(scale);
        return {r.x / s, r.y / s, r.w / s, r.h / s};
    }
    Rect full_screen() const { return native(0, 0, design.target_width, design.target_height); }
};

void rect_line(std::string& out, std::string_view var, const Rect& r) {
    line(out, 4, var, " = CreateObject(\"roRectangle\", ", r.x, ", ", r.y, ", ", r.w, ", ", r.h, ")");
}

Status validate(const Design& d, std::uint64_t max_video_player) {
    if (d.videos.size() > max_video_player) {
        return fail("at most " + std::to_string(max_video_player) + " video windows are supported, got " +
                    std::to_string(d.videos.size()));
    }
    if (d.target_width == 0 || d.target_height == 0) return fail("target resolution must be non-zero");
    if (d.rotation_direction != "90" && d.rotation_direction != "270") {
        return fail("rotationDirection must be \"90\" or \"270\", got " + quoted_form(d.rotation_direction));
    }
    if (d.background.mode > 3) {
        return fail("background mode must be 0-3, got " + std::to_string(d.background.mode));
    }
    if (trim_unicode(d.frame_rate).empty()) return fail("frameRate must not be empty");
    return {};
}

// The configuration lines every page shares: url, transform, scripting, web security.
void page_config_head(std::string& out, const Frame& f, std::string_view url_literal) {
    line(out, 8, "url: ", url_literal);
    if (f.portrait) line(out, 8, "transform: ", f.rot);
    line(out, 8, "javascript_enabled: true");
    line(out, 8, "security_params: { websecurity: false }");
}

void background_image_block(std::string& out, const Frame& f) {
    const Design& d = f.design;
    const std::string file = background_file_name(d.background).value_or("bg.png");
    line(out, 4, "' Background (image)");
    rect_line(out, "bgImgRect", f.full_screen());
    line(out, 4, "bgImg = CreateObject(\"roImageWidget\", bgImgRect)");
    line(out, 4, "If Type(bgImg) <> \"Invalid\" then");
    line(out, 8, "bgImg.Hide()");
    if (f.portrait) line(out, 8, "bgImg.SetTransform(", f.rot, ")");
    line(out, 8, "bgImg.DisplayFile({ filename: \"sd:/", file, "\", mode: ",
         static_cast<int>(d.background.mode), " })");
    if (d.layout_mode == LayoutMode::Background) line(out, 8, "bgImg.Show()");
    line(out, 4, "End If");
    blank(out);
}

// The HTML page of the background or the overlay, always written so REST can load it later.
void layer_page_block(std::string& out, const Frame& f, std::string_view title, const std::string& var,
                      const Rect& rect, std::string_view url_literal, bool shown) {
    line(out, 4, title);
    rect_line(out, var + "Rect", rect);
    line(out, 4, var, "Config = {");
    page_config_head(out, f, url_literal);
    line(out, 4, "}");
    line(out, 4, var, " = CreateObject(\"roHtmlWidget\", ", var, "Rect, ", var, "Config)");
    line(out, 4, "If Type(", var, ") <> \"Invalid\" then");
    line(out, 8, var, ".SetPort(msgPort)");
    line(out, 8, var, ".SetRectangle(", var, "Rect)");
    line(out, 8, var, shown ? ".Show()" : ".Hide()");
    line(out, 4, "End If");
    blank(out);
}

Status background_page_block(std::string& out, const Frame& f) {
    const Design& d = f.design;
    auto url = brs_string_literal(d.background.html_url);
    if (!url) return std::move(url).take_error();
    const bool shown = d.background.kind == BackgroundKind::Html && d.layout_mode == LayoutMode::Background;
    layer_page_block(out, f, "' Background (HTML)", "bgHtml", f.full_screen(), *url, shown);
    return {};
}

Status video_block(std::string& out, const Frame& f, const VideoWindow& v, std::size_t n) {
    auto url = brs_string_literal(v.source_url);
    if (!url) return std::move(url).take_error();
    const std::string name = "video" + std::to_string(n);
    line(out, 4, "' Video window ", static_cast<std::int64_t>(n));
    rect_line(out, name + "Rect", f.native(v.x, v.y, v.width, v.height));
    line(out, 4, name, " = CreateObject(\"roVideoPlayer\")");
    line(out, 4, "If Type(", name, ") <> \"Invalid\" then");
    line(out, 8, name, ".SetPort(msgPort)");
    line(out, 8, name, ".SetRectangle(", name, "Rect)");
    line(out, 8, name, "Stream = CreateObject(\"roRtspStream\", ", *url, ")");
    line(out, 8, "If Type(", name, "Stream) <> \"Invalid\" then");
    brs::play_once(out, 12, name, name + "Stream", f.rot);
    line(out, 8, "End If");
    line(out, 4, "End If");
    line(out, 4, name, "CurX = ", v.x);
    line(out, 4, name, "CurY = ", v.y);
    line(out, 4, name, "CurW = ", v.width);
    line(out, 4, name, "CurH = ", v.height);
    line(out, 4, name, "CurrentUrl = ", *url);
    blank(out);
    return {};
}

std::string_view font_size_vh(RssFontSize s) {
    switch (s) {
        case RssFontSize::ExtraSmall: return "1.44";
        case RssFontSize::Small: return "2.70";
        case RssFontSize::Medium: return "3.96";
        case RssFontSize::Large: return "5.22";
        case RssFontSize::ExtraLarge: return "6.66";
    }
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

std::string rss_ticker_script(const Widget& w) {
    TickerValues v;
    v.feed_literal = js_string_literal(w.url);
    v.title_size_vh = font_size_vh(w.title_font_size);
    v.lead_size_vh = font_size_vh(w.lead_font_size);
    v.rotate_ms = std::min<std::int64_t>(std::max<std::int64_t>(w.interval_seconds, 1) * 1000, kMaxTimerDelayMs);
    v.location_literal = js_string_literal(location_name(w.picture_location));
    const bool side_or_none = w.picture_location == RssPictureLocation::None ||
                              w.picture_location == RssPictureLocation::Left ||
                              w.picture_location == RssPictureLocation::Right;
    const bool centred = w.bottom_margin_px == -1 && side_or_none;
    v.bottom_margin_px = centred ? 0 : std::max<std::int32_t>(w.bottom_margin_px, 0);
    v.justify = centred ? "center" : "flex-end";
    return fill_ticker_template(rss_ticker_template(), v);
}

namespace {

// Literals every widget of a script may share, each made once when first needed.
struct SharedLiterals {
    std::uint32_t html_reload_minutes = 0;
    std::optional<Result<std::string>> agent, popups, reload;

    static const Result<std::string>& made(std::optional<Result<std::string>>& slot, std::string_view text) {
        if (!slot) slot.emplace(brs_string_literal(text));
        return *slot;
    }
    const Result<std::string>& user_agent() { return made(agent, kUserAgent); }
    const Result<std::string>& popup_script() { return made(popups, popup_suppression_script()); }
    const Result<std::string>& reload_script_literal() {
        if (!reload) reload.emplace(brs_string_literal(reload_script(html_reload_minutes)));
        return *reload;
    }
};

Status widget_block(std::string& out, const Frame& f, const Widget& w, const std::string& name,
                    SharedLiterals& shared) {
    const bool rss = w.kind == WidgetKind::Rss;
    std::string url_literal = "\"about:blank\"";
    std::string ticker;
    const std::string* agent = nullptr;
    std::vector<const std::string*> scripts;
    if (rss) {
        ticker = rss_ticker_script(w);
        // Written between quotes below: the same check as making it a literal, without a copy.
        ZR_TRY(brs_literal_check(ticker));
    } else {
        auto url = brs_string_literal(w.url);
        if (!url) return std::move(url).take_error();
        url_literal = std::move(*url);
        if (w.suppress_popups) {
            const auto& a = shared.user_agent();
            if (!a) return Error{a.error()};
            agent = &*a;
            const auto& s = shared.popup_script();
            if (!s) return Error{s.error()};
            scripts.push_back(&*s);
        }
        if (w.auto_reload) {
            const auto& s = shared.reload_script_literal();
            if (!s) return Error{s.error()};
            scripts.push_back(&*s);
        }
    }
    line(out, 4, "' Widget ", name);
    rect_line(out, name + "Rect", f.native(w.x, w.y, w.width, w.height));
    line(out, 4, name, "Config = {");
    page_config_head(out, f, url_literal);
    if (rss) {
        line(out, 8, "javascript_injection: { document_creation: [{ source: \"", ticker, "\" }] }");
    } else {
        if (agent != nullptr) line(out, 8, "user_agent: ", *agent);
        if (!scripts.empty()) {
            out.append(8, ' ');
            out += "javascript_injection: { document_creation: [";
            for (std::size_t i = 0; i < scripts.size(); ++i) {
                if (i > 0) out += ", ";
                out += "{ source: ";
                out += *scripts[i];
                out += " }";
            }
            out += "] }\n";
        }
    }
    line(out, 4, "}");
    line(out, 4, name, " = CreateObject(\"roHtmlWidget\", ", name, "Rect, ", name, "Config)");
    line(out, 4, "If Type(", name, ") <> \"Invalid\" then");
    line(out, 8, name, ".SetPort(msgPort)");
    line(out, 8, name, ".SetRectangle(", name, "Rect)");
    line(out, 8, name, ".Show()");
    line(out, 4, "End If");
    line(out, 4, name, "CurX = ", w.x);
    line(out, 4, name, "CurY = ", w.y);
    line(out, 4, name, "CurW = ", w.width);
    line(out, 4, name, "CurH = ", w.height);
    blank(out);
    return {};
}

void overlay_image_block(std::string& out, const Frame& f) {
    const Overlay& o = f.design.overlay;
    line(out, 4, "' Overlay (image, always on top)");
    rect_line(out, "overlayImgRect", f.native(o.x, o.y, o.width, o.height));
    line(out, 4, "overlayImg = CreateObject(\"roImageWidget\", overlayImgRect)");
    line(out, 4, "If Type(overlayImg) <> \"Invalid\" then");
    line(out, 8, "overlayImg.Hide()");
    if (f.portrait) line(out, 8, "overlayImg.SetTransform(", f.rot, ")");
    line(out, 8, "overlayImg.DisplayFile({ filename: \"sd:/overlay.png\", mode: 3 })");
    if (f.design.layout_mode == LayoutMode::Overlay) line(out, 8, "overlayImg.Show()");
    line(out, 4, "End If");
    blank(out);
}

Status overlay_page_block(std::string& out, const Frame& f) {
    const Overlay& o = f.design.overlay;
    auto url = brs_string_literal(o.html_url);
    if (!url) return std::move(url).take_error();
    const bool shown = o.kind == OverlayKind::Html && f.design.layout_mode == LayoutMode::Overlay &&
                       !trim_unicode(o.html_url).empty();
    layer_page_block(out, f, "' Overlay (HTML, always on top)", "overlayHtml", f.native(o.x, o.y, o.width, o.height),
                     *url, shown);
    return {};
}

}  // namespace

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
    if (extra) out.emplace_back(*extra);
    return out;
}

namespace {

// The frame's portrait, scale and rotation, and the rotation the event loop needs.
Status set_orientation(Frame& f, std::optional<PortraitRotation>& rotation) {
    const Design& d = f.design;
    f.portrait = d.target_height > d.target_width;
    const std::uint32_t mode_w = std::max(d.target_width, d.target_height);
    f.scale = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(mode_w / 1920.0)));
    if (f.portrait) {
        auto rot = brs_string_literal("rot" + d.rotation_direction);
        if (!rot) return std::move(rot).take_error();
        f.rot = std::move(*rot);
        rotation = PortraitRotation{d.rotation_direction, d.target_width, d.target_height};
    }
    return {};
}

// The video mode with its fallback, the display's power and the graphics plane's order.
Status display_block(std::string& out, const Design& d) {
    const std::uint32_t mode_w = std::max(d.target_width, d.target_height);
    const std::uint32_t mode_h = std::min(d.target_width, d.target_height);
    const std::string mode_text = std::to_string(mode_w) + "x" + std::to_string(mode_h) + "x" + d.frame_rate;
    auto mode = brs_string_literal(mode_text);
    if (!mode) return std::move(mode).take_error();
    auto mode_message = brs_string_literal("SetMode(" + mode_text + ") failed - falling back to auto");
    if (!mode_message) return std::move(mode_message).take_error();

    line(out, 0, "Sub Main()");
    line(out, 4, "msgPort = CreateObject(\"roMessagePort\")");
    blank(out);

    line(out, 4, "' Resolution / refresh rate");
    line(out, 4, "vm = CreateObject(\"roVideoMode\")");
    line(out, 4, "modeOk = vm.SetMode(", *mode, ")");
    line(out, 4, "If modeOk <> true then");
    line(out, 8, "Print ", *mode_message);
    line(out, 8, "vm.SetMode(\"auto\")");
    line(out, 4, "End If");
    blank(out);

    line(out, 4, "cecInterface = CreateObject(\"roCecInterface\")");
    line(out, 4,
         "If Type(cecInterface) = \"Invalid\" Then Print \"roCecInterface create failed - CEC display power "
         "unavailable, SetPowerSaveMode fallback still applies\"");
    emit_display_power(out, true, "    ");
    blank(out);

    if (!d.videos.empty()) {
        line(out, 4, d.layout_mode == LayoutMode::Overlay ? "vm.SetGraphicsZorder(\"front\")"
                                                          : "vm.SetGraphicsZorder(\"back\")");
        blank(out);
    }
    return {};
}

LayerFlags layer_flags(const Design& d) {
    LayerFlags flags;
    flags.background_is_html = d.background.kind == BackgroundKind::Html;
    flags.background_image_layer = !flags.background_is_html;
    flags.overlay_is_html = d.overlay.kind == OverlayKind::Html;
    flags.overlay_image_layer = overlay_file_name(d.overlay).has_value();
    return flags;
}

// Background, videos, widgets and overlay, bottom to top.
Status layer_blocks(std::string& out, const Frame& f, const LayerFlags& flags, const std::vector<std::string>& names,
                    std::uint32_t html_reload_minutes) {
    const Design& d = f.design;
    if (flags.background_image_layer) background_image_block(out, f);
    ZR_TRY(background_page_block(out, f));
    for (std::size_t i = 0; i < d.videos.size(); ++i) ZR_TRY(video_block(out, f, d.videos[i], i + 1));
    SharedLiterals shared;
    shared.html_reload_minutes = html_reload_minutes;
    for (std::size_t i = 0; i < d.widgets.size(); ++i) {
        ZR_TRY(widget_block(out, f, d.widgets[i], names[i], shared));
    }
    if (flags.overlay_image_layer) overlay_image_block(out, f);
    return overlay_page_block(out, f);
}

// What the event loop addresses by name: widgets, videos, then the two layers.
std::vector<Element> elements_of(const Design& d, const std::vector<std::string>& names) {
    std::vector<Element> elements;
    elements.reserve(names.size() + d.videos.size() + 2);
    for (std::size_t i = 0; i < d.widgets.size(); ++i) {
        elements.push_back({names[i], d.widgets[i].kind == WidgetKind::Rss ? ElementKind::Rss : ElementKind::Html});
    }
    for (std::size_t n = 1; n <= d.videos.size(); ++n) elements.push_back({"video" + std::to_string(n), ElementKind::Video});
    elements.push_back({"background", ElementKind::Background});
    elements.push_back({"overlay", ElementKind::Overlay});
    return elements;
}

// The UDP socket for live variables (when a page can take them) and the REST API server.
Status listener_blocks(std::string& out, bool udp) {
    if (udp) {
        auto udp_message = brs_string_literal("roDatagramSocket BindToLocalPort(" + std::to_string(kUdpPort) + ") failed");
        if (!udp_message) return std::move(udp_message).take_error();
        line(out, 4, "' Live variables (UDP)");
        line(out, 4, "varsSocket = CreateObject(\"roDatagramSocket\")");
        line(out, 4, "If Type(varsSocket) <> \"Invalid\" then");
        line(out, 8, "varsSocket.SetPort(msgPort)");
        line(out, 8, "varsSocketOk = varsSocket.BindToLocalPort(", kUdpPort, ")");
        line(out, 8, "If varsSocketOk <> true then");
        line(out, 12, "Print ", *udp_message);
        line(out, 8, "End If");
        line(out, 4, "End If");
        blank(out);
    }

    auto rest_message =
        brs_string_literal("roHttpServer AddGetFromEvent(/api) failed on port " + std::to_string(kRestPort));
    if (!rest_message) return std::move(rest_message).take_error();
    line(out, 4, "' Live URL swap + discovery (HTTP REST API)");
    line(out, 4, "apiServer = CreateObject(\"roHttpServer\", { port: ", kRestPort, " })");
    line(out, 4, "If Type(apiServer) <> \"Invalid\" then");
    line(out, 8, "apiServer.SetPort(msgPort)");
    line(out, 8, "apiServerOk = apiServer.AddGetFromEvent({ url_path: \"/api\" })");
    line(out, 8, "If apiServerOk <> true then");
    line(out, 12, "Print ", *rest_message);
    line(out, 8, "End If");
    line(out, 4, "End If");
    blank(out);
    return {};
}

}  // namespace

Result<std::string> generate_autorun_script(const Design& d, std::uint64_t max_video_player,
                                            std::uint32_t html_reload_minutes) {
    ZR_TRY(validate(d, max_video_player));
    Frame f{d, false, 1, {}};
    std::optional<PortraitRotation> rotation;
    ZR_TRY(set_orientation(f, rotation));

    std::string out;
    out.reserve(16384 + d.widgets.size() * 12288 + d.videos.size() * 4096);
    ZR_TRY(display_block(out, d));
    const LayerFlags flags = layer_flags(d);
    const std::vector<std::string> names = widget_variable_names(d.widgets);
    ZR_TRY(layer_blocks(out, f, flags, names, html_reload_minutes));

    std::vector<std::string> html_targets = names;
    if (flags.background_is_html) html_targets.emplace_back("bgHtml");
    ZR_TRY(listener_blocks(out, !html_targets.empty()));
    ZR_TRY(emit_event_loop(out, html_targets, elements_of(d, names), rotation, f.scale, flags, d.videos));
    line(out, 0, "End Sub");
    return out;
}

}  // namespace zr
