// The identity map under stored keys chosen to collide, read from a real
// SQLite file: blob keys of 28 words whose pairs of words are changed so
// that a fixed multiply-and-shift mix of the words ends alike (the top bit
// of one word, the top bit and bit 31 of the next), 2**14 of them, take
// about as long to load as ordinary keys of the same length.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "support/collision_timing.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace core::database::records;
namespace sqlite = core::database::sqlite;

const Mapper& tagged() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "Tagged",
      .table = "tagged",
      .columns = {{.name = "tag", .type = types::blob(), .primary_key = true}, {.name = "note", .type = types::string()}},
  });
  return m;
}

constexpr int kPairs = 14;

// Key `n`: chosen, each set bit of n flips one pair of words; ordinary, the
// same words with n written into the first.
std::string key(std::uint32_t n, bool chosen) {
  std::uint64_t words[2 * kPairs];
  for (int i = 0; i < 2 * kPairs; ++i) words[i] = 0x0101010101010101ULL * static_cast<std::uint64_t>(i + 1);
  if (chosen) {
    for (int p = 0; p < kPairs; ++p) {
      if (!(n >> p & 1)) continue;
      words[2 * p] ^= std::uint64_t{1} << 63;
      words[2 * p + 1] ^= std::uint64_t{1} << 63 | std::uint64_t{1} << 31;
    }
  } else {
    words[0] ^= n;
  }
  std::string out(sizeof words, '\0');
  std::memcpy(out.data(), words, sizeof words);
  return out;
}

TEST(IdentityMapKeys, KeysChosenToCollideLoadAsFastAsOrdinaryOnes) {
  test_support::ScratchDir dir;
  auto load_seconds = [&](bool chosen) {
    const std::string path = dir.path(chosen ? "chosen.db" : "ordinary.db");
    {
      sqlite::Connection c(path, sqlite::OpenMode::read_write_create);
      c.execute(tagged().registry().metadata().create_statements().front());
      c.execute("BEGIN");
      auto insert = c.prepare("INSERT INTO tagged (tag, note) VALUES (?, 'n')");
      for (std::uint32_t n = 0; n < (1u << kPairs); ++n) {
        const std::string k = key(n, chosen);
        insert.bind_blob(1, k);
        insert.step();
        insert.reset();
      }
      c.execute("COMMIT");
    }
    auto connection = std::make_shared<sqlite::Connection>(path, sqlite::OpenMode::read_only);
    return test_support::best_seconds(3, [&] {
      Session s(connection);
      EXPECT_EQ(s.scalars(Select::records(tagged())).size(), 1u << kPairs);
    });
  };
  const double plain = load_seconds(false);
  const double crafted = load_seconds(true);
  EXPECT_LT(crafted, plain * test_support::kCollisionRatio) << crafted << " s against " << plain << " s";
}

}  // namespace
