// The hash index of dicts and sets under keys chosen to collide: ints are
// their own Python hash, so keys that differ only in high bits share their
// slots under any fixed spreading of the hash; the process's key decides.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/utils/value.hpp"
#include "support/collision_timing.hpp"

namespace {

using core::utils::value::Dict;
using core::utils::value::Set;
using core::utils::value::Value;

constexpr std::int64_t kKeys = 16'384;

// Ordinary keys 0, 1, 2, ... against 0, 2**47, 2 * 2**47, ...: the latter
// are still below 2**61, so Python would hash each to itself.
std::vector<Value> keys(bool chosen) {
  std::vector<Value> out;
  for (std::int64_t i = 0; i < kKeys; ++i) out.emplace_back(chosen ? i << 47 : i);
  return out;
}

TEST(ValueIndex, KeysChosenToCollideTakeAsLongAsOrdinaryOnes) {
  struct Case {
    const char* what;
    void (*fill)(const std::vector<Value>&);
  };
  const Case cases[] = {
      {"dict",
       [](const std::vector<Value>& ks) {
         Dict d;
         for (const Value& k : ks) d.set(k, k);
         for (const Value& k : ks) ASSERT_NE(d.find(k), nullptr);
         ASSERT_EQ(d.size(), ks.size());
       }},
      {"set",
       [](const std::vector<Value>& ks) {
         Set s;
         for (const Value& k : ks) s.add(k);
         for (const Value& k : ks) ASSERT_TRUE(s.contains(k));
         ASSERT_EQ(s.size(), ks.size());
       }},
  };
  const std::vector<Value> ordinary = keys(false), chosen = keys(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double plain = test_support::best_seconds(3, [&] { c.fill(ordinary); });
    const double crafted = test_support::best_seconds(3, [&] { c.fill(chosen); });
    EXPECT_LT(crafted, plain * test_support::kCollisionRatio) << crafted << " s against " << plain << " s";
  }
}

// A text key is found by its text whichever way it is asked for.
TEST(ValueIndex, TextKeysAreFoundByValueAndByView) {
  Dict d;
  for (int i = 0; i < 100; ++i) d.set(Value("key " + std::to_string(i)), Value(i));
  for (int i = 0; i < 100; ++i) {
    const std::string k = "key " + std::to_string(i);
    ASSERT_NE(d.find(std::string_view(k)), nullptr) << k;
    EXPECT_EQ(d.find(Value(k)), d.find(std::string_view(k)));
  }
  EXPECT_EQ(d.find(std::string_view("key 100")), nullptr);
}

}  // namespace
