// What the benchmarks share: the clock, elapsed seconds and the median of
// a set of runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace kavel::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace kavel::bench
