// A multi-megabyte background file uploaded to the fake player on loopback: our client (a
// fresh client per upload, as in one command, the file streamed into the request) against
// bare libcurl putting the same multipart body from a file with its own reader. The whole
// program against `curl --digest -T`, time and memory, is upload.sh.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include <curl/curl.h>

#include "fakes/fake_player.hpp"
#include "lib/player/dws_client.hpp"
#include "ratio.hpp"
#include "support/temp_dir.hpp"

namespace {

using zr::test::FakePlayer;

// The libcurl side sends no credentials, so the fake is set up to ask for none and both sides make
// the same plain upload.
FakePlayer::Config bench_config() {
    FakePlayer::Config cfg;
    cfg.require_auth = false;
    cfg.keep_bodies = false;
    cfg.lifetime = std::chrono::seconds(3600);
    return cfg;
}

// A xorshift generator with a fixed seed: each call with the same size gives the same bytes, so
// both benchmarks send the same image. The seed must not be 0, since shifts and XOR would then
// yield 0 for ever.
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

// Used in the body's head and tail and again in the Content-Type header of the libcurl request;
// the two must agree or the parts can't be found.
const std::string kBoundary = "----DwsUploadBoundary1765843200000000000";

// The body our client streams, made whole for the reference to read from a file.
std::string multipart_body(std::string_view file_name, const std::string& bytes) {
    return zr::dws_multipart_head(kBoundary, file_name) + bytes + zr::dws_multipart_tail(kBoundary);
}

void BM_DwsClientUploadFile(benchmark::State& state) {
    FakePlayer fake(bench_config());
    zr::test::TempDir dir;
    const auto image = dir / "bg.jpg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loop opens the file.
    std::ofstream(image, std::ios::binary) << image_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Opened anew in each iteration so that the upload starts at the first byte. The source
        // below only points to it, so it has to outlive the upload_file call.
        auto file = zr::platform::ReadFile::open(image);
        zr::DwsClient client(bench_player(fake));
        auto r = client.upload_file("bg.jpg", zr::UploadSource{{}, &*file, "read background image"});
        if (!r.ok()) {
            state.SkipWithError(r.error().c_str());
            break;
        }
    }
    // Counts the image alone, without the multipart head and tail, in both benchmarks, so their
    // throughputs compare.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// libcurl takes any count other than the one it handed over as a write error. Without a callback
// it would print the response to stdout, among the benchmark's lines.
std::size_t discard(char*, std::size_t size, std::size_t n, void*) { return size * n; }

void BM_LibcurlUploadFile(benchmark::State& state) {
    FakePlayer fake(bench_config());
    zr::test::TempDir dir;
    const auto body_file = dir / "body.bin";
    std::ofstream(body_file, std::ios::binary)
        << multipart_body("bg.jpg", image_bytes(static_cast<std::size_t>(state.range(0))));
    // Given to libcurl as the upload size, so that the request carries a Content-Length instead of
    // a chunked body.
    const auto body_size = static_cast<curl_off_t>(std::filesystem::file_size(body_file));
    const std::string url = "http://" + fake.address() + "/api/v1/files/sd";
    const std::string type = "Content-Type: multipart/form-data; boundary=" + kBoundary;
    for (auto _ : state) {
        FILE* in = std::fopen(body_file.c_str(), "rb");
        // A new handle per iteration also means a new connection, to match the fresh DwsClient on
        // the other side.
        CURL* c = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, type.c_str());
        // A header name with nothing after the colon removes the header. libcurl would otherwise
        // send Expect: 100-continue with a large body and might wait for the answer before
        // sending.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READDATA, in);  // libcurl's own fread
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, body_size);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
        CURLcode rc = curl_easy_perform(c);
        // The handle only refers to the list, so it is freed after the transfer and not before.
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        std::fclose(in);
        if (rc != CURLE_OK) {
            state.SkipWithError(curl_easy_strerror(rc));
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// 20 << 20 is 20971520, the number that ends the benchmark names in main; change them together.
BENCHMARK(BM_DwsClientUploadFile)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibcurlUploadFile)->Arg(20 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Done here because the first curl_easy_init would otherwise do it inside a timed iteration.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return zr::bench::run_with_ratios(argc, argv,
                                      {{"upload_20mib_in_process", "BM_DwsClientUploadFile/20971520", "BM_LibcurlUploadFile/20971520"}});
}
