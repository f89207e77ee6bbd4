// Builds the nested value that bench/value_bench.py builds in Python, checks
// that its repr is the text Python printed, and prints the median and best
// time of one repr.
//
//   value_bench EXPECTED_REPR_FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils/value.hpp"

namespace {

using namespace core::utils::value;

// The same value as make_value() in value_bench.py, sharing what CPython
// shares there: the interned key texts and the constant tuple.
Value make_value(int n) {
  const Value id("id"), name("name"), weight("weight"), tags("tags"), flags("flags"), sub_key("sub"),
      when("when"), x("x"), y("y");
  const Value tag_tuple = Value::tuple({"a", "b\n", "it's"});
  std::vector<Value> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    Dict sub;
    sub.set(x, i * 1.5e-7);
    sub.set(y, -i);
    sub.set(i, Value::bytes(std::string("\x00\xff", 2) + std::to_string(i)));
    Dict row;
    row.set(id, i);
    row.set(name, "item-" + std::to_string(i) + "-\xC3\xA9\xE2\x80\x8B");
    row.set(weight, i * 0.37);
    row.set(tags, tag_tuple);
    row.set(flags, Value::list({true, Value(), i % 7 == 0}));
    row.set(sub_key, Value::dict(std::move(sub)));
    row.set(when, Value(DateTime{Date{2024, 1 + i % 12, 1 + i % 28}, Time{i % 24, i % 60, 0, 0, 3600}}));
    rows.push_back(Value::dict(std::move(row)));
  }
  return Value::list(std::move(rows));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: value_bench EXPECTED_REPR_FILE [RUNS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  const std::string expected = s.str();
  const int runs = argc > 2 ? std::atoi(argv[2]) : 30;
  const int n = std::atoi(expected.substr(0, expected.find('\n')).c_str());
  const std::string python_repr = expected.substr(expected.find('\n') + 1);
  const Value v = make_value(n);
  if (repr(v) != python_repr) {
    std::fprintf(stderr, "repr differs from Python's\n");
    return 1;
  }
  std::vector<double> times;
  std::size_t size = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string text = repr(v);
    const auto end = std::chrono::steady_clock::now();
    size = text.size();
    times.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("median %.6f best %.6f bytes %zu\n", times[times.size() / 2], times[0], size);
  // The same, appending to one text whose room is kept between runs.
  std::string text;
  times.clear();
  for (int i = 0; i < runs; ++i) {
    text.clear();
    const auto start = std::chrono::steady_clock::now();
    append_repr(text, v);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("reused median %.6f best %.6f\n", times[times.size() / 2], times[0]);
  return 0;
}
