// The message loop of the generated program: page errors, stream restarts, live variables
// and the REST interface.
#include <string>
#include <utility>

#include "brs_codegen/autorun.hpp"
#include "brs_codegen/literals.hpp"
#include "brs_codegen/script_text.hpp"

namespace zr {

using brs::line;
using brs::line_at;

namespace {

constexpr std::string_view kVarsMessageHead = "window.postMessage({source:'vizevodede-vodez',type:'variables',data:";

bool has_geometry(ElementKind k) { return k == ElementKind::Html || k == ElementKind::Rss || k == ElementKind::Video; }

// The page object that guards a key of the element.
std::string guard_object(const Element& e) {
    if (e.kind == ElementKind::Background) return "bgHtml";
    if (e.kind == ElementKind::Overlay) return "overlayHtml";
    return e.name;
}

// Built afresh for every use; empty for landscape designs.
Result<std::string> rotation_literal(const std::optional<PortraitRotation>& r) {
    if (!r) return std::string();
    return brs_string_literal("rot" + r->direction);
}

void widget_url_body(std::string& out, const Element& e) {
    const std::string& n = e.name;
    line(out, 20, "If apiParams[\"", n, "\"] = \"\" then");
    line(out, 24, n, ".Hide()");
    line(out, 20, "Else");
    if (e.kind == ElementKind::Rss) {
        line(out, 24, n, ".InjectJavaScript(\"", kVarsMessageHead, "{feedUrl:\" + FormatJson(apiParams[\"", n,
             "\"]) + \"}}, '*')\")");
    } else {
        line(out, 24, n, ".SetUrl(apiParams[\"", n, "\"])");
    }
    line(out, 24, n, ".Show()");
    line(out, 20, "End If");
    line(out, 20, "apiApplied.Push(\"", n, "\")");
}

// Opens the stream at url into the variable stream and, when it opened, plays it in the video
// window n and shows the window; the caller closes the If.
Status play_new_stream(std::string& out, int indent, const std::string& n, const std::string& stream,
                       const std::string& url, const std::optional<PortraitRotation>& rotation) {
    line(out, indent, stream, " = CreateObject(\"roRtspStream\", ", url, ")");
    line(out, indent, "If Type(", stream, ") <> \"Invalid\" then");
    auto rot = rotation_literal(rotation);
    if (!rot) return std::move(rot).take_error();
    brs::play_once(out, indent + 4, n, stream, *rot);
    line(out, indent + 4, n, ".Show()");
    return {};
}

Status video_url_body(std::string& out, const Element& e, const std::optional<PortraitRotation>& rotation) {
    const std::string& n = e.name;
    line(out, 20, n, ".Stop()");
    line(out, 20, "If apiParams[\"", n, "\"] = \"\" then");
    line(out, 24, n, ".Hide()");
    line(out, 24, "apiApplied.Push(\"", n, "\")");
    line(out, 20, "Else");
    ZR_TRY(play_new_stream(out, 24, n, n + "NewStream", "apiParams[\"" + n + "\"]", rotation));
    line(out, 28, n, "CurrentUrl = apiParams[\"", n, "\"]");
    line(out, 28, "apiApplied.Push(\"", n, "\")");
    line(out, 24, "Else");
    line(out, 28, "apiIgnored.Push(\"", n, "\")");
    line(out, 24, "End If");
    line(out, 20, "End If");
    return {};
}

// The background and the overlay share one body; only the background has the colour form.
void layer_url_body(std::string& out, const Element& e, bool image_layer) {
    const bool bg = e.kind == ElementKind::Background;
    const std::string key = "apiParams[\"" + e.name + "\"]";
    const std::string page = bg ? "bgHtml" : "overlayHtml";
    const std::string img = bg ? "bgImg" : "overlayImg";
    const std::string applied = "apiApplied.Push(\"" + e.name + "\")";
    const std::string ignored = "apiIgnored.Push(\"" + e.name + "\")";
    auto hide_image = [&] {
        if (image_layer) line(out, 24, "If Type(", img, ") <> \"Invalid\" then ", img, ".Hide()");
    };
    line(out, 20, "If ", key, " = \"\" then");
    hide_image();
    line(out, 24, page, ".Hide()");
    line(out, 24, applied);
    line(out, 20, "Else If Left(", key, ", 7) = \"http://\" or Left(", key, ", 8) = \"https://\" then");
    line(out, 24, page, ".SetUrl(", key, ")");
    hide_image();
    line(out, 24, page, ".Show()");
    line(out, 24, applied);
    line(out, 20, "Else If Left(", key, ", 7) = \"file://\" then");
    if (image_layer) {
        line(out, 24, "If Type(", img, ") <> \"Invalid\" then");
        line(out, 28, page, ".Hide()");
        line(out, 28, img, ".Show()");
        line(out, 28, applied);
        line(out, 24, "Else");
        line(out, 28, ignored);
        line(out, 24, "End If");
    } else {
        line(out, 24, ignored);
    }
    line(out, 20, "Else");
    if (bg) {
        // "#" would start the data URL's fragment and "%" an escape: encode both.
        line(out, 24, "bgColorValue = \"\"");
        line(out, 24, "For bgColorIndex = 1 To Len(", key, ")");
        line(out, 28, "bgColorChar = Mid(", key, ", bgColorIndex, 1)");
        line(out, 28, "If bgColorChar = \"#\" then");
        line(out, 32, "bgColorValue = bgColorValue + \"%23\"");
        line(out, 28, "Else If bgColorChar = \"%\" then");
        line(out, 32, "bgColorValue = bgColorValue + \"%25\"");
        line(out, 28, "Else");
        line(out, 32, "bgColorValue = bgColorValue + bgColorChar");
        line(out, 28, "End If");
        line(out, 24, "End For");
        line(out, 24, "bgHtml.SetUrl(\"data:text/html,<body style=background:\" + bgColorValue + \"></body>\")");
        hide_image();
        line(out, 24, "bgHtml.Show()");
        line(out, 24, applied);
    } else {
        line(out, 24, ignored);
    }
    line(out, 20, "End If");
}

void show_hide_lines(std::string& out, const Element& e, const LayerFlags& flags, bool show) {
    const char* verb = show ? "Show()" : "Hide()";
    switch (e.kind) {
        case ElementKind::Html:
        case ElementKind::Rss:
        case ElementKind::Video: line(out, 24, e.name, ".", verb); return;
        case ElementKind::Background:
            if (flags.background_is_html) {
                line(out, 24, "bgHtml.", verb);
            } else {
                line(out, 24, "If Type(bgImg) <> \"Invalid\" then bgImg.", verb);
                line(out, 24, "bgHtml.Hide()");
            }
            return;
        case ElementKind::Overlay:
            if (flags.overlay_is_html) {
                line(out, 24, "overlayHtml.", verb);
            } else if (flags.overlay_image_layer) {
                line(out, 24, "If Type(overlayImg) <> \"Invalid\" then overlayImg.", verb);
                line(out, 24, "overlayHtml.Hide()");
            } else if (!show) {
                line(out, 24, "overlayHtml.Hide()");
            }
            return;
    }
}

void visibility_handler(std::string& out, const Element& e, const LayerFlags& flags) {
    const std::string key = e.name + "_show";
    line(out, 16, "If Type(apiParams[\"", key, "\"]) = \"roString\" and Type(", guard_object(e), ") <> \"Invalid\" then");
    line(out, 20, "If apiParams[\"", key, "\"] = \"true\" then");
    show_hide_lines(out, e, flags, true);
    const bool show_ignored = e.kind == ElementKind::Overlay && !flags.overlay_is_html && !flags.overlay_image_layer;
    line(out, 24, show_ignored ? "apiIgnored.Push(\"" : "apiApplied.Push(\"", key, "\")");
    line(out, 20, "Else If apiParams[\"", key, "\"] = \"false\" then");
    show_hide_lines(out, e, flags, false);
    line(out, 24, "apiApplied.Push(\"", key, "\")");
    line(out, 20, "Else");
    line(out, 24, "apiIgnored.Push(\"", key, "\")");
    line(out, 20, "End If");
    line(out, 16, "Else If apiParams.DoesExist(\"", key, "\") then");
    line(out, 20, "apiIgnored.Push(\"", key, "\")");
    line(out, 16, "End If");
}

void geometry_handlers(std::string& out, const Element& e, const std::optional<PortraitRotation>& rotation,
                       std::uint32_t scale) {
    const std::string& n = e.name;
    line(out, 16, n, "LayoutChanged = false");
    static constexpr std::pair<const char*, const char*> fields[] = {
        {"x", "CurX"}, {"y", "CurY"}, {"width", "CurW"}, {"height", "CurH"}};
    for (const auto& [field, var] : fields) {
        const std::string key = n + "_" + field;
        line(out, 16, "If Type(apiParams[\"", key, "\"]) = \"roString\" and Type(", n, ") <> \"Invalid\" then");
        line(out, 20, n, var, " = Int(Val(apiParams[\"", key, "\"]))");
        line(out, 20, n, "LayoutChanged = true");
        line(out, 20, "apiApplied.Push(\"", key, "\")");
        line(out, 16, "Else If apiParams.DoesExist(\"", key, "\") then");
        line(out, 20, "apiIgnored.Push(\"", key, "\")");
        line(out, 16, "End If");
    }
    line(out, 16, "If ", n, "LayoutChanged and Type(", n, ") <> \"Invalid\" and ", n, "CurW > 0 and ", n,
         "CurH > 0 then");
    const std::string s = std::to_string(scale);
    if (!rotation) {
        line(out, 20, n, "NativeX = Fix(", n, "CurX / ", s, ")");
        line(out, 20, n, "NativeY = Fix(", n, "CurY / ", s, ")");
    } else if (rotation->direction == "270") {
        line(out, 20, n, "NativeX = Fix((", rotation->target_height, " - ", n, "CurY - ", n, "CurH) / ", s, ")");
        line(out, 20, n, "NativeY = Fix(", n, "CurX / ", s, ")");
    } else {
        line(out, 20, n, "NativeX = Fix(", n, "CurY / ", s, ")");
        line(out, 20, n, "NativeY = Fix((", rotation->target_width, " - ", n, "CurX - ", n, "CurW) / ", s, ")");
    }
    if (!rotation) {
        line(out, 20, n, "NativeW = Fix(", n, "CurW / ", s, ")");
        line(out, 20, n, "NativeH = Fix(", n, "CurH / ", s, ")");
    } else {
        line(out, 20, n, "NativeW = Fix(", n, "CurH / ", s, ")");
        line(out, 20, n, "NativeH = Fix(", n, "CurW / ", s, ")");
    }
    line(out, 20, n, ".SetRectangle(CreateObject(\"roRectangle\", ", n, "NativeX, ", n, "NativeY, ", n, "NativeW, ", n,
         "NativeH))");
    line(out, 16, "End If");
}

}  // namespace

void emit_display_power(std::string& out, bool on, std::string_view indent) {
    const std::string inner = std::string(indent) + "    ";
    auto cec = [&](std::string_view opcode) {
        line_at(out, indent, "If Type(cecInterface) <> \"Invalid\" Then");
        line_at(out, inner, "cecMsg = CreateObject(\"roByteArray\")");
        line_at(out, inner, "cecMsg.Push(&h40)");
        line_at(out, inner, "cecMsg.Push(&h", opcode, ")");
        line_at(out, inner, "cecInterface.SendRawMessage(cecMsg)");
        line_at(out, indent, "End If");
    };
    if (on) {
        line_at(out, indent, "vm.SetPowerSaveMode(\"hdmi 1\", false)");
        line_at(out, indent, "Sleep(1000)");
        cec("0D");
    } else {
        cec("36");
        line_at(out, indent, "Sleep(1000)");
        line_at(out, indent, "vm.SetPowerSaveMode(\"hdmi 1\", true)");
    }
}

Status emit_element_url_handlers(std::string& out, const std::vector<Element>& elements,
                                 const std::optional<PortraitRotation>& rotation, const LayerFlags& flags) {
    for (const Element& e : elements) {
        line(out, 16, "If Type(apiParams[\"", e.name, "\"]) = \"roString\" and Type(", guard_object(e),
             ") <> \"Invalid\" then");
        switch (e.kind) {
            case ElementKind::Html:
            case ElementKind::Rss: widget_url_body(out, e); break;
            case ElementKind::Video: ZR_TRY(video_url_body(out, e, rotation)); break;
            case ElementKind::Background: layer_url_body(out, e, flags.background_image_layer); break;
            case ElementKind::Overlay: layer_url_body(out, e, flags.overlay_image_layer); break;
        }
        line(out, 16, "Else If apiParams.DoesExist(\"", e.name, "\") then");
        line(out, 20, "apiIgnored.Push(\"", e.name, "\")");
        line(out, 16, "End If");
    }
    return {};
}

void emit_element_layout_handlers(std::string& out, const std::vector<Element>& elements,
                                  const std::optional<PortraitRotation>& rotation, std::uint32_t graphics_scale,
                                  const LayerFlags& flags) {
    for (const Element& e : elements) {
        visibility_handler(out, e, flags);
        if (has_geometry(e.kind)) geometry_handlers(out, e, rotation, graphics_scale);
    }
}

namespace {

// An ended stream is played again from its current URL.
Status video_ended_branch(std::string& out, const std::optional<PortraitRotation>& rotation,
                          const std::vector<VideoWindow>& videos) {
    line(out, 8, "Else If Type(msg) = \"roVideoEvent\" then");
    line(out, 12, "If msg.GetInt() = 8 then");
    line(out, 16, "videoEndedSourceId = msg.GetSourceIdentity()");
    for (std::size_t i = 1; i <= videos.size(); ++i) {
        const std::string n = "video" + std::to_string(i);
        line(out, 16, "If Type(", n, ") <> \"Invalid\" then");
        line(out, 20, "If videoEndedSourceId = ", n, ".GetIdentity() then");
        line(out, 24, n, ".Stop()");
        ZR_TRY(play_new_stream(out, 24, n, n + "RestartStream", n + "CurrentUrl", rotation));
        line(out, 24, "End If");
        line(out, 20, "End If");
        line(out, 16, "End If");
    }
    line(out, 12, "End If");
    return {};
}

// Live variables from UDP go to every page that can take them.
void datagram_branch(std::string& out, const std::vector<std::string>& html_targets) {
    line(out, 8, "Else If Type(msg) = \"roDatagramEvent\" then");
    line(out, 12, "varsData = ParseJson(msg.GetString())");
    line(out, 12, "If Type(varsData) = \"roAssociativeArray\" then");
    line(out, 16, "varsPayload = \"", kVarsMessageHead, "\" + FormatJson(varsData) + \"}, '*')\"");
    for (const std::string& t : html_targets) {
        line(out, 16, "If Type(", t, ") <> \"Invalid\" then ", t, ".InjectJavaScript(varsPayload)");
    }
    line(out, 12, "End If");
}

void display_parameter(std::string& out) {
    line(out, 16, "If apiParams.DoesExist(\"display\") then");
    line(out, 20, "If apiParams[\"display\"] = \"on\" then");
    emit_display_power(out, true, std::string(24, ' '));
    line(out, 24, "apiApplied.Push(\"display\")");
    line(out, 20, "Else If apiParams[\"display\"] = \"off\" then");
    emit_display_power(out, false, std::string(24, ' '));
    line(out, 24, "apiApplied.Push(\"display\")");
    line(out, 20, "Else");
    line(out, 24, "apiIgnored.Push(\"display\")");
    line(out, 20, "End If");
    line(out, 16, "End If");
}

// Every parameter no element knows is reported as ignored.
void unknown_parameters(std::string& out, const std::vector<Element>& elements) {
    line(out, 16, "knownApiKeys = {}");
    line(out, 16, "knownApiKeys[\"display\"] = true");
    for (const Element& e : elements) {
        line(out, 16, "knownApiKeys[\"", e.name, "\"] = true");
        line(out, 16, "knownApiKeys[\"", e.name, "_show\"] = true");
        if (has_geometry(e.kind)) {
            for (const char* field : {"_x", "_y", "_width", "_height"}) {
                line(out, 16, "knownApiKeys[\"", e.name, field, "\"] = true");
            }
        }
    }
    line(out, 16, "For Each apiKey in apiParams");
    line(out, 20, "If Not knownApiKeys.DoesExist(apiKey) then apiIgnored.Push(apiKey)");
    line(out, 16, "End For");
}

// The REST API: applies the parameters, then answers with the targets and what it did.
Status http_branch(std::string& out, const std::vector<Element>& elements,
                   const std::optional<PortraitRotation>& rotation, std::uint32_t graphics_scale,
                   const LayerFlags& flags) {
    line(out, 8, "Else If Type(msg) = \"roHttpEvent\" then");
    line(out, 12, "apiParams = msg.GetRequestParams()");
    line(out, 12, "apiApplied = []");
    line(out, 12, "apiIgnored = []");
    line(out, 12, "If Type(apiParams) = \"roAssociativeArray\" then");
    ZR_TRY(emit_element_url_handlers(out, elements, rotation, flags));
    emit_element_layout_handlers(out, elements, rotation, graphics_scale, flags);
    display_parameter(out);
    unknown_parameters(out, elements);
    line(out, 12, "End If");

    std::string targets;
    for (const std::string& q : quoted_target_names(elements, "\"display\"")) {
        if (!targets.empty()) targets += ", ";
        targets += q;
    }
    line(out, 12, "msg.SetResponseBodyString(FormatJson({ targets: [", targets,
         "], applied: apiApplied, ignored: apiIgnored }))");
    line(out, 12, "msg.AddResponseHeader(\"Content-Type\", \"application/json\")");
    line(out, 12, "msg.SendResponse(200)");
    return {};
}

}  // namespace

Status emit_event_loop(std::string& out, const std::vector<std::string>& html_targets,
                       const std::vector<Element>& elements, const std::optional<PortraitRotation>& rotation,
                       std::uint32_t graphics_scale, const LayerFlags& flags, const std::vector<VideoWindow>& videos) {
    line(out, 4, "While true");
    line(out, 8, "msg = Wait(0, msgPort)");
    line(out, 8, "If Type(msg) = \"roHtmlWidgetEvent\" then");
    line(out, 12, "eventData = msg.GetData()");
    line(out, 12, "If Type(eventData) = \"roAssociativeArray\" and Type(eventData.reason) = \"roString\" then");
    line(out, 16, "If eventData.reason = \"load-error\" then");
    line(out, 20, "Print \"html load-error: \"; eventData.message");
    line(out, 16, "End If");
    line(out, 12, "End If");
    if (!videos.empty()) ZR_TRY(video_ended_branch(out, rotation, videos));
    if (!html_targets.empty()) datagram_branch(out, html_targets);
    ZR_TRY(http_branch(out, elements, rotation, graphics_scale, flags));
    line(out, 8, "End If");
    line(out, 4, "End While");
    return {};
}

}  // namespace zr
