#pragma once
// main() of a benchmark program that compares our code with a reference measured in the
// same run: repetitions interleaved at random, then one line per pair
//   RATIO <name> <ours/reference>x (<ours> vs <reference>)
// from the medians of the real time. Flags given on the command line win over these.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zr::bench {

struct Ratio {
    std::string name;
    std::string ours;       // function and arguments: "BM_X" or "BM_X/4"
    std::string reference;  // empty: compare with goal_seconds instead
    double goal_seconds = 0;
};

// Console output as usual; remembers the median (or the single run) of each benchmark.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(OO_Tabular) {}  // no colours: the output goes to logs
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")) continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            // A lone iteration run only counts when there are no repetitions.
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline std::string human_time(double s) {
    char buf[64];
    if (s >= 1) std::snprintf(buf, sizeof buf, "%.3f s", s);
    else if (s >= 1e-3) std::snprintf(buf, sizeof buf, "%.3f ms", s * 1e3);
    else std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
    return buf;
}

inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Ours go first so that a flag from the command line, coming later, wins.
    args.insert(args.begin() + 1, {reps.data(), interleave.data(), aggregates.data()});
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    MedianKeeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    for (const Ratio& r : ratios) {
        auto ours = keeper.seconds.find(r.ours);
        if (ours == keeper.seconds.end()) continue;  // filtered out or failed
        double ref = r.goal_seconds;
        std::string ref_text = human_time(ref) + " goal";
        if (!r.reference.empty()) {
            auto it = keeper.seconds.find(r.reference);
            if (it == keeper.seconds.end()) continue;
            ref = it->second;
            ref_text = human_time(ref);
        }
        std::printf("RATIO %s %.2fx (%s vs %s)\n", r.name.c_str(), ours->second / ref, human_time(ours->second).c_str(),
                    ref_text.c_str());
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace zr::bench
