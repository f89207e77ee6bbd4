#pragma once

// What a target holds of its input beyond "no crash": a broken expectation
// is reported with its text and aborts, so libFuzzer keeps the input as a
// crash-* file.

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "expectation broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
