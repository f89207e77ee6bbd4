// Parses one Python file repeatedly and prints the median and best time of
// one parse (decoding, tokenizing, recognizing and collecting declarations).
//
//   pysource_bench FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils/pysource/parser.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pysource_bench FILE [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string bytes = s.str();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
  std::vector<double> times;
  std::size_t declarations = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto module = core::utils::pysource::parse_module(bytes);
    const auto end = std::chrono::steady_clock::now();
    declarations = module.declarations.size();
    times.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.6f best %.6f declarations %zu\n", times[times.size() / 2], times[0], declarations);
  return 0;
}
