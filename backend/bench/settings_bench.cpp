// save_settings with many players, each with a password to protect, against the same save
// with the passwords empty: what protecting them adds to writing the file.
#include <benchmark/benchmark.h>

#include "config/settings_store.hpp"
#include "ratio.hpp"
#include "support/temp_dir.hpp"

namespace {

// Only dwsPassword differs between the two forms: with_passwords gives each player a password of
// its own, the other form an empty string, so the document has the same shape on both sides of the
// ratio.
nlohmann::json players(int count, bool with_passwords) {
    nlohmann::json v = {{"language", "de"}, {"players", nlohmann::json::array()}};
    for (int i = 0; i < count; ++i) {
        // The last part of the address stays within 1 to 250 and the third counts the blocks of
        // 250: i = 251 gives 10.0.1.2.
        v["players"].push_back({{"id", "player-" + std::to_string(i)},
                                {"name", "Lobby screen " + std::to_string(i)},
                                {"ip", "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1)},
                                {"dwsUser", "admin"},
                                {"dwsPassword", with_passwords ? "pw-" + std::to_string(i * 7919) : ""}});
    }
    return v;
}

void save(benchmark::State& state, bool with_passwords) {
    const nlohmann::json value = players(static_cast<int>(state.range(0)), with_passwords);
    const zr::test::TempDir dir;
    const zr::MachineSecret secret = zr::system_machine_secret();
    // Document, folder and secret are made before the loop, so the measured time holds
    // save_settings alone.
    for (auto _ : state) {
        auto s = zr::save_settings(dir.path(), value, secret);
        // MedianKeeper passes over a run with an error, so a failed save leaves no RATIO line
        // instead of a wrong one.
        if (!s.ok()) {
            state.SkipWithError(s.error().c_str());
            return;
        }
    }
}

void BM_SaveSettingsWithPasswords(benchmark::State& state) { save(state, true); }
void BM_SaveSettingsWithoutPasswords(benchmark::State& state) { save(state, false); }
BENCHMARK(BM_SaveSettingsWithPasswords)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveSettingsWithoutPasswords)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Both names must follow the Arg above: with another count they are not found and the line is
    // dropped without a message.
    return zr::bench::run_with_ratios(argc, argv, {{"save_settings_1000_player_passwords", "BM_SaveSettingsWithPasswords/1000",
                                                    "BM_SaveSettingsWithoutPasswords/1000"}});
}
