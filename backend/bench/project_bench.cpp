// Writing and reading a project with 20 MiB of images against the zip/unzip tools on the
// same files. The tools' times include starting their process.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>

#include "lib/project/project_file.hpp"
#include "platform/files.hpp"
#include "ratio.hpp"
#include "spawn.hpp"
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
        std::ofstream(bg, std::ios::binary) << noise(16u << 20, 1);
        std::ofstream(ov, std::ios::binary) << noise(4u << 20, 2);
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
    const fs::path in = s.dir / "in";
    const fs::path out = s.dir / "tool.zip";
    const std::vector<std::string> cmd{"zip", "-q", "-j", "-6", "-X", out.string(), (in / "design.json").string(),
                                       (in / "bg.jpg").string(), (in / "overlay.png").string()};
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
        if (!zr::bench::run_program(cmd)) state.SkipWithError("zip failed");
    }
}
BENCHMARK(BM_ZipTool)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state) {
    Setup& s = setup();
    zr::ImageStore store{s.dir / "store", [] { return std::int64_t{1}; }};
    for (auto _ : state) {
        // As the open commands do it: the archive read from the file as libzip needs it.
        auto file = zr::platform::ReadFile::open(s.sig);
        auto d = zr::read_project(*file, store);
        if (!d) state.SkipWithError(d.error().c_str());
        state.PauseTiming();
        fs::remove_all(store.dir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_UnzipTool(benchmark::State& state) {
    Setup& s = setup();
    const std::vector<std::string> cmd{"unzip", "-q", "-o", s.sig.string(), "-d", (s.dir / "unzipped").string()};
    for (auto _ : state) {
        if (!zr::bench::run_program(cmd)) state.SkipWithError("unzip failed");
        state.PauseTiming();
        fs::remove_all(s.dir / "unzipped");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UnzipTool)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zr::bench::run_with_ratios(argc, argv, {{"sig_open_20mib_images", "BM_ReadProject", "BM_UnzipTool"},
                                                   {"sig_write_20mib_images", "BM_WriteProject", "BM_ZipTool"}});
}
