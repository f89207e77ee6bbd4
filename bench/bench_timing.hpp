// What the bench programs share: timing a run several times and reading their
// line-per-record input files. Header only; bench programs are run by hand.
#pragma once

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Calls f `runs` times; returns the best and the median wall time in seconds.
template <class F>
std::pair<double, double> time_runs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return {times[0], times[times.size() / 2]};
}

// The non-empty lines of a file read as bytes (no line ending kept).
inline std::vector<std::string> read_lines(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace bench
