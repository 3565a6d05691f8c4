// The fake player as a program of its own, for tests of the real window: serves on
// 127.0.0.1, prints "port N", and when its standard input ends (or its lifetime is over)
// prints one "request" line per request it saw and exits.
//
//   zirerir-fake-player [--password TEXT] [--lifetime SECONDS] [--keep-bodies yes|no]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fakes/fake_player.hpp"

int main(int argc, char** argv) {
    zr::test::FakePlayer::Config config;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--password") {
            config.password = argv[i + 1];
        } else if (key == "--keep-bodies") {
            // Benchmarks send many large bodies; their sizes are still logged.
            config.keep_bodies = std::string(argv[i + 1]) != "no";
        } else if (key == "--lifetime") {
            config.lifetime = std::chrono::seconds(std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    zr::test::FakePlayer player(config);
    std::cout << "port " << player.port() << std::endl;

    // Ends by itself even when the caller never closes our input.
    const auto lifetime = config.lifetime;
    std::thread([lifetime] {
        std::this_thread::sleep_for(lifetime + std::chrono::seconds(5));
        std::_Exit(3);
    }).detach();

    for (std::string line; std::getline(std::cin, line);) {
    }
    player.stop();
    for (const auto& r : player.requests()) {
        nlohmann::json entry{{"method", r.method},
                             {"path", r.path()},
                             {"authorized", r.authorized},
                             {"bytes", r.body_size}};
        if (auto upload = zr::test::parse_upload(r)) entry["file"] = upload->file_name;
        std::cout << "request " << entry.dump() << '\n';
    }
    std::cout.flush();
    return 0;
}
