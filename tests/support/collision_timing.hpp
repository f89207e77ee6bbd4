#pragma once

// Timing for the tests of hash indexes under keys chosen to collide: the
// best of a few runs, so a busy machine slows both sides of a comparison
// alike and a ratio, not a time, decides.

#include <algorithm>
#include <chrono>
#include <limits>

namespace test_support {

// The shortest of `runs` runs of `work`, in seconds.
template <typename Work>
double best_seconds(int runs, Work&& work) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// How many times slower than ordinary keys the chosen ones may be: far
// below what a shared slot gives (hundreds of times at these sizes), far
// above the noise of a loaded machine.
inline constexpr double kCollisionRatio = 4.0;

}  // namespace test_support
