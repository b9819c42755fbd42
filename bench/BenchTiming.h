#pragma once

#include <algorithm>
#include <vector>
#include <cstring>
#include <string>
#include <chrono>
#include <ctime>

// The best of `runs` timings of `work`, in seconds: the least disturbed run.
template <typename F>
double BestSeconds(int runs, F&& work)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// The same in processor time of the whole process (every thread): what the work costs, little
// disturbed by other programs on a busy machine.
template <typename F>
double BestCpuSeconds(int runs, F&& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        timespec start {}, end {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        work();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        best = std::min(best, static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9);
    }
    return best;
}

// The whole number after `name` on a benchmark's command line ("--premises 1000"), or `fallback`.
inline int BenchOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::stoi(argv[i + 1]);
    return fallback;
}

// How long one run of `work` takes, in seconds.
template <typename F>
double RunSeconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The middle one of `values` (not empty): rounds that alternate two commands compare their medians.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
