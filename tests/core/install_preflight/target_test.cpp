// The target identity of the shipped histories.

#include <gtest/gtest.h>

#include <string>

#include "core/definitions.hpp"
#include "core/install_preflight/target.hpp"
#include "core/platform/sha256.hpp"
#include "core/utils/json.hpp"

namespace {

using core::install_preflight::policy_fingerprint;
using core::install_preflight::policy_summary;
using core::install_preflight::target_identity;

// The compact summary of the shipped histories, written out by hand: families
// and keys in code-point order, lists ascending.
constexpr const char* kExpectedSummary =
    R"({"ArrowInventory":{"baseline":"d1342f175200","head":"d1342f175200","known_unsupported":)"
    R"(["213873fa20b5","22f7eb3a1384","5a9129ca1c32","89f0a0de9b7d","9c1b2f1a7e9b","9c3a2d1b4e6f",)"
    R"("b7f12a8c91d0","bd0a5999b1b2","eaa182b0364b"],"revisions":["d1342f175200"],)"
    R"("supported_sources":["d1342f175200"]},)"
    R"("ComponentCatalog":{"baseline":"cc19782adf6c","head":"cc19782adf6c","known_unsupported":)"
    R"(["3cb83f7372aa","467ea2b47a01","55b9b4f835c4","70f247637a20","7919d382e3f4","86ea75973647",)"
    R"("89ac3f001157","9f2c7d1b6a11","a7a9cb0518fe","b3aa08eb382a","c170f1751200","c1d2e3f4a5b6",)"
    R"("d4a350f5b0f8","e1f267f7e436","e995d9add982"],"revisions":["cc19782adf6c"],)"
    R"("supported_sources":["cc19782adf6c"]},)"
    R"("ComponentInventory":{"baseline":"d1342f175200","head":"d1342f175200","known_unsupported":)"
    R"(["213873fa20b5","22f7eb3a1384","5a9129ca1c32","89f0a0de9b7d","9c1b2f1a7e9b","9c3a2d1b4e6f",)"
    R"("b7f12a8c91d0","bd0a5999b1b2","eaa182b0364b"],"revisions":["d1342f175200"],)"
    R"("supported_sources":["d1342f175200"]}})";

// SHA-256 of that text, computed outside this program; it changes only when
// a shipped history or a policy changes.
constexpr const char* kExpectedFingerprint =
    "b46537a4e8ac657f7d8e345cc6ef7e1555690ab43e2b056b884dc5deddd03cc2";

// The steps separate the possible causes. The first compares the summary text, the second only
// checks that the two constants above belong together, and the third checks the program's own
// digest. If the second alone fails, the constants are out of step and the program is not at
// fault.
TEST(TargetIdentity, FingerprintIsTheDigestOfTheCompactSummary) {
  EXPECT_EQ(core::utils::json::dump_compact(policy_summary()), kExpectedSummary);
  EXPECT_EQ(core::platform::sha256_hex(kExpectedSummary), kExpectedFingerprint);
  // The function takes the summary value, not its text, so it must serialise it exactly as
  // dump_compact does; one more space or another key order gives a different digest.
  EXPECT_EQ(policy_fingerprint(policy_summary()), kExpectedFingerprint);

  // The identity must carry the same digest as a direct call, next to the program's version.
  const auto identity = target_identity();
  EXPECT_EQ(identity.policy_fingerprint, kExpectedFingerprint);
  EXPECT_EQ(identity.version, core::definitions::get_program_version());
}

// The heads come in a fixed order of their own, with ArrowInventory last, whereas the summary
// sorts its families and puts ArrowInventory first. One order cannot be derived from the other.
TEST(TargetIdentity, ListsTheHeadsInFamilyOrderAndIsStable) {
  const auto first = target_identity();
  // Asserted because the lines below index up to 2.
  ASSERT_EQ(first.heads.size(), 3u);
  EXPECT_EQ(first.heads[0], (std::pair<std::string, std::string>{"ComponentCatalog", "cc19782adf6c"}));
  EXPECT_EQ(first.heads[1], (std::pair<std::string, std::string>{"ComponentInventory", "d1342f175200"}));
  EXPECT_EQ(first.heads[2], (std::pair<std::string, std::string>{"ArrowInventory", "d1342f175200"}));
  // A second call must compare equal in full, so nothing that varies between calls, such as a
  // time, may enter the identity.
  EXPECT_EQ(target_identity(), first);
}

}  // namespace
