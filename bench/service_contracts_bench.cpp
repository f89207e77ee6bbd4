// Validates update-check answers (a release with artifacts, each level with
// descriptive metadata) from JSON text, and prints the best and median time
// (run by bench/service_contracts_bench.py beside pydantic on the same texts).
//
//   service_contracts_bench INPUT_LINES [RUNS]
//
// INPUT_LINES holds one JSON object per line.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "vxl_shared/contracts.hpp"

namespace c = vxl_shared::contracts;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: service_contracts_bench INPUT_LINES [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<std::string> lines = bench::read_lines(argv[1]);
  std::size_t checksum = 0;
  const auto from_json = bench::time_runs(runs, [&] {
    for (const auto& line : lines) {
      const auto r = c::UpdateCheckResponse::model_validate_json(line);
      checksum += r.latest ? r.latest->artifacts.size() : 0;
    }
  });
  std::printf("answers %zu\njson best %.4f median %.4f\nchecksum %zu\n", lines.size(), from_json.first,
              from_json.second, checksum);
  return 0;
}
