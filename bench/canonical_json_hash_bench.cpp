// Builds the document of bench/canonical_json_hash_bench.py, checks that its
// canonical JSON digest is the one Python computed, and prints the median
// time of canonical_json_hash in seconds.
//
//   canonical_json_hash_bench ROWS EXPECTED_SHA256_HEX [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/tools/canonical_json_hash.hpp"

namespace {

using namespace core::utils::value;

// The digest covers each key, value and number type set here, so a change to any of them needs the
// same change in the Python builder and a new expected digest. The minus in -i applies to the int,
// so row 0 gives 0.0 and not -0.0.
Value make_document(int n) {
  // Ten to the 30th does not fit in 64 bits, so the sums below need BigInt; row 5 holds
  // 1000000000000000000000000000005.
  const BigInt big = BigInt::from_decimal_digits("1000000000000000000000000000000");
  std::vector<Value> rows;
  rows.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Dict nested;
    nested.set("z", -i * 1.5e-7);
    nested.set("a", i);
    nested.set("\xC3\xBC", Value());
    nested.set("\xC3\x84", true);
    Dict inner;
    inner.set("\xC3\xA9", i * 0.1);
    inner.set("\xCE\xB2", Value(big + BigInt(i)));
    inner.set("names", Value::list({Value("\xE5\x90\x8D\xE5\x89\x8D" + std::to_string(i)), Value("x\n\""),
                                    Value("\xF0\x9F\x98\x80")}));
    inner.set("nested", Value::dict(std::move(nested)));
    Dict row;
    row.set("id", i);
    // The suffix repeats after 97 rows: row 97 uses 0 again, as row 0 did.
    row.set("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-" + std::to_string(i % 97), Value::dict(std::move(inner)));
    row.set("weight_gr", i / 7.0);
    rows.push_back(Value::dict(std::move(row)));
  }
  Dict doc;
  doc.set("rows", Value::list(std::move(rows)));
  doc.set("count", n);
  return Value::dict(std::move(doc));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: canonical_json_hash_bench ROWS EXPECTED_SHA256_HEX [RUNS]\n");
    return 2;
  }
  const int n = std::atoi(argv[1]);
  const std::string expected = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const Value doc = make_document(n);
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const std::string digest = vxl_shared::core::tools::canonical_json_hash(doc);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double>(end - start).count());
    // The digest arrives as raw bytes and is turned into hex after the clock has stopped. The
    // comparison is exact text, and a mismatch in any run ends the program with status 1 before a
    // time is printed.
    const std::string hex = core::platform::to_hex(reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size());
    if (hex != expected) {
      std::fprintf(stderr, "digest %s differs from Python's %s\n", hex.c_str(), expected.c_str());
      return 1;
    }
  }
  // Sorting puts the median at index size / 2, the third of five runs; with an even count it is
  // the upper of the two middle times. The best time is printed second.
  std::sort(times.begin(), times.end());
  std::printf("%.6f %.6f\n", times[times.size() / 2], times.front());
  return 0;
}
