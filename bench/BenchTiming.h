#pragma once

#include <algorithm>
#include <chrono>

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
