// Validates 100,000 spec Create forms of all ten component kinds from JSON
// text (measurements as text with thousands commas) under the default
// catalog validation policy, and prints the best and median time (run by
// bench/catalog_spec_create_bench.py beside its pydantic model on the same
// inputs).
//
//   catalog_spec_create_bench INPUT_LINES [RUNS]
//
// INPUT_LINES holds one "kind<TAB>JSON object" per line.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_timing.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"

namespace v = core::utils::validation;
namespace value = core::utils::value;
namespace specs = vxl_shared::contracts::catalog::specs;
namespace validation = vxl_shared::contracts::catalog::validation;

using Validate = double (*)(std::string_view, const v::ValidateOptions&);

// Parses the text as form R and hands back one number from the result. That number goes into the
// checksum, so the parsed form is used and the work has a visible effect.
template <class R>
double validate(std::string_view text, const v::ValidateOptions& o) {
  return R::model_validate_json(text, o).weight_gr;
}
// The shaft form contributes its gpi in place of weight_gr. This specialization has to stand
// before validator_of takes its address, since the language forbids specializing a template after
// a use that would instantiate it.
template <>
double validate<specs::ShaftSpecCreate>(std::string_view text, const v::ValidateOptions& o) {
  return specs::ShaftSpecCreate::model_validate_json(text, o).gpi;
}

// Maps a kind to its validator by exact text. An unknown kind ends the program with status 2, so a
// misspelt input cannot quietly shrink the workload.
Validate validator_of(const std::string& kind) {
  static const std::array<std::pair<const char*, Validate>, 10> table{{
      {"shaft", &validate<specs::ShaftSpecCreate>},
      {"fletching", &validate<specs::FletchSpecCreate>},
      {"point", &validate<specs::PointSpecCreate>},
      {"nock", &validate<specs::NockSpecCreate>},
      {"weight", &validate<specs::WeightSpecCreate>},
      {"wrap", &validate<specs::WrapSpecCreate>},
      {"nock_bushing", &validate<specs::NockBushingSpecCreate>},
      {"point_adapter", &validate<specs::PointAdapterSpecCreate>},
      {"front_collar", &validate<specs::FrontCollarSpecCreate>},
      {"nock_collar", &validate<specs::NockCollarSpecCreate>},
  }};
  for (const auto& [k, f] : table)
    if (kind == k) return f;
  std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
  std::exit(2);
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: catalog_spec_create_bench INPUT_LINES [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::pair<Validate, std::string>> lines;
  // A line such as "nock<TAB>{...}" becomes the nock validator and the JSON after the first tab; a
  // line without a tab is skipped. Looking up the validator here keeps that search out of the
  // timed runs.
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    lines.emplace_back(validator_of(line.substr(0, tab)), line.substr(tab + 1));
  }
  // The limits are passed by position, so limits[i] has to stay the default of POLICY_FIELDS[i].
  std::array<double, 12> limits{};
  for (std::size_t i = 0; i < limits.size(); ++i) limits[i] = validation::POLICY_FIELDS[i].default_limit;
  value::Dict context;
  context.set(value::Value("validation_policy"),
              value::Value(std::shared_ptr<const value::Object>(
                  std::make_shared<validation::CatalogValidationPolicy>(limits))));
  const value::Value ctx = value::Value::dict(std::move(context));
  // The options hold the address of ctx, which therefore has to live until the last validation is
  // done.
  const v::ValidateOptions options{&ctx};
  // The sum runs on across all runs: with five runs it is about five times that of one pass.
  // Compare checksums only between calls with the same RUNS.
  double checksum = 0;
  const auto t = bench::time_runs(runs, [&] {
    for (const auto& [f, text] : lines) checksum += f(text, options);
  });
  std::printf("records %zu\njson best %.4f median %.4f\nchecksum %.1f\n", lines.size(), t.first, t.second, checksum);
  return 0;
}
