#pragma once
// Reading and writing the records as JSON.
//  - value path: a value the shell has already parsed (command arguments); keys come sorted,
//    so faults are met in key order; messages carry no position.
//  - text path: the bytes of design.json, read by our own pull parser in document order;
//    every message ends with " at line L column C".
// Writers never fail: compact for answers, pretty (two-space indent) for design.json.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/core/result.hpp"
#include "lib/model/records.hpp"

namespace zr {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Value path.
Result<Design> read_design_value(const Json& v);
// The same from a value the caller gives up: its strings are moved into the design, not
// copied, and v is left holding empty ones.
Result<Design> take_design_value(Json&& v);
Result<Player> read_player_value(const Json& v);
Result<FeedbackPayload> read_feedback_value(const Json& v);

// Text path: exactly one design, surrounded by nothing but JSON whitespace.
Result<Design> read_design_text(std::string_view text);

// Writers: every key, in declaration order.
OrderedJson to_json(const Design& d);
OrderedJson to_json(const Widget& w);
OrderedJson to_json(const VideoWindow& v);
OrderedJson to_json(const Background& b);
OrderedJson to_json(const Overlay& o);
OrderedJson to_json(const Player& p);
OrderedJson to_json(const FeedbackPayload& f);
OrderedJson to_json(const FeedbackAttachment& a);
OrderedJson to_json(const FeedPreview& f);
OrderedJson to_json(const FeedItem& i);
OrderedJson to_json(const FrameCheckResult& r);
OrderedJson to_json(const UpdateInfo& u);
OrderedJson to_json(const PlayerInfo& p);
OrderedJson to_json(const UploadProgress& p);

// design.json layout: two-space indent, LF line ends, no final line feed.
std::string write_design_pretty(const Design& d);

// Variant names as written in JSON ("background", "extraSmall", "16:9", ...).
std::string_view variant_name(LayoutMode v);
std::string_view variant_name(WidgetKind v);
std::string_view variant_name(RssFontSize v);
std::string_view variant_name(RssPictureLocation v);
std::string_view variant_name(AspectRatioLock v);
std::string_view variant_name(BackgroundKind v);
std::string_view variant_name(OverlayKind v);

}  // namespace zr
