// Validates 100,000 small records (five fields, one a list of nested
// records) from dynamic values and from JSON text, and prints the best and
// median time of each pass (run by bench/validation_bench.py beside
// pydantic on the same inputs).
//
//   validation_bench INPUT_LINES [RUNS]
//
// INPUT_LINES holds one JSON object per line.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "core/utils/validation.hpp"

namespace v = core::utils::validation;
namespace value = core::utils::value;

struct Part : v::Model<Part> {
  static constexpr std::string_view model_name = "Part";
  std::string name;
  std::int64_t qty = 0;
  static constexpr auto fields() { return std::tuple{v::field("name", &Part::name), v::field("qty", &Part::qty)}; }
};

struct Row : v::Model<Row> {
  static constexpr std::string_view model_name = "Row";
  std::int64_t id = 0;
  std::string name;
  double price = 0;
  bool active = false;
  std::vector<Part> parts;
  static constexpr auto fields() {
    return std::tuple{v::field("id", &Row::id), v::field("name", &Row::name), v::field("price", &Row::price),
                      v::field("active", &Row::active), v::field("parts", &Row::parts)};
  }
};

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: validation_bench INPUT_LINES [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<std::string> lines = bench::read_lines(argv[1]);
  std::vector<value::Value> values;
  values.reserve(lines.size());
  for (const auto& line : lines) {
    std::string error;
    values.push_back(*v::read_json(line, error));
  }
  std::size_t checksum = 0;
  const auto from_values = bench::time_runs(runs, [&] {
    for (const auto& x : values) checksum += Row::model_validate(x).parts.size();
  });
  const auto from_json = bench::time_runs(runs, [&] {
    for (const auto& line : lines) checksum += Row::model_validate_json(line).parts.size();
  });
  std::printf("records %zu\nvalues best %.4f median %.4f\njson best %.4f median %.4f\nchecksum %zu\n", lines.size(),
              from_values.first, from_values.second, from_json.first, from_json.second, checksum);
  return 0;
}
