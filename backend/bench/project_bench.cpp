// Writing and reading a project with multi-megabyte images against the zip/unzip tools
// on the same files. The tools' times include starting their process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "lib/project/project_file.hpp"
#include "platform/files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Image data is already compressed: random bytes stand for it.
std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

struct Setup {
    zr::test::TempDir dir;
    zr::Design design;
    fs::path sig;
    Setup() {
        const fs::path bg = dir / "photo.jpg";
        const fs::path ov = dir / "overlay.png";
        std::ofstream(bg, std::ios::binary) << noise(8u << 20, 1);
        std::ofstream(ov, std::ios::binary) << noise(3u << 20, 2);
        design.id = "d-1";
        design.name = "Bench";
        design.background = zr::Background{zr::BackgroundKind::Image, "#000000", bg.string(), 3, ""};
        design.overlay = zr::Overlay{zr::OverlayKind::Image, ov.string(), "", 0, 0, 1920, 1080};
        for (int i = 0; i < 200; ++i) {
            zr::Widget w;
            w.id = "w-" + std::to_string(i);
            w.width = 100;
            w.height = 100;
            w.url = "https://example.test/" + std::to_string(i);
            design.widgets.push_back(w);
        }
        // Inputs for the tools: the same three files under their entry names.
        fs::create_directories(dir / "in");
        std::ofstream(dir / "in" / "design.json", std::ios::binary) << zr::write_design_pretty(design);
        fs::copy_file(bg, dir / "in" / "bg.jpg");
        fs::copy_file(ov, dir / "in" / "overlay.png");
        sig = dir / "project.sig";
        auto bytes = zr::write_project(design);
        (void)zr::write_file_replacing(sig, *bytes);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_WriteProject(benchmark::State& state) {
    Setup& s = setup();
    const fs::path out = s.dir / "out.sig";
    for (auto _ : state) {
        auto bytes = zr::write_project(s.design);
        if (!bytes) state.SkipWithError(bytes.error().c_str());
        auto w = zr::write_file_replacing(out, *bytes);
        if (!w) state.SkipWithError(w.error().c_str());
    }
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

void BM_ZipTool(benchmark::State& state) {
    Setup& s = setup();
    const std::string cmd = "cd '" + (s.dir / "in").string() + "' && rm -f ../tool.zip && zip -q -6 -X ../tool.zip design.json bg.jpg overlay.png";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zip failed");
    }
}
BENCHMARK(BM_ZipTool)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state) {
    Setup& s = setup();
    zr::ImageStore store{s.dir / "store", [] { return std::int64_t{1}; }};
    for (auto _ : state) {
        auto bytes = zr::platform::read_file(s.sig);
        auto d = zr::read_project(*bytes, store);
        if (!d) state.SkipWithError(d.error().c_str());
        state.PauseTiming();
        fs::remove_all(store.dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_UnzipTool(benchmark::State& state) {
    Setup& s = setup();
    const std::string cmd = "unzip -q -o '" + s.sig.string() + "' -d '" + (s.dir / "unzipped").string() + "'";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
        state.PauseTiming();
        fs::remove_all(s.dir / "unzipped");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
