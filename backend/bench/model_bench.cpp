// Reading and writing a large design.json against nlohmann/json on the same text: the
// writer against dump(2) of the same document already held as an ordered_json tree.
#include <benchmark/benchmark.h>

#include "ratio.hpp"

#include "lib/model/json_io.hpp"

namespace {

// Made from the loop counters alone, so each run reads and writes the same text. The values vary
// in sign, length and kind to exercise more than one path of the number and string code.
zr::Design large_design(int widgets, int videos) {
    zr::Design d;
    d.id = "d-0f8c2a4e-5b1d-4c39-9a7e-2d6b8f1e3c50";
    // The quotes need escaping in JSON and the other special characters take several bytes in
    // UTF-8, so neither reader nor writer can treat the name as plain ASCII.
    d.name = "Foyer – Nordflügel \"Empfang\"";
    d.background = zr::Background{zr::BackgroundKind::Image, "#102030", "/var/lib/zirerir/backgrounds/background-1.png", 2, ""};
    d.overlay = zr::Overlay{zr::OverlayKind::Html, "", "https://overlay.example.test/ticker?x=1", 0, 900, 1920, 180};
    for (int i = 0; i < widgets; ++i) {
        zr::Widget w;
        w.id = "w-" + std::to_string(100000 + i) + "-4c39-9a7e-2d6b8f1e3c50";
        w.kind = i % 3 == 0 ? zr::WidgetKind::Rss : zr::WidgetKind::Html;
        // Runs from -20 to 1879, so some of the numbers carry a minus sign: widget 0 gets -20.
        w.x = (i * 37) % 1900 - 20;
        w.y = (i * 53) % 1060;
        w.width = 320 + i % 100;
        w.height = 180 + i % 50;
        w.url = "https://news.example.test/feed/" + std::to_string(i) + "?lang=de&format=rss";
        w.auto_reload = i % 2 == 0;
        w.interval_seconds = 5 + i % 20;
        // Cycles through -1 to 5.
        w.bottom_margin_px = i % 7 - 1;
        d.widgets.push_back(std::move(w));
    }
    for (int i = 0; i < videos; ++i) {
        d.videos.push_back(zr::VideoWindow{"v-" + std::to_string(i), i * 10, i * 5, 640, 360,
                                           "rtsp://camera-" + std::to_string(i) + ".local:554/stream1",
                                           zr::AspectRatioLock::Ratio16x9, i % 2 == 0});
    }
    return d;
}

const zr::Design& design() {
    static const zr::Design d = large_design(500, 2);
    return d;
}
// Written once by the project's own writer. All the readers get this text, and its size is the
// byte count for the writers too, so the rates can be compared.
const std::string& text() {
    static const std::string t = zr::write_design_pretty(design());
    return t;
}

void BM_ReadDesignText(benchmark::State& state) {
    for (auto _ : state) {
        auto d = zr::read_design_text(text());
        if (!d) state.SkipWithError(d.error().c_str());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_ReadDesignText);

// Stops at the generic tree, while the run it is compared with goes on to a finished Design.
void BM_NlohmannParse(benchmark::State& state) {
    for (auto _ : state) {
        auto j = zr::Json::parse(text());
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_NlohmannParse);

// The route in two steps, parsing to a tree and then converting it, to set beside reading the text
// directly. It is in no ratio.
void BM_NlohmannParseThenReadValue(benchmark::State& state) {
    for (auto _ : state) {
        auto d = zr::read_design_value(zr::Json::parse(text()));
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_NlohmannParseThenReadValue);

void BM_WriteDesignPretty(benchmark::State& state) {
    for (auto _ : state) {
        auto t = zr::write_design_pretty(design());
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WriteDesignPretty);

void BM_NlohmannDumpPretty(benchmark::State& state) {
    // Built before the loop, so only turning the tree into text is timed. The project's writer
    // starts from the Design itself.
    const zr::OrderedJson tree = zr::to_json(design());
    for (auto _ : state) {
        // Indents by two spaces and leaves non-ASCII characters as UTF-8. With replace, invalid
        // UTF-8 becomes a replacement character, where the default handler would throw.
        auto t = tree.dump(2, ' ', false, zr::OrderedJson::error_handler_t::replace);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_NlohmannDumpPretty);

}  // namespace

// Pairs the direct reader with the bare parse and the direct writer with the dump.
int main(int argc, char** argv) {
    return zr::bench::run_with_ratios(argc, argv,
                                      {{"design_json_read_500_widgets", "BM_ReadDesignText", "BM_NlohmannParse"},
                                       {"design_json_pretty_write_500_widgets", "BM_WriteDesignPretty", "BM_NlohmannDumpPretty"}});
}
