/*
 * Writes a loop that waits on one message port and picks a branch by the type of the event. The
 * branches form a single If chain: emit_event_loop opens and closes it, and the helpers add their
 * Else If parts in between, so none of those stands alone. In the HTTP branch, handlers test the
 * request's parameters element by element and note keys in apiApplied or apiIgnored, from which
 * the answer is built. They need variables set up before the loop, such as msgPort, vm,
 * cecInterface and the Cur fields.
 */
#pragma once
// The message loop of the generated program: page errors, stream restarts, live variables
// and the REST interface, for either form of the script (see autorun_blocks.hpp).
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "brs_codegen/autorun.hpp"
#include "brs_codegen/literals.hpp"
#include "brs_codegen/script_text.hpp"

namespace zr {

using brs::line;
using brs::line_at;
using namespace brs::literals;

namespace {

// The start of a JavaScript call, cut off just before the data object; whoever uses it appends the
// object and the closing }, '*'). Its strings are in single quotes because it is placed inside a
// double-quoted BrightScript string.
constexpr std::string_view kVarsMessageHead = "window.postMessage({source:'vizevodede-vodez',type:'variables',data:";

// Decides both which elements get geometry handlers and which geometry keys unknown_parameters
// accepts. Background and overlay have none, so background_x is reported as ignored.
bool has_geometry(ElementKind k) { return k == ElementKind::Html || k == ElementKind::Rss || k == ElementKind::Video; }

// The page object that guards a key of the element.
std::string guard_object(const Element& e) {
    // The layers are guarded by their page and not by their image, because the page is in every
    // script while the image object may be absent.
    if (e.kind == ElementKind::Background) return "bgHtml";
    if (e.kind == ElementKind::Overlay) return "overlayHtml";
    return e.name;
}

// Built afresh for every use; empty for landscape designs.
Result<std::string> rotation_literal(const std::optional<PortraitRotation>& r) {
    // For portrait this is the same text as Frame::rot, so a stream opened later is turned like
    // the first one.
    if (!r) return std::string();
    return brs_string_literal("rot" + r->direction);
}

template <class Out>
void widget_url_body(Out& out, const Element& e) {
    const brs::Ident n{e.name};
    // An empty value hides the widget but leaves its page loaded.
    line(out, 20, "If apiParams[\""_t, n, "\"] = \"\" then"_t);
    line(out, 24, n, ".Hide()"_t);
    line(out, 20, "Else"_t);
    if (e.kind == ElementKind::Rss) {
        // The ticker page stays loaded and receives the new address as a message, quoted and
        // escaped by FormatJson. The value abc ends the call as data:{feedUrl:"abc"}}, '*'), where
        // the first closing brace ends the data and the second the message.
        line(out, 24, n, ".InjectJavaScript(\""_t, kVarsMessageHead, "{feedUrl:\" + FormatJson(apiParams[\""_t, n,
             "\"]) + \"}}, '*')\")"_t);
    } else {
        line(out, 24, n, ".SetUrl(apiParams[\""_t, n, "\"])"_t);
    }
    // Also brings back a widget that an earlier empty value had hidden.
    line(out, 24, n, ".Show()"_t);
    line(out, 20, "End If"_t);
    line(out, 20, "apiApplied.Push(\""_t, n, "\")"_t);
}

// Opens the stream at url into the variable stream and, when it opened, plays it in the video
// window n and shows the window; the caller closes the If.
template <class Out>
Status play_new_stream(Out& out, int indent, const std::string& name, const std::string& stream_name,
                       const std::string& url, const std::optional<PortraitRotation>& rotation) {
    const brs::Ident n{name};
    const brs::Ident stream{stream_name};
    // url is a BrightScript expression and not a quoted address: the callers pass
    // apiParams["video1"] or video1CurrentUrl.
    line(out, indent, stream, " = CreateObject(\"roRtspStream\", "_t, url, ")"_t);
    line(out, indent, "If Type("_t, stream, ") <> \"Invalid\" then"_t);
    auto rot = rotation_literal(rotation);
    if (!rot) return std::move(rot).take_error();
    brs::play_once(out, indent + 4, n, stream, *rot);
    // The window may have been hidden by an earlier empty value, so playing alone would not be
    // enough.
    line(out, indent + 4, n, ".Show()"_t);
    return {};
}

template <class Out>
Status video_url_body(Out& out, const Element& e, const std::optional<PortraitRotation>& rotation) {
    const std::string& name = e.name;
    const brs::Ident n{name};
    // Stopped before the value is looked at, so an empty value leaves the window both stopped and
    // hidden.
    line(out, 20, n, ".Stop()"_t);
    line(out, 20, "If apiParams[\""_t, n, "\"] = \"\" then"_t);
    line(out, 24, n, ".Hide()"_t);
    line(out, 24, "apiApplied.Push(\""_t, n, "\")"_t);
    line(out, 20, "Else"_t);
    ZR_TRY(play_new_stream(out, 24, name, name + "NewStream", "apiParams[\"" + name + "\"]", rotation));
    // Set only inside the branch where the stream opened, so an address that failed does not
    // become the one a restart uses.
    line(out, 28, n, "CurrentUrl = apiParams[\""_t, n, "\"]"_t);
    line(out, 28, "apiApplied.Push(\""_t, n, "\")"_t);
    // Belongs to the If that play_new_stream opened.
    line(out, 24, "Else"_t);
    line(out, 28, "apiIgnored.Push(\""_t, n, "\")"_t);
    line(out, 24, "End If"_t);
    line(out, 20, "End If"_t);
    return {};
}

// The background and the overlay share one body; only the background has the colour form.
template <class Out>
void layer_url_body(Out& out, const Element& e, bool image_layer) {
    // The value selects the case: empty hides the layer, a web address loads the page, a file
    // address shows the picture, and anything else is a colour for the background but ignored for
    // the overlay. Page and picture replace each other, so showing one hides the other.
    const bool bg = e.kind == ElementKind::Background;
    const std::string key = "apiParams[\"" + e.name + "\"]";
    const std::string page = bg ? "bgHtml" : "overlayHtml";
    const std::string img = bg ? "bgImg" : "overlayImg";
    const std::string applied = "apiApplied.Push(\"" + e.name + "\")";
    const std::string ignored = "apiIgnored.Push(\"" + e.name + "\")";
    auto hide_image = [&] {
        // Without an image layer the script creates no such variable, so no line is written. The
        // Type check covers an image widget the player could not create.
        if (image_layer) line(out, 24, "If Type("_t, img, ") <> \"Invalid\" then "_t, img, ".Hide()"_t);
    };
    line(out, 20, "If "_t, key, " = \"\" then"_t);
    hide_image();
    line(out, 24, page, ".Hide()"_t);
    line(out, 24, applied);
    // The numbers are the lengths of the prefixes, so a changed prefix needs a changed length.
    line(out, 20, "Else If Left("_t, key, ", 7) = \"http://\" or Left("_t, key, ", 8) = \"https://\" then"_t);
    line(out, 24, page, ".SetUrl("_t, key, ")"_t);
    hide_image();
    line(out, 24, page, ".Show()"_t);
    line(out, 24, applied);
    line(out, 20, "Else If Left("_t, key, ", 7) = \"file://\" then"_t);
    // The path in the value is not used: the picture loaded at start-up is shown. With no picture
    // to show, the key is ignored.
    if (image_layer) {
        line(out, 24, "If Type("_t, img, ") <> \"Invalid\" then"_t);
        line(out, 28, page, ".Hide()"_t);
        line(out, 28, img, ".Show()"_t);
        line(out, 28, applied);
        line(out, 24, "Else"_t);
        line(out, 28, ignored);
        line(out, 24, "End If"_t);
    } else {
        line(out, 24, ignored);
    }
    line(out, 20, "Else"_t);
    if (bg) {
        // "#" would start the data URL's fragment and "%" an escape: encode both.
        line(out, 24, "bgColorValue = \"\""_t);
        // Mid counts from 1. The value #ff0000 becomes %23ff0000. Building a second string in one
        // pass keeps the added percent signs from being encoded again.
        line(out, 24, "For bgColorIndex = 1 To Len("_t, key, ")"_t);
        line(out, 28, "bgColorChar = Mid("_t, key, ", bgColorIndex, 1)"_t);
        line(out, 28, "If bgColorChar = \"#\" then"_t);
        line(out, 32, "bgColorValue = bgColorValue + \"%23\""_t);
        line(out, 28, "Else If bgColorChar = \"%\" then"_t);
        line(out, 32, "bgColorValue = bgColorValue + \"%25\""_t);
        line(out, 28, "Else"_t);
        line(out, 32, "bgColorValue = bgColorValue + bgColorChar"_t);
        line(out, 28, "End If"_t);
        line(out, 24, "End For"_t);
        line(out, 24, "bgHtml.SetUrl(\"data:text/html,<body style=background:\" + bgColorValue + \"></body>\")"_t);
        hide_image();
        line(out, 24, "bgHtml.Show()"_t);
        line(out, 24, applied);
    } else {
        line(out, 24, ignored);
    }
    line(out, 20, "End If"_t);
}

template <class Out>
void show_hide_lines(Out& out, const Element& e, const LayerFlags& flags, bool show) {
    const brs::Fixed verb = brs::either(show, "Show()"_t, "Hide()"_t);
    switch (e.kind) {
        case ElementKind::Html:
        case ElementKind::Rss:
        case ElementKind::Video: line(out, 24, brs::Ident{e.name}, "."_t, verb); return;
        case ElementKind::Background:
            if (flags.background_is_html) {
                line(out, 24, "bgHtml."_t, verb);
            } else {
                // For an image background the page is hidden on show as well as on hide, because
                // an earlier request may have put a web page or a colour there.
                line(out, 24, "If Type(bgImg) <> \"Invalid\" then bgImg."_t, verb);
                line(out, 24, "bgHtml.Hide()"_t);
            }
            return;
        case ElementKind::Overlay:
            if (flags.overlay_is_html) {
                line(out, 24, "overlayHtml."_t, verb);
            } else if (flags.overlay_image_layer) {
                line(out, 24, "If Type(overlayImg) <> \"Invalid\" then overlayImg."_t, verb);
                line(out, 24, "overlayHtml.Hide()"_t);
            } else if (!show) {
                // With neither an image nor HTML in the design, show writes no line. Hide still
                // does, since a request may have loaded a page into the overlay.
                line(out, 24, "overlayHtml.Hide()"_t);
            }
            return;
    }
}

template <class Out>
void visibility_handler(Out& out, const Element& e, const LayerFlags& flags) {
    const std::string key_text = e.name + "_show";
    const brs::Ident key{key_text};
    line(out, 16, "If Type(apiParams[\""_t, key, "\"]) = \"roString\" and Type("_t, brs::Ident{guard_object(e)}, ") <> \"Invalid\" then"_t);
    // Only the exact texts true and false have an effect; any other value is reported as ignored.
    line(out, 20, "If apiParams[\""_t, key, "\"] = \"true\" then"_t);
    show_hide_lines(out, e, flags, true);
    // Must match the case of show_hide_lines that writes nothing for show, or the answer would
    // report a change that did not happen.
    const bool show_ignored = e.kind == ElementKind::Overlay && !flags.overlay_is_html && !flags.overlay_image_layer;
    line(out, 24, brs::either(show_ignored, "apiIgnored.Push(\""_t, "apiApplied.Push(\""_t), key, "\")"_t);
    line(out, 20, "Else If apiParams[\""_t, key, "\"] = \"false\" then"_t);
    show_hide_lines(out, e, flags, false);
    line(out, 24, "apiApplied.Push(\""_t, key, "\")"_t);
    line(out, 20, "Else"_t);
    line(out, 24, "apiIgnored.Push(\""_t, key, "\")"_t);
    line(out, 20, "End If"_t);
    line(out, 16, "Else If apiParams.DoesExist(\""_t, key, "\") then"_t);
    line(out, 20, "apiIgnored.Push(\""_t, key, "\")"_t);
    line(out, 16, "End If"_t);
}

template <class Out>
void geometry_handlers(Out& out, const Element& e, const std::optional<PortraitRotation>& rotation,
                       std::uint32_t scale) {
    const brs::Ident n{e.name};
    // Reset for each request. The fields below only set it, so a request with several of them
    // moves the window once.
    line(out, 16, n, "LayoutChanged = false"_t);
    // The first name ends the REST key and the second the script variable: video1_width sets
    // video1CurW. unknown_parameters keeps its own list of the same keys, which must agree with
    // this one.
    static constexpr std::pair<const char*, const char*> fields[] = {
        {"x", "CurX"}, {"y", "CurY"}, {"width", "CurW"}, {"height", "CurH"}};
    for (const auto& [field, var] : fields) {
        const std::string key_text = e.name + "_" + field;
        const brs::Ident key{key_text};
        line(out, 16, "If Type(apiParams[\""_t, key, "\"]) = \"roString\" and Type("_t, n, ") <> \"Invalid\" then"_t);
        // Val gives 0 for text that is not a number, and Int drops the fraction, so 12.7 is stored
        // as 12. Fields the request leaves out keep their last value.
        line(out, 20, n, brs::Ident{var}, " = Int(Val(apiParams[\""_t, key, "\"]))"_t);
        line(out, 20, n, "LayoutChanged = true"_t);
        line(out, 20, "apiApplied.Push(\""_t, key, "\")"_t);
        line(out, 16, "Else If apiParams.DoesExist(\""_t, key, "\") then"_t);
        line(out, 20, "apiIgnored.Push(\""_t, key, "\")"_t);
        line(out, 16, "End If"_t);
    }
    // A width or height of 0 or less is stored but does not touch the rectangle; the window moves
    // again once both are positive.
    line(out, 16, "If "_t, n, "LayoutChanged and Type("_t, n, ") <> \"Invalid\" and "_t, n, "CurW > 0 and "_t, n,
         "CurH > 0 then"_t);
    const std::string scale_text = std::to_string(scale);
    const brs::Ident s{scale_text};
    // Frame::native as script code, needed because these values arrive while the player runs;
    // target size and scale are already known and written as numbers. For 2160x3840, "90" and
    // scale 2, the box x 200, y 400, w 600, h 800 gives x 400 / 2 = 200 and y (2160 - 200 - 600) /
    // 2 = 680.
    if (!rotation) {
        line(out, 20, n, "NativeX = Fix("_t, n, "CurX / "_t, s, ")"_t);
        line(out, 20, n, "NativeY = Fix("_t, n, "CurY / "_t, s, ")"_t);
    } else if (rotation->direction == "270") {
        line(out, 20, n, "NativeX = Fix(("_t, rotation->target_height, " - "_t, n, "CurY - "_t, n, "CurH) / "_t, s, ")"_t);
        line(out, 20, n, "NativeY = Fix("_t, n, "CurX / "_t, s, ")"_t);
    } else {
        line(out, 20, n, "NativeX = Fix("_t, n, "CurY / "_t, s, ")"_t);
        line(out, 20, n, "NativeY = Fix(("_t, rotation->target_width, " - "_t, n, "CurX - "_t, n, "CurW) / "_t, s, ")"_t);
    }
    // Both portrait directions swap the sides, so the direction does not matter here: the box
    // above becomes 400 wide and 300 high.
    if (!rotation) {
        line(out, 20, n, "NativeW = Fix("_t, n, "CurW / "_t, s, ")"_t);
        line(out, 20, n, "NativeH = Fix("_t, n, "CurH / "_t, s, ")"_t);
    } else {
        line(out, 20, n, "NativeW = Fix("_t, n, "CurH / "_t, s, ")"_t);
        line(out, 20, n, "NativeH = Fix("_t, n, "CurW / "_t, s, ")"_t);
    }
    line(out, 20, n, ".SetRectangle(CreateObject(\"roRectangle\", "_t, n, "NativeX, "_t, n, "NativeY, "_t, n, "NativeW, "_t, n,
         "NativeH))"_t);
    line(out, 16, "End If"_t);
}

}  // namespace

template <class Out>
void emit_display_power(Out& out, bool on, std::string_view indent) {
    const std::string inner = std::string(indent) + "    ";
    // The message is skipped when the player has no CEC interface, while SetPowerSaveMode runs in
    // any case. opcode holds the hex digits that follow &h.
    auto cec = [&](std::string_view opcode) {
        line_at(out, indent, "If Type(cecInterface) <> \"Invalid\" Then"_t);
        line_at(out, inner, "cecMsg = CreateObject(\"roByteArray\")"_t);
        line_at(out, inner, "cecMsg.Push(&h40)"_t);
        line_at(out, inner, "cecMsg.Push(&h"_t, opcode, ")"_t);
        line_at(out, inner, "cecInterface.SendRawMessage(cecMsg)"_t);
        line_at(out, indent, "End If"_t);
    };
    // Off is the mirror image of on: the output is switched on before the CEC message and switched
    // off after it, with a second between the steps. Sleep holds up the whole script, so during a
    // display request other events wait and the HTTP answer comes that much later.
    if (on) {
        line_at(out, indent, "vm.SetPowerSaveMode(\"hdmi 1\", false)"_t);
        line_at(out, indent, "Sleep(1000)"_t);
        cec("0D");
    } else {
        cec("36");
        line_at(out, indent, "Sleep(1000)"_t);
        line_at(out, indent, "vm.SetPowerSaveMode(\"hdmi 1\", true)"_t);
    }
}

template <class Out>
Status emit_element_url_handlers(Out& out, const std::vector<Element>& elements,
                                 const std::optional<PortraitRotation>& rotation, const LayerFlags& flags) {
    for (const Element& e : elements) {
        const brs::Ident n{e.name};
        // An absent key fails this test and the DoesExist below, so it leaves no entry in the
        // answer. The Else If catches a key that was sent while its object could not be created.
        line(out, 16, "If Type(apiParams[\""_t, n, "\"]) = \"roString\" and Type("_t, brs::Ident{guard_object(e)},
             ") <> \"Invalid\" then"_t);
        switch (e.kind) {
            case ElementKind::Html:
            case ElementKind::Rss: widget_url_body(out, e); break;
            case ElementKind::Video: ZR_TRY(video_url_body(out, e, rotation)); break;
            case ElementKind::Background: layer_url_body(out, e, flags.background_image_layer); break;
            case ElementKind::Overlay: layer_url_body(out, e, flags.overlay_image_layer); break;
        }
        line(out, 16, "Else If apiParams.DoesExist(\""_t, n, "\") then"_t);
        line(out, 20, "apiIgnored.Push(\""_t, n, "\")"_t);
        line(out, 16, "End If"_t);
    }
    return {};
}

template <class Out>
void emit_element_layout_handlers(Out& out, const std::vector<Element>& elements,
                                  const std::optional<PortraitRotation>& rotation, std::uint32_t graphics_scale,
                                  const LayerFlags& flags) {
    for (const Element& e : elements) {
        visibility_handler(out, e, flags);
        if (has_geometry(e.kind)) geometry_handlers(out, e, rotation, graphics_scale);
    }
}

namespace {

// An ended stream is played again from its current URL.
template <class Out>
Status video_ended_branch(Out& out, const std::optional<PortraitRotation>& rotation,
                          const std::vector<VideoWindow>& videos) {
    line(out, 8, "Else If Type(msg) = \"roVideoEvent\" then"_t);
    line(out, 12, "If msg.GetInt() = 8 then"_t);
    // The players share one port, so the event's source identity is compared with that of each
    // window to find the one to restart.
    line(out, 16, "videoEndedSourceId = msg.GetSourceIdentity()"_t);
    for (std::size_t i = 1; i <= videos.size(); ++i) {
        const std::string n = "video" + std::to_string(i);
        // Stands as an outer If because GetIdentity can only be called on a player that was
        // created.
        line(out, 16, "If Type("_t, n, ") <> \"Invalid\" then"_t);
        line(out, 20, "If videoEndedSourceId = "_t, n, ".GetIdentity() then"_t);
        line(out, 24, n, ".Stop()"_t);
        ZR_TRY(play_new_stream(out, 24, n, n + "RestartStream", n + "CurrentUrl", rotation));
        // Closes the If opened by play_new_stream; the two after it close the identity and Type
        // tests.
        line(out, 24, "End If"_t);
        line(out, 20, "End If"_t);
        line(out, 16, "End If"_t);
    }
    line(out, 12, "End If"_t);
    return {};
}

// Live variables from UDP go to every page that can take them.
template <class Out>
void datagram_branch(Out& out, const std::vector<std::string>& html_targets) {
    line(out, 8, "Else If Type(msg) = \"roDatagramEvent\" then"_t);
    line(out, 12, "varsData = ParseJson(msg.GetString())"_t);
    // ParseJson gives invalid for text it cannot read, and a JSON array has another type, so such
    // datagrams are dropped.
    line(out, 12, "If Type(varsData) = \"roAssociativeArray\" then"_t);
    // The pages get the parsed data written out again by FormatJson, not the raw text. The
    // datagram {"a":1} ends the call as data:{"a":1}}, '*').
    line(out, 16, "varsPayload = \""_t, kVarsMessageHead, "\" + FormatJson(varsData) + \"}, '*')\""_t);
    for (const std::string& t : html_targets) {
        line(out, 16, "If Type("_t, brs::Ident{t}, ") <> \"Invalid\" then "_t, brs::Ident{t}, ".InjectJavaScript(varsPayload)"_t);
    }
    line(out, 12, "End If"_t);
}

template <class Out>
void display_parameter(Out& out) {
    // display belongs to the device and not to an element, so it is also named by hand in
    // knownApiKeys and in the list of targets.
    line(out, 16, "If apiParams.DoesExist(\"display\") then"_t);
    line(out, 20, "If apiParams[\"display\"] = \"on\" then"_t);
    emit_display_power(out, true, std::string(24, ' '));
    line(out, 24, "apiApplied.Push(\"display\")"_t);
    line(out, 20, "Else If apiParams[\"display\"] = \"off\" then"_t);
    emit_display_power(out, false, std::string(24, ' '));
    line(out, 24, "apiApplied.Push(\"display\")"_t);
    line(out, 20, "Else"_t);
    line(out, 24, "apiIgnored.Push(\"display\")"_t);
    line(out, 20, "End If"_t);
    line(out, 16, "End If"_t);
}

// Every parameter no element knows is reported as ignored.
template <class Out>
void unknown_parameters(Out& out, const std::vector<Element>& elements) {
    // Has to hold every key the handlers test; one left out would be handled and then reported as
    // ignored too. For video1 these are video1, video1_show, video1_x, video1_y, video1_width and
    // video1_height.
    line(out, 16, "knownApiKeys = {}"_t);
    line(out, 16, "knownApiKeys[\"display\"] = true"_t);
    for (const Element& e : elements) {
        const brs::Ident n{e.name};
        line(out, 16, "knownApiKeys[\""_t, n, "\"] = true"_t);
        line(out, 16, "knownApiKeys[\""_t, n, "_show\"] = true"_t);
        if (has_geometry(e.kind)) {
            for (const char* field : {"_x", "_y", "_width", "_height"}) {
                line(out, 16, "knownApiKeys[\""_t, n, brs::Ident{field}, "\"] = true"_t);
            }
        }
    }
    line(out, 16, "For Each apiKey in apiParams"_t);
    line(out, 20, "If Not knownApiKeys.DoesExist(apiKey) then apiIgnored.Push(apiKey)"_t);
    line(out, 16, "End For"_t);
}

// The REST API: applies the parameters, then answers with the targets and what it did.
template <class Out>
Status http_branch(Out& out, const std::vector<Element>& elements,
                   const std::optional<PortraitRotation>& rotation, std::uint32_t graphics_scale,
                   const LayerFlags& flags) {
    line(out, 8, "Else If Type(msg) = \"roHttpEvent\" then"_t);
    line(out, 12, "apiParams = msg.GetRequestParams()"_t);
    line(out, 12, "apiApplied = []"_t);
    line(out, 12, "apiIgnored = []"_t);
    line(out, 12, "If Type(apiParams) = \"roAssociativeArray\" then"_t);
    // The URL handlers come before the layout handlers because setting a URL also shows the
    // element. A request with a new address for html1 and html1_show=false therefore ends with the
    // new page loaded but hidden.
    ZR_TRY(emit_element_url_handlers(out, elements, rotation, flags));
    emit_element_layout_handlers(out, elements, rotation, graphics_scale, flags);
    display_parameter(out);
    unknown_parameters(out, elements);
    line(out, 12, "End If"_t);

    // The list is fixed when the script is made. A design with one web widget gives "html1",
    // "background", "overlay", "display".
    std::string targets;
    for (const std::string& q : quoted_target_names(elements, "\"display\"")) {
        if (!targets.empty()) targets += ", ";
        targets += q;
    }
    // Stands outside the If, so a request without parameters is answered too, with the targets and
    // two empty lists.
    line(out, 12, "msg.SetResponseBodyString(FormatJson({ targets: ["_t, targets,
         "], applied: apiApplied, ignored: apiIgnored }))"_t);
    line(out, 12, "msg.AddResponseHeader(\"Content-Type\", \"application/json\")"_t);
    line(out, 12, "msg.SendResponse(200)"_t);
    return {};
}

}  // namespace

template <class Out>
Status emit_event_loop(Out& out, const std::vector<std::string>& html_targets,
                       const std::vector<Element>& elements, const std::optional<PortraitRotation>& rotation,
                       std::uint32_t graphics_scale, const LayerFlags& flags, const std::vector<VideoWindow>& videos) {
    line(out, 4, "While true"_t);
    // A timeout of 0 waits without limit, so the script rests between events.
    line(out, 8, "msg = Wait(0, msgPort)"_t);
    // Written even for a design without widgets, since the background and overlay pages post to
    // this port too. It also provides the opening If that the later branches continue.
    line(out, 8, "If Type(msg) = \"roHtmlWidgetEvent\" then"_t);
    line(out, 12, "eventData = msg.GetData()"_t);
    line(out, 12, "If Type(eventData) = \"roAssociativeArray\" and Type(eventData.reason) = \"roString\" then"_t);
    line(out, 16, "If eventData.reason = \"load-error\" then"_t);
    line(out, 20, "Print \"html load-error: \"; eventData.message"_t);
    line(out, 16, "End If"_t);
    line(out, 12, "End If"_t);
    if (!videos.empty()) ZR_TRY(video_ended_branch(out, rotation, videos));
    // The same condition as for the UDP socket in write_autorun_script, so socket and branch are
    // present or absent together.
    if (!html_targets.empty()) datagram_branch(out, html_targets);
    ZR_TRY(http_branch(out, elements, rotation, graphics_scale, flags));
    line(out, 8, "End If"_t);
    // Nothing in the script leaves this loop, so Main does not return by itself.
    line(out, 4, "End While"_t);
    return {};
}

}  // namespace zr
