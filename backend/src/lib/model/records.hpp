#pragma once
// The records that cross the command surface and live in design.json. Default member
// values are the values an absent key takes when a record is read.
#include <cstdint>
#include <string>
#include <vector>

namespace zr {

enum class LayoutMode { Background, Overlay, Neither };
enum class WidgetKind { Html, Rss };
enum class RssFontSize { ExtraSmall, Small, Medium, Large, ExtraLarge };
enum class RssPictureLocation { None, Left, Top, Right, Background };
enum class AspectRatioLock { Ratio4x3, Ratio16x9, Ratio21x9, Free };
enum class BackgroundKind { Color, Image, Html };
enum class OverlayKind { Image, Html };

struct Background {
    BackgroundKind kind = BackgroundKind::Color;  // required when read
    std::string color = "#000000";
    std::string image_path;
    std::uint8_t mode = 3;  // 0 center, 1 fit, 2 fill, 3 stretch; kept as read
    std::string html_url;
    bool operator==(const Background&) const = default;
};

struct Overlay {
    OverlayKind kind = OverlayKind::Image;
    std::string image_path;
    std::string html_url;
    std::int32_t x = 720;
    std::int32_t y = 405;
    std::int32_t width = 480;
    std::int32_t height = 270;
    bool operator==(const Overlay&) const = default;
};

struct Widget {
    std::string id;  // required
    WidgetKind kind = WidgetKind::Html;
    std::int32_t x = 0;       // required
    std::int32_t y = 0;       // required
    std::int32_t width = 0;   // required
    std::int32_t height = 0;  // required
    std::string url;          // required
    bool preview_content = false;
    bool suppress_popups = false;
    bool auto_reload = false;
    RssFontSize title_font_size = RssFontSize::Medium;
    RssFontSize lead_font_size = RssFontSize::Medium;
    std::uint32_t interval_seconds = 8;
    RssPictureLocation picture_location = RssPictureLocation::Top;
    std::int32_t bottom_margin_px = 0;  // -1: vertically centred text block
    bool operator==(const Widget&) const = default;
};

struct VideoWindow {
    std::string id;           // required
    std::int32_t x = 0;       // required
    std::int32_t y = 0;       // required
    std::int32_t width = 0;   // required
    std::int32_t height = 0;  // required
    std::string source_url;   // required
    AspectRatioLock aspect_ratio = AspectRatioLock::Free;
    bool preview_content = false;
    bool operator==(const VideoWindow&) const = default;
};

struct Design {
    std::string id;    // required
    std::string name;  // required
    std::uint32_t target_width = 1920;
    std::uint32_t target_height = 1080;
    std::string rotation_direction = "90";
    std::string frame_rate = "60p";
    Background background;  // required
    // A design without the key has the all-zero overlay, not the overlay's own defaults.
    Overlay overlay{OverlayKind::Image, "", "", 0, 0, 0, 0};
    LayoutMode layout_mode = LayoutMode::Background;
    std::vector<Widget> widgets;
    std::vector<VideoWindow> videos;
    bool operator==(const Design&) const = default;
};

struct Player {
    std::string id;    // required
    std::string name;  // required
    std::string ip;    // required
    bool https = false;
    std::string dws_username;  // required
    std::string dws_password;  // required, may be empty
    std::string model;
    std::string unique_id;
    std::string boot_version;
    std::string os_version;
    bool operator==(const Player&) const = default;
};

struct FeedbackAttachment {
    std::string name;                // required
    std::string mime;                // required
    std::vector<std::uint8_t> data;  // required
    bool operator==(const FeedbackAttachment&) const = default;
};

struct FeedbackPayload {
    std::string display_name;  // every key required
    std::string from_email;
    std::string subject;
    std::string html_body;
    std::vector<FeedbackAttachment> attachments;
    bool operator==(const FeedbackPayload&) const = default;
};

// Records that are only written (command answers and the progress event).
struct FeedItem {
    std::string title;
    std::string lead;
    std::string image;
    bool operator==(const FeedItem&) const = default;
};

struct FeedPreview {
    std::string source_name;
    std::string source_logo;
    std::vector<FeedItem> items;
    bool operator==(const FeedPreview&) const = default;
};

struct FrameCheckResult {
    bool blocked = false;
    std::string reason;
    bool operator==(const FrameCheckResult&) const = default;
};

struct UpdateInfo {
    bool available = false;
    std::string current;
    std::string latest;
    std::string url;
    std::string sha256;
    bool operator==(const UpdateInfo&) const = default;
};

struct PlayerInfo {
    std::string model;
    std::string unique_id;
    std::string boot_version;
    std::string os_version;
    bool operator==(const PlayerInfo&) const = default;
};

struct UploadProgress {
    std::string player_id;
    std::string stage;
    std::string message;
    bool operator==(const UploadProgress&) const = default;
};

}  // namespace zr
