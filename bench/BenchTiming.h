#pragma once

// Medians of wall and processor time over repeated runs, for the benchmarks that print them
// side by side (on a busy machine the wall time grows while the processor time does not).

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

struct MedianTimes
{
    double wallMs;
    double cpuMs;
};

inline double ProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `prepare` (not timed) and then `work` `runs` times.
inline MedianTimes TimeRuns(int runs, const std::function<void()>& prepare,
                            const std::function<void()>& work)
{
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessorMilliseconds();
        work();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
                .count());
        cpu.push_back(ProcessorMilliseconds() - cpuStart);
    }
    return {Median(wall), Median(cpu)};
}
