// Validates one 10,000-item submission of contract version 3 from JSON text
// into the canonical request under the default catalog validation policy,
// then serialises it to versions 3 and 2, and prints the best and median
// time of each step (run by bench/submission_entrypoints_bench.py beside its
// pydantic model on the same text).
//
//   submission_entrypoints_bench REQUEST_JSON [RUNS]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_timing.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/submissions.hpp"

namespace v = core::utils::validation;
namespace value = core::utils::value;
namespace subs = vxl_shared::contracts::submissions;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: submission_entrypoints_bench REQUEST_JSON [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();

  std::size_t checksum = 0;
  auto validate = [&] {
    std::string error;
    const auto data = v::read_json(json, error);
    if (!data) {
      std::fprintf(stderr, "bad JSON: %s\n", error.c_str());
      std::exit(1);
    }
    return subs::validate_submission_create_request(*data);
  };
  const subs::SubmissionCreateRequest request = validate();
  const auto tv = bench::time_runs(runs, [&] { checksum += validate().items.size(); });
  const auto t3 = bench::time_runs(runs, [&] {
    checksum += subs::serialize_submission_create_request(request).as_dict().size();
  });
  const auto t2 = bench::time_runs(runs, [&] {
    checksum += subs::serialize_submission_create_request(request, {.version = value::Value(2)}).as_dict().size();
  });
  std::printf("items %zu\n", request.items.size());
  std::printf("validate (JSON text) best %.4f median %.4f\n", tv.first, tv.second);
  std::printf("serialise to 3 best %.4f median %.4f\n", t3.first, t3.second);
  std::printf("serialise to 2 best %.4f median %.4f\n", t2.first, t2.second);
  std::printf("total best %.4f\n", tv.first + t3.first + t2.first);
  std::printf("checksum %zu\n", checksum);
  return 0;
}
