/*
 * Writes the generated program from top to bottom: the design is validated, its orientation worked
 * out, then display setup, layers, network listeners and the message loop are appended to one
 * output. The blocks share a Frame, which turns design coordinates into the player's native
 * landscape ones. They also depend on each other through script variable names: video1CurX,
 * written here, is read by the loop. The order matters, since later blocks use the script's
 * msgPort, vm and cecInterface, which the display block creates. A design text that cannot become
 * a literal ends the writing with its error and leaves the output partly written.
 */
#pragma once
// The blocks of autorun.brs for either form of the script (brs::PlainScript, brs::JsonScript).
// Each form is instantiated in a translation unit of its own, autorun.cpp and autorun_json.cpp:
// two forms in one unit would make the compiler stop inlining the appends of the blocks.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "brs_codegen/autorun.hpp"
#include "brs_codegen/literals.hpp"
#include "brs_codegen/page_scripts.hpp"
#include "brs_codegen/script_text.hpp"
#include "lib/core/text.hpp"
#include "lib/model/assets.hpp"

namespace zr {

using brs::blank;
using brs::line;
using namespace brs::literals;

namespace {

// Used only for web widgets with suppress_popups set; other pages get no user_agent entry.
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/150.0.0.0 Safari/537.36";
// Each port goes into both the script's call and its failure message from the same constant, so
// the two cannot disagree.
constexpr int kUdpPort = 8008;
constexpr int kRestPort = 9090;

struct Rect {
    std::int64_t x, y, w, h;
};

// Everything derived once from the design and shared by the blocks.
struct Frame {
    // A reference, so the design must outlive the frame.
    const Design& design;
    bool portrait = false;
    // Design pixels per native pixel; at least 1, because native divides by it.
    std::uint32_t scale = 1;
    std::string rot;  // the quoted rotation name, portrait only

    // 64 bits: a rectangle far outside the screen must not wrap around.
    Rect native(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) const {
        // In portrait the design's y axis runs along the native x axis, so width and height swap.
        // For a 1080x1920 design and the box x 100, y 200, w 300, h 400, "90" gives x 200, y 1080
        // - 100 - 300 = 680, w 400, h 300; "270" gives x 1920 - 200 - 400 = 1320, y 100 and the
        // same size. geometry_handlers writes the same formulas into the script, so a change here
        // must be made there too.
        Rect r{x, y, w, h};
        if (portrait) {
            if (design.rotation_direction == "270") {
                r = {static_cast<std::int64_t>(design.target_height) - y - h, x, h, w};
            } else {
                r = {y, static_cast<std::int64_t>(design.target_width) - x - w, h, w};
            }
        }
        // Integer division cuts towards zero, as Fix does in the script: a width of 1001 at scale
        // 2 becomes 500 in both.
        const auto s = static_cast<std::int64_t>(scale);
        return {r.x / s, r.y / s, r.w / s, r.h / s};
    }
    // A 1080x1920 portrait design gives 0, 0, 1920, 1080 in either direction.
    Rect full_screen() const { return native(0, 0, design.target_width, design.target_height); }
};

template <class Out>
void rect_line(Out& out, std::string_view name, const Rect& r) {
    line(out, 4, brs::Ident{name}, " = CreateObject(\"roRectangle\", "_t, r.x, ", "_t, r.y, ", "_t, r.w, ", "_t, r.h, ")"_t);
}

// Runs before anything is written and stops at the first problem, so a design with several gets
// one message. The direction is checked for landscape designs too, although only portrait ones use
// it. Later code relies on the check: native treats any direction other than "270" as "90".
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
template <class Out>
void page_config_head(Out& out, const Frame& f, std::string_view url_literal) {
    // The entries need no commas, because a line break also separates the entries of a
    // BrightScript object literal.
    line(out, 8, "url: "_t, url_literal);
    if (f.portrait) line(out, 8, "transform: "_t, f.rot);
    line(out, 8, "javascript_enabled: true"_t);
    line(out, 8, "security_params: { websecurity: false }"_t);
}

// The picture is loaded even when the layout does not show it, so a later REST request only has to
// call bgImg.Show(). The name bg.png stands in when the background yields no file name.
template <class Out>
void background_image_block(Out& out, const Frame& f) {
    const Design& d = f.design;
    const std::string file = background_file_name(d.background).value_or("bg.png");
    line(out, 4, "' Background (image)"_t);
    rect_line(out, "bgImgRect", f.full_screen());
    line(out, 4, "bgImg = CreateObject(\"roImageWidget\", bgImgRect)"_t);
    line(out, 4, "If Type(bgImg) <> \"Invalid\" then"_t);
    line(out, 8, "bgImg.Hide()"_t);
    if (f.portrait) line(out, 8, "bgImg.SetTransform("_t, f.rot, ")"_t);
    line(out, 8, "bgImg.DisplayFile({ filename: \"sd:/"_t, file, "\", mode: "_t,
         static_cast<int>(d.background.mode), " })"_t);
    if (d.layout_mode == LayoutMode::Background) line(out, 8, "bgImg.Show()"_t);
    line(out, 4, "End If"_t);
    blank(out);
}

// The HTML page of the background or the overlay, always written so REST can load it later.
template <class Out>
void layer_page_block(Out& out, const Frame& f, std::string_view title, const std::string& var_name,
                      const Rect& rect, std::string_view url_literal, bool shown) {
    line(out, 4, title);
    rect_line(out, var_name + "Rect", rect);
    // The name is the stem of three script variables: bgHtml gives bgHtmlRect, bgHtmlConfig and
    // bgHtml itself. The event loop spells out bgHtml and overlayHtml on its own, so a renamed
    // stem must change there as well.
    const brs::Ident var{var_name};
    line(out, 4, var, "Config = {"_t);
    page_config_head(out, f, url_literal);
    line(out, 4, "}"_t);
    line(out, 4, var, " = CreateObject(\"roHtmlWidget\", "_t, var, "Rect, "_t, var, "Config)"_t);
    line(out, 4, "If Type("_t, var, ") <> \"Invalid\" then"_t);
    line(out, 8, var, ".SetPort(msgPort)"_t);
    line(out, 8, var, ".SetRectangle("_t, var, "Rect)"_t);
    line(out, 8, var, brs::either(shown, ".Show()"_t, ".Hide()"_t));
    line(out, 4, "End If"_t);
    blank(out);
}

// The page starts visible only for an HTML background in the Background layout. Otherwise it is
// created hidden, ready for a request that sets a URL or a colour.
template <class Out>
Status background_page_block(Out& out, const Frame& f) {
    const Design& d = f.design;
    auto url = brs_string_literal(d.background.html_url);
    if (!url) return std::move(url).take_error();
    const bool shown = d.background.kind == BackgroundKind::Html && d.layout_mode == LayoutMode::Background;
    layer_page_block(out, f, "' Background (HTML)", "bgHtml", f.full_screen(), *url, shown);
    return {};
}

// n counts from 1. elements_of and video_ended_branch build the name video1, video2 and so on by
// themselves, so the numbering must stay the same in all three.
template <class Out>
Status video_block(Out& out, const Frame& f, const VideoWindow& v, std::size_t n) {
    auto url = brs_string_literal(v.source_url);
    if (!url) return std::move(url).take_error();
    const std::string name_text = "video" + std::to_string(n);
    const brs::Ident name{name_text};
    line(out, 4, "' Video window "_t, static_cast<std::int64_t>(n));
    rect_line(out, name_text + "Rect", f.native(v.x, v.y, v.width, v.height));
    line(out, 4, name, " = CreateObject(\"roVideoPlayer\")"_t);
    line(out, 4, "If Type("_t, name, ") <> \"Invalid\" then"_t);
    line(out, 8, name, ".SetPort(msgPort)"_t);
    line(out, 8, name, ".SetRectangle("_t, name, "Rect)"_t);
    // Player and stream each sit behind a Type check, so one that cannot be created leaves this
    // window empty while the rest of the script goes on.
    line(out, 8, name, "Stream = CreateObject(\"roRtspStream\", "_t, *url, ")"_t);
    line(out, 8, "If Type("_t, name, "Stream) <> \"Invalid\" then"_t);
    brs::play_once(out, 12, name, brs::Ident{name_text + "Stream"}, f.rot);
    line(out, 8, "End If"_t);
    line(out, 4, "End If"_t);
    // Kept in design pixels, before rotation and scaling, because geometry_handlers changes single
    // fields and then converts the whole box again. The lines stand after the End If, so the
    // variables exist even when the player could not be created.
    line(out, 4, name, "CurX = "_t, v.x);
    line(out, 4, name, "CurY = "_t, v.y);
    line(out, 4, name, "CurW = "_t, v.width);
    line(out, 4, name, "CurH = "_t, v.height);
    // video_ended_branch reopens the stream from this variable; a REST request that opens another
    // stream replaces it.
    line(out, 4, name, "CurrentUrl = "_t, *url);
    blank(out);
    return {};
}


// Literals every widget of a script may share, each made once when first needed.
// Each is kept in the form of the script it is written to.
template <class Out>
struct SharedLiterals {
    std::uint32_t html_reload_minutes = 0;
    // Empty until first asked for. A failed literal is kept as well, so asking again gives the
    // same error without a second try.
    std::optional<Result<std::string>> agent, popups, reload;

    const Result<std::string>& made(std::optional<Result<std::string>>& slot, std::string_view text) const {
        if (!slot) {
            auto literal = brs_string_literal(text);
            // Converted once to the form of the output, so widget_block can pass it on as Written
            // text. A widget's own URL literal is not converted here and goes through line in its
            // plain form.
            if (literal) *literal = Out::form_of(*literal);
            slot.emplace(std::move(literal));
        }
        return *slot;
    }
    const Result<std::string>& user_agent() { return made(agent, kUserAgent); }
    const Result<std::string>& popup_script() { return made(popups, popup_suppression_script()); }
    const Result<std::string>& reload_script_literal() { return made(reload, reload_script(html_reload_minutes)); }
};

// What can fail is settled before the block's first line: the ticker page or the URL, then the
// shared literals. An RSS widget loads about:blank and has its ticker injected when the document
// is created; a web widget loads its URL and gets scripts only for the options it sets.
template <class Out>
Status widget_block(Out& out, const Frame& f, const Widget& w, const std::string& name_text,
                    SharedLiterals<Out>& shared) {
    const brs::Ident name{name_text};
    const bool rss = w.kind == WidgetKind::Rss;
    std::string url_literal = "\"about:blank\"";
    std::string ticker;
    // These pointers lead into shared, whose slots are filled once and not replaced, so they stay
    // valid to the end of the block.
    const std::string* agent = nullptr;
    std::vector<const std::string*> scripts;
    if (rss) {
        if constexpr (Out::json) {
            // A feed address that is not UTF-8 does not stop the writing here. It marks the
            // output, and compile_design then discards that text and compiles again in the plain
            // form.
            bool utf8 = true;
            auto page = rss_ticker_script_json(w, utf8);
            if (!page) return std::move(page).take_error();
            ticker = std::move(*page);
            if (!utf8) out.not_utf8();
        } else {
            ticker = rss_ticker_script(w);
            // Written between quotes below: the same check as making it a literal, without a copy.
            ZR_TRY(brs_literal_check(ticker));
        }
    } else {
        auto url = brs_string_literal(w.url);
        if (!url) return std::move(url).take_error();
        url_literal = std::move(*url);
        if (w.suppress_popups) {
            const auto& a = shared.user_agent();
            // The error is copied, because the literal itself stays in shared.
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
    line(out, 4, "' Widget "_t, name);
    rect_line(out, name_text + "Rect", f.native(w.x, w.y, w.width, w.height));
    line(out, 4, name, "Config = {"_t);
    page_config_head(out, f, url_literal);
    if (rss) {
        // The ticker carries no quotes of its own, so they are part of the fixed text here; the
        // literals in the other branch bring theirs.
        line(out, 8, "javascript_injection: { document_creation: [{ source: \""_t, brs::Written{ticker}, "\" }] }"_t);
    } else {
        if (agent != nullptr) line(out, 8, "user_agent: "_t, brs::Written{*agent});
        // With neither option set the entry is left out. With both, the popup script comes first
        // and the reload script second, separated by a comma.
        if (!scripts.empty()) {
            out.spaces(8);
            out.fixed("javascript_injection: { document_creation: ["_t);
            for (std::size_t i = 0; i < scripts.size(); ++i) {
                if (i > 0) out.fixed(", "_t);
                out.fixed("{ source: "_t);
                out.written(*scripts[i]);
                out.fixed(" }"_t);
            }
            out.fixed("] }"_t);
            out.newline();
        }
    }
    line(out, 4, "}"_t);
    line(out, 4, name, " = CreateObject(\"roHtmlWidget\", "_t, name, "Rect, "_t, name, "Config)"_t);
    line(out, 4, "If Type("_t, name, ") <> \"Invalid\" then"_t);
    line(out, 8, name, ".SetPort(msgPort)"_t);
    line(out, 8, name, ".SetRectangle("_t, name, "Rect)"_t);
    line(out, 8, name, ".Show()"_t);
    line(out, 4, "End If"_t);
    // Design pixels again, read and changed by geometry_handlers as for a video window.
    line(out, 4, name, "CurX = "_t, w.x);
    line(out, 4, name, "CurY = "_t, w.y);
    line(out, 4, name, "CurW = "_t, w.width);
    line(out, 4, name, "CurH = "_t, w.height);
    blank(out);
    return {};
}

// Called only when overlay_file_name gives a name. The image is loaded in every layout but starts
// visible only in the Overlay layout.
template <class Out>
void overlay_image_block(Out& out, const Frame& f) {
    const Overlay& o = f.design.overlay;
    line(out, 4, "' Overlay (image, always on top)"_t);
    rect_line(out, "overlayImgRect", f.native(o.x, o.y, o.width, o.height));
    line(out, 4, "overlayImg = CreateObject(\"roImageWidget\", overlayImgRect)"_t);
    line(out, 4, "If Type(overlayImg) <> \"Invalid\" then"_t);
    line(out, 8, "overlayImg.Hide()"_t);
    if (f.portrait) line(out, 8, "overlayImg.SetTransform("_t, f.rot, ")"_t);
    line(out, 8, "overlayImg.DisplayFile({ filename: \"sd:/overlay.png\", mode: 3 })"_t);
    if (f.design.layout_mode == LayoutMode::Overlay) line(out, 8, "overlayImg.Show()"_t);
    line(out, 4, "End If"_t);
    blank(out);
}

template <class Out>
Status overlay_page_block(Out& out, const Frame& f) {
    const Overlay& o = f.design.overlay;
    auto url = brs_string_literal(o.html_url);
    if (!url) return std::move(url).take_error();
    // A blank address keeps the page hidden even in the Overlay layout; the background page has no
    // such test.
    const bool shown = o.kind == OverlayKind::Html && f.design.layout_mode == LayoutMode::Overlay &&
                       !trim_unicode(o.html_url).empty();
    layer_page_block(out, f, "' Overlay (HTML, always on top)", "overlayHtml", f.native(o.x, o.y, o.width, o.height),
                     *url, shown);
    return {};
}


// The frame's portrait, scale and rotation, and the rotation the event loop needs.
Status set_orientation(Frame& f, std::optional<PortraitRotation>& rotation) {
    const Design& d = f.design;
    // A square design counts as landscape. rotation then stays empty, which is how the event loop
    // tells the two cases apart.
    f.portrait = d.target_height > d.target_width;
    const std::uint32_t mode_w = std::max(d.target_width, d.target_height);
    // The longer side decides: 3840 gives 2, 2560 gives 1.33 and so 1, 2880 gives 1.5, which
    // rounds up to 2. A side of 800 would round to 0, so the lower bound prevents a division by
    // zero.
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
template <class Out>
Status display_block(Out& out, const Design& d) {
    // The mode is landscape however the design is turned: 1080x1920 with a frame rate of "60" asks
    // for 1920x1080x60. Rotation is applied to the single layers instead.
    const std::uint32_t mode_w = std::max(d.target_width, d.target_height);
    const std::uint32_t mode_h = std::min(d.target_width, d.target_height);
    const std::string mode_text = std::to_string(mode_w) + "x" + std::to_string(mode_h) + "x" + d.frame_rate;
    auto mode = brs_string_literal(mode_text);
    if (!mode) return std::move(mode).take_error();
    auto mode_message = brs_string_literal("SetMode(" + mode_text + ") failed - falling back to auto");
    if (!mode_message) return std::move(mode_message).take_error();

    line(out, 0, "Sub Main()"_t);
    line(out, 4, "msgPort = CreateObject(\"roMessagePort\")"_t);
    blank(out);

    line(out, 4, "' Resolution / refresh rate"_t);
    line(out, 4, "vm = CreateObject(\"roVideoMode\")"_t);
    line(out, 4, "modeOk = vm.SetMode("_t, *mode, ")"_t);
    line(out, 4, "If modeOk <> true then"_t);
    line(out, 8, "Print "_t, *mode_message);
    line(out, 8, "vm.SetMode(\"auto\")"_t);
    line(out, 4, "End If"_t);
    blank(out);

    line(out, 4, "cecInterface = CreateObject(\"roCecInterface\")"_t);
    line(out, 4,
         "If Type(cecInterface) = \"Invalid\" Then Print \"roCecInterface create failed - CEC display power "
         "unavailable, SetPowerSaveMode fallback still applies\""_t);
    // Needs vm and cecInterface from the lines above. Both stay in Main's scope, where the loop
    // uses them again for the display parameter.
    emit_display_power(out, true, "    ");
    blank(out);

    // In the Overlay layout the graphics plane lies in front of the videos, otherwise behind them.
    // Without videos there is nothing to order.
    if (!d.videos.empty()) {
        line(out, 4, brs::either(d.layout_mode == LayoutMode::Overlay, "vm.SetGraphicsZorder(\"front\")"_t,
                                 "vm.SetGraphicsZorder(\"back\")"_t));
        blank(out);
    }
    return {};
}

LayerFlags layer_flags(const Design& d) {
    LayerFlags flags;
    flags.background_is_html = d.background.kind == BackgroundKind::Html;
    // The background is either an image or HTML. The overlay can be neither, when it is not HTML
    // and has no file name; show_hide_lines has a case for that.
    flags.background_image_layer = !flags.background_is_html;
    flags.overlay_is_html = d.overlay.kind == OverlayKind::Html;
    flags.overlay_image_layer = overlay_file_name(d.overlay).has_value();
    return flags;
}

// Background, videos, widgets and overlay, bottom to top.
template <class Out>
Status layer_blocks(Out& out, const Frame& f, const LayerFlags& flags, const std::vector<std::string>& names,
                    std::uint32_t html_reload_minutes) {
    const Design& d = f.design;
    if (flags.background_image_layer) background_image_block(out, f);
    // Written after the image and for image backgrounds too, because the REST handlers address
    // bgHtml in either case.
    ZR_TRY(background_page_block(out, f));
    for (std::size_t i = 0; i < d.videos.size(); ++i) ZR_TRY(video_block(out, f, d.videos[i], i + 1));
    SharedLiterals<Out> shared{html_reload_minutes, {}, {}, {}};
    for (std::size_t i = 0; i < d.widgets.size(); ++i) {
        ZR_TRY(widget_block(out, f, d.widgets[i], names[i], shared));
    }
    if (flags.overlay_image_layer) overlay_image_block(out, f);
    return overlay_page_block(out, f);
}

// What the event loop addresses by name: widgets, videos, then the two layers.
std::vector<Element> elements_of(const Design& d, const std::vector<std::string>& names) {
    // This order becomes the order of the handlers and of the targets in the REST answer. Both
    // layers are added whatever the design holds, since their pages are in the script anyway.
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
template <class Out>
Status listener_blocks(Out& out, bool udp) {
    // The caller's test must match the one for the loop's datagram branch; otherwise the script
    // would bind a socket whose events no branch handles.
    if (udp) {
        auto udp_message = brs_string_literal("roDatagramSocket BindToLocalPort(" + std::to_string(kUdpPort) + ") failed");
        if (!udp_message) return std::move(udp_message).take_error();
        line(out, 4, "' Live variables (UDP)"_t);
        line(out, 4, "varsSocket = CreateObject(\"roDatagramSocket\")"_t);
        line(out, 4, "If Type(varsSocket) <> \"Invalid\" then"_t);
        line(out, 8, "varsSocket.SetPort(msgPort)"_t);
        line(out, 8, "varsSocketOk = varsSocket.BindToLocalPort("_t, kUdpPort, ")"_t);
        line(out, 8, "If varsSocketOk <> true then"_t);
        line(out, 12, "Print "_t, *udp_message);
        line(out, 8, "End If"_t);
        line(out, 4, "End If"_t);
        blank(out);
    }

    auto rest_message =
        brs_string_literal("roHttpServer AddGetFromEvent(/api) failed on port " + std::to_string(kRestPort));
    if (!rest_message) return std::move(rest_message).take_error();
    line(out, 4, "' Live URL swap + discovery (HTTP REST API)"_t);
    line(out, 4, "apiServer = CreateObject(\"roHttpServer\", { port: "_t, kRestPort, " })"_t);
    line(out, 4, "If Type(apiServer) <> \"Invalid\" then"_t);
    // Requests arrive on the same port as page, video and UDP events, so the loop handles them one
    // after another.
    line(out, 8, "apiServer.SetPort(msgPort)"_t);
    line(out, 8, "apiServerOk = apiServer.AddGetFromEvent({ url_path: \"/api\" })"_t);
    line(out, 8, "If apiServerOk <> true then"_t);
    line(out, 12, "Print "_t, *rest_message);
    line(out, 8, "End If"_t);
    line(out, 4, "End If"_t);
    blank(out);
    return {};
}

}  // namespace

template <class Out>
Status write_autorun_script(Out& out, const Design& d, std::uint64_t max_video_player,
                            std::uint32_t html_reload_minutes) {
    ZR_TRY(validate(d, max_video_player));
    Frame f{d, false, 1, {}};
    std::optional<PortraitRotation> rotation;
    ZR_TRY(set_orientation(f, rotation));

    // An estimate that spares repeated growth: two widgets and one video reserve 16384 + 24576 +
    // 4096 = 45056.
    out.reserve(16384 + d.widgets.size() * 12288 + d.videos.size() * 4096);
    ZR_TRY(display_block(out, d));
    const LayerFlags flags = layer_flags(d);
    const std::vector<std::string> names = widget_variable_names(d.widgets);
    ZR_TRY(layer_blocks(out, f, flags, names, html_reload_minutes));

    // names covers web and RSS widgets alike, and an HTML background joins them. The same list
    // decides whether the script opens the UDP socket and which pages receive its data.
    std::vector<std::string> html_targets = names;
    if (flags.background_is_html) html_targets.emplace_back("bgHtml");
    ZR_TRY(listener_blocks(out, !html_targets.empty()));
    ZR_TRY(emit_event_loop(out, html_targets, elements_of(d, names), rotation, f.scale, flags, d.videos));
    line(out, 0, "End Sub"_t);
    return {};
}


}  // namespace zr
