/*
 * Builds a design of any requested number of widgets and video windows from loop counters alone,
 * with no clock and no random source. Equal arguments therefore give equal designs, which lets
 * separate runs and programs compare their results.
 */
#pragma once
// The large design both compile benchmarks make.
#include <string>

#include "lib/model/records.hpp"

namespace zr::bench {

inline zr::Design large_design(int widgets, int videos, bool portrait) {
    zr::Design d;
    d.id = "d-bench";
    d.name = "Bench";
    // Portrait swaps the two sides: 2160 x 3840 instead of 3840 x 2160.
    d.target_width = portrait ? 2160 : 3840;
    d.target_height = portrait ? 3840 : 2160;
    d.rotation_direction = "270";
    d.background.kind = zr::BackgroundKind::Image;
    d.background.image_path = "/srv/images/background-1.jpg";
    d.overlay.image_path = "/srv/images/overlay-2.png";
    for (int i = 0; i < widgets; ++i) {
        zr::Widget w;
        w.id = "w-" + std::to_string(i);
        w.kind = i % 3 == 0 ? zr::WidgetKind::Rss : zr::WidgetKind::Html;
        // The remainder keeps large counts in range: widget 81 gets 2997, widget 82 wraps from
        // 3034 to 34.
        w.x = (i * 37) % 3000;
        w.y = (i * 53) % 1800;
        w.width = 320 + i % 100;
        w.height = 180 + i % 50;
        w.url = "https://content.example/page/" + std::to_string(i) + "?lang=en&screen=lobby";
        w.suppress_popups = i % 2 == 0;
        // Only odd i pass this test, so no widget has both this and suppress_popups.
        w.auto_reload = i % 4 == 1;
        w.picture_location = static_cast<zr::RssPictureLocation>(i % 5);
        d.widgets.push_back(std::move(w));
    }
    for (int i = 0; i < videos; ++i) {
        d.videos.push_back(zr::VideoWindow{"v-" + std::to_string(i), i * 400, 1200, 384, 216,
                                           "rtsp://127.0.0.1:8554/cam" + std::to_string(i), zr::AspectRatioLock::Free,
                                           false});
    }
    return d;
}

}  // namespace zr::bench
