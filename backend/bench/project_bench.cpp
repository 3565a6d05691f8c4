// Writing and reading a project with 20 MiB of images against the zip/unzip tools on the
// same files. The tools' times include starting their process. The save's peak memory is
// reported too, as what a save adds to the resident set of a process that does nothing else.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr std::size_t kPictureBytes = (16u << 20) + (4u << 20);

// As the save commands do it.
zr::Status save(const zr::Design& design, const fs::path& path) { return zr::save_project(design, path); }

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
        (void)save(design, sig);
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
        auto w = save(s.design, out);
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

// Peak resident set of a child that runs job, in KiB.
long child_peak_kib(const std::function<void()>& job) {
    pid_t pid = ::fork();
    if (pid == 0) {
        job();
        ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return -1;
    return usage.ru_maxrss;
}

void report_save_peak() {
    Setup& s = setup();
    const fs::path out = s.dir / "peak.sig";
    // Both children start from the same resident pages, those the parent has touched.
    const long idle = child_peak_kib([] {});
    const long saving = child_peak_kib([&] { (void)save(s.design, out); });
    if (idle < 0 || saving < 0) return;
    std::fflush(stdout);
    const double added_mib = static_cast<double>(saving - idle) / 1024.0;
    const double pictures_mib = static_cast<double>(kPictureBytes) / (1 << 20);
    std::printf("PEAK sig_write_20mib_images %.1f MiB over an idle process (pictures %.0f MiB, goal <= %.0f MiB)\n",
                added_mib, pictures_mib, pictures_mib + 20);
    std::printf("RATIO sig_write_peak_vs_picture_bytes %.2fx (%.1f MiB vs %.0f MiB)\n", added_mib / pictures_mib,
                added_mib, pictures_mib);
}

}  // namespace

int main(int argc, char** argv) {
    // First, while the process holds no freed memory that a save could reuse unseen.
    report_save_peak();
    return zr::bench::run_with_ratios(argc, argv, {{"sig_open_20mib_images", "BM_ReadProject", "BM_UnzipTool"},
                                                   {"sig_write_20mib_images", "BM_WriteProject", "BM_ZipTool"}});
}
