// Test and benchmark helper: waits for the first top-level window at least MIN_WIDTH wide to
// be mapped and prints when (wall clock, ns); then, for SECONDS, what the window shows: one
// line per grab with the milliseconds since the map, the colour most of it has and its share.
//   x_frame_watch MIN_WIDTH SECONDS [TIMEOUT_SECONDS]
// Prints "ready" once it listens, so that the caller starts the program after that.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unordered_map>

namespace {

long long wall_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The most common colour of the window, sampled on a grid; false when it cannot be read.
bool dominant(Display* d, Window w, unsigned& rgb, double& share) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (img == nullptr) return false;
    std::unordered_map<unsigned, int> counts;
    int total = 0;
    for (int y = 0; y < img->height; y += 4) {
        for (int x = 0; x < img->width; x += 4) {
            ++counts[static_cast<unsigned>(XGetPixel(img, x, y)) & 0xffffffu];
            ++total;
        }
    }
    XDestroyImage(img);
    int best = 0;
    for (const auto& [colour, n] : counts) {
        if (n > best) {
            best = n;
            rgb = colour;
        }
    }
    share = total > 0 ? static_cast<double>(best) / total : 0;
    return total > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: x_frame_watch MIN_WIDTH SECONDS [TIMEOUT_SECONDS]\n");
        return 2;
    }
    const int min_width = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const double timeout = argc > 3 ? std::atof(argv[3]) : 60;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "x_frame_watch: no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    Window shown = 0;
    while (shown == 0) {
        if (XPending(d) == 0) {
            if (std::chrono::steady_clock::now() >= give_up) {
                std::fprintf(stderr, "x_frame_watch: no window came up\n");
                return 1;
            }
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != MapNotify || ev.xmap.override_redirect) continue;
        const long long at = wall_ns();
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, ev.xmap.window, &a) && a.width >= min_width) {
            shown = ev.xmap.window;
            std::printf("map %lld 0x%lx\n", at, shown);
            std::fflush(stdout);
        }
    }
    const auto mapped = std::chrono::steady_clock::now();
    const auto end = mapped + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        unsigned rgb = 0;
        double share = 0;
        const auto at = std::chrono::steady_clock::now();
        if (dominant(d, shown, rgb, share)) {
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - mapped).count();
            std::printf("frame %lld %06x %.3f\n", ms, rgb, share);
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    return 0;
}
