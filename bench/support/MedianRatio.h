// Prints ratios of benchmark medians after the run, so a benchmark and its
// peer in the same program are compared on the same machine state.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace edgetriangle::bench {

// Keeps the median of every benchmark (or its only run) for the ratios.
class MedianRecorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline void PrintRatio(const MedianRecorder& r, const std::string& a, const std::string& b)
{
    const auto ia = r.medians.find(a), ib = r.medians.find(b);
    if (ia == r.medians.end() || ib == r.medians.end()) return;
    std::printf("%-44s / %-44s = %.3f\n", a.c_str(), b.c_str(), ia->second / ib->second);
}

}  // namespace edgetriangle::bench
