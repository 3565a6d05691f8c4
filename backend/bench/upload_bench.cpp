// A multi-megabyte background upload to the fake player on loopback: our client (a fresh
// client per upload, as in one command) against the curl program sending the same multipart
// body to the same fake.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include "fakes/fake_player.hpp"
#include "lib/player/dws_client.hpp"
#include "support/temp_dir.hpp"

namespace {

using zr::test::FakePlayer;

FakePlayer::Config bench_config() {
    FakePlayer::Config cfg;
    cfg.require_auth = false;
    cfg.keep_bodies = false;
    cfg.lifetime = std::chrono::seconds(3600);
    return cfg;
}

std::string image_bytes(std::size_t size) {
    std::string b(size, '\0');
    std::uint32_t x = 2463534242u;
    for (auto& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return b;
}

zr::Player bench_player(const FakePlayer& fake) {
    zr::Player p;
    p.id = "player-bench";
    p.name = "Bench";
    p.ip = fake.address();
    p.dws_username = "admin";
    return p;
}

void BM_DwsClientUpload(benchmark::State& state) {
    FakePlayer fake(bench_config());
    const std::string bytes = image_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        zr::DwsClient client(bench_player(fake));
        auto r = client.upload_file("bg.png", bytes);
        if (!r.ok()) {
            state.SkipWithError(r.error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_CurlProgramUpload(benchmark::State& state) {
    FakePlayer fake(bench_config());
    zr::test::TempDir dir;
    const std::string boundary = "----DwsUploadBoundary1765843200000000000";
    const auto body_file = dir / "body.bin";
    std::ofstream(body_file, std::ios::binary)
        << zr::dws_multipart_body(boundary, "bg.png", image_bytes(static_cast<std::size_t>(state.range(0))));
    const std::string command = "curl -sS -f -o /dev/null -X PUT -H 'Expect:' -H 'Content-Type: multipart/form-data; boundary=" +
                                boundary + "' --data-binary @" + body_file.string() + " http://" + fake.address() +
                                "/api/v1/files/sd";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_DwsClientUpload)->Arg(0)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arg(0): the cost of one exchange without a payload, for curl mostly starting the program.
BENCHMARK(BM_CurlProgramUpload)->Arg(0)->Arg(4 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
