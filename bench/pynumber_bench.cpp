// repr() and float() of 10 million doubles against std::to_chars and
// std::from_chars in the same run: the best of RUNS passes of each, and the
// ratio (ours / baseline).
//
//   pynumber_bench [COUNT] [RUNS]
//
// The doubles are half any finite 64 bits, half short decimals (the texts
// people and programs write). Baselines: to_chars of the shortest form into
// a buffer, from_chars of the same texts that float() reads.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/pynumber.hpp"

namespace {

namespace pn = core::utils::pynumber;

template <typename F>
double seconds(F&& pass) {
  const auto start = std::chrono::steady_clock::now();
  pass();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

// The best time of each of two passes, run in turn so that both see the
// same machine (it is shared and its load changes).
template <typename A, typename B>
std::pair<double, double> best_of(int runs, A&& a, B&& b) {
  double best_a = 1e300, best_b = 1e300;
  for (int r = 0; r < runs; ++r) {
    best_a = std::min(best_a, seconds(a));
    best_b = std::min(best_b, seconds(b));
  }
  return {best_a, best_b};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  std::mt19937_64 rng(12);
  std::vector<double> values;
  values.reserve(count);
  while (values.size() < count) {
    double d;
    if (values.size() % 2 == 0) {
      const std::uint64_t b = rng();
      std::memcpy(&d, &b, sizeof d);
      if (!std::isfinite(d)) continue;
    } else {
      const auto m = static_cast<double>(rng() % 1'000'000);
      d = m / std::pow(10.0, static_cast<double>(rng() % 5));
    }
    values.push_back(d);
  }
  std::vector<std::string> texts;
  texts.reserve(count);
  for (double d : values) texts.push_back(pn::float_repr(d));

  std::size_t sink = 0;
  double total = 0;
  char buf[pn::kFloatReprMax];
  auto to_chars = [&] {
    for (double d : values) sink += static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, d).ptr - buf);
  };
  const auto [to_chars_s, repr_s] = best_of(runs, to_chars, [&] {
    for (double d : values) sink += static_cast<std::size_t>(pn::write_float_repr(d, buf) - buf);
  });
  const auto [to_chars2_s, repr_string_s] = best_of(runs, to_chars, [&] {
    for (double d : values) sink += pn::float_repr(d).size();
  });
  const auto [from_chars_s, parse_s] = best_of(
      runs,
      [&] {
        for (const auto& t : texts) {
          double v = 0;
          std::from_chars(t.data(), t.data() + t.size(), v);
          total += v;
        }
      },
      [&] {
        for (const auto& t : texts) total += pn::parse_float(t);
      });

  std::printf("%zu doubles, best of %d runs (checksum %zu %g)\n", count, runs, sink, total);
  std::printf("std::to_chars               %8.3f s\n", to_chars_s);
  std::printf("write_float_repr            %8.3f s  ratio %.2f\n", repr_s, repr_s / to_chars_s);
  std::printf("std::to_chars               %8.3f s\n", to_chars2_s);
  std::printf("float_repr (std::string)    %8.3f s  ratio %.2f\n", repr_string_s, repr_string_s / to_chars2_s);
  std::printf("std::from_chars             %8.3f s\n", from_chars_s);
  std::printf("parse_float                 %8.3f s  ratio %.2f\n", parse_s, parse_s / from_chars_s);
  return 0;
}
