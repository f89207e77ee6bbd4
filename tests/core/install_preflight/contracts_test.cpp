/*
 * Fixes the result that other programs read: how findings combine into one status, which exit code
 * follows, and the exact JSON text with its digest. The status comes from the codes alone, the
 * exit code from the status, and the digest from the other members of the document. Expected
 * documents are compared as whole strings, so a change in key order, spacing or null handling
 * fails here.
 */
#include "core/install_preflight/contracts.hpp"

#include <gtest/gtest.h>

#include "core/platform/sha256.hpp"

namespace {

using namespace core::install_preflight::contracts;
namespace json = core::utils::json;

// Fills in only the code and a dummy message. That is enough for the tests of status and null
// output, which need the other members empty.
Finding finding(FindingCode code) { return Finding{code, "m", {}, {}, {}, {}, {}}; }

// The combination rule is a ranking. One ineligible code wins over any unknown ones, one unknown
// code wins over compatible ones, and an empty list counts as UNKNOWN, so a check that reported
// nothing cannot pass as eligible.
TEST(AggregateStatus, FailsClosed) {
  using S = EligibilityStatus;
  using C = FindingCode;
  struct Case {
    std::vector<FindingCode> codes;
    EligibilityStatus expected;
  };
  // In the fourth row DIVERGENT_SCHEMA stands between two other failures and still makes the
  // result INELIGIBLE, so position does not matter. The third row shows that the dormant default
  // advisory leaves a result eligible.
  const Case cases[] = {
      {{}, S::UNKNOWN},
      {{C::PRISTINE, C::CURRENT, C::SUPPORTED_ANCESTOR}, S::ELIGIBLE},
      {{C::CURRENT, C::DORMANT_DEFAULT_NOT_USABLE}, S::ELIGIBLE},
      {{C::SOURCE_CHANGED, C::DIVERGENT_SCHEMA, C::INTERNAL_ERROR}, S::INELIGIBLE},
      {{C::INTERNAL_ERROR}, S::UNKNOWN},
      {{C::EMPTY_DATABASE}, S::UNKNOWN},
      {{C::CURRENT, C::APPLICATION_RUNNING}, S::UNKNOWN},
  };
  for (const auto& c : cases) {
    std::vector<Finding> findings;
    for (auto code : c.codes) findings.push_back(finding(code));
    EXPECT_EQ(aggregate_status(findings), c.expected);
  }
}

TEST(FindingCodes, ValuesAndForcedStatusInDeclarationOrder) {
  const auto& codes = all_finding_codes();
  // The count is pinned so that adding or removing a code forces a look at the totals below.
  ASSERT_EQ(codes.size(), 27u);
  EXPECT_EQ(value_of(codes.front()), "pristine");
  EXPECT_EQ(value_of(codes.back()), "internal_error");
  EXPECT_EQ(value_of(FindingCode::MIGRATION_PATH_UNREPRESENTABLE), "migration_path_unrepresentable");
  int ineligible = 0;
  int none = 0;
  for (auto code : codes) {
    // No value means that the code forces no status by itself. Of the 27 codes, 4 are of that kind
    // and 7 force INELIGIBLE, which leaves 16 with another forced status, EMPTY_DATABASE among
    // them.
    const auto s = status_for(code);
    if (!s) ++none;
    else if (*s == EligibilityStatus::INELIGIBLE) ++ineligible;
  }
  EXPECT_EQ(none, 4);
  EXPECT_EQ(ineligible, 7);
  EXPECT_EQ(status_for(FindingCode::EMPTY_DATABASE), EligibilityStatus::UNKNOWN);
}

TEST(ExitCodes, OnlyTheThreeResultCodes) {
  EXPECT_EQ(ExitCode::for_status(EligibilityStatus::ELIGIBLE), 0);
  EXPECT_EQ(ExitCode::for_status(EligibilityStatus::INELIGIBLE), 10);
  EXPECT_EQ(ExitCode::for_status(EligibilityStatus::UNKNOWN), 20);
  // Built with no findings and then changed by hand: is_eligible() and exit_code() must follow the
  // status member as it stands, not a value worked out at construction.
  EligibilityResult r{EligibilityStatus::ELIGIBLE, "s", "d", {}, {}, {}, "", ""};
  EXPECT_TRUE(r.is_eligible());
  r.status = EligibilityStatus::UNKNOWN;
  EXPECT_FALSE(r.is_eligible());
  EXPECT_EQ(r.exit_code(), 20);
}

TEST(FindingDict, NullsAndBlocks) {
  // Absent members are written as null and not left out, and keys come in alphabetical order.
  // "blocks" is the forced status of the code, null for CURRENT.
  EXPECT_EQ(json::dump_compact(finding(FindingCode::CURRENT).to_dict()),
            "{\"blocks\":null,\"code\":\"current\",\"detail\":null,\"family\":null,"
            "\"location\":null,\"message\":\"m\",\"revisions\":[],\"role\":null}");
  // The revisions are given as b, a on purpose: sorting applies to keys, while a list keeps its
  // order. The single backslash of the path is doubled by JSON escaping.
  const Finding full{FindingCode::DIVERGENT_SCHEMA, "msg", "ArrowInventory",
                     ArtifactRole::RETAINED_WORK, "%USERPROFILE%\\a.db", {"b", "a"}, "d"};
  EXPECT_EQ(json::dump_compact(full.to_dict()),
            "{\"blocks\":\"ineligible\",\"code\":\"divergent_schema\",\"detail\":\"d\","
            "\"family\":\"ArrowInventory\",\"location\":\"%USERPROFILE%\\\\a.db\","
            "\"message\":\"msg\",\"revisions\":[\"b\",\"a\"],\"role\":\"retained_work\"}");
}

TEST(TargetDict, RepeatedFamilyKeepsItsLastHead) {
  // Heads are a list of pairs here but an object in the document, where a key can stand only once.
  // The later pair replaces the earlier one, so "a" is lost and "c" is printed.
  const TargetIdentity t{"2.1.0", "ff", {{"ComponentCatalog", "a"}, {"ArrowInventory", "b"},
                                         {"ComponentCatalog", "c"}}};
  EXPECT_EQ(json::dump_one_line(t.to_dict()),
            "{\"heads\": {\"ArrowInventory\": \"b\", \"ComponentCatalog\": \"c\"}, "
            "\"policy_fingerprint\": \"ff\", \"version\": \"2.1.0\"}");
}

// A result with every part filled in, the base for the digest tests. The destination holds a
// non-ASCII letter as two UTF-8 bytes, and two families share the head "i1", which is allowed
// because heads are keyed by family.
EligibilityResult sample_result() {
  return EligibilityResult{
      EligibilityStatus::INELIGIBLE,
      "session-1",
      "D:\\Program Files\\V\xC3\xA9xlo",
      TargetIdentity{"2.1.0", std::string(64, 'a'),
                     {{"ComponentCatalog", "c1"}, {"ComponentInventory", "i1"}, {"ArrowInventory", "i1"}}},
      UserIdentity{"S-1-5-21-1", "C:\\Users\\bob", true},
      {Finding{FindingCode::CURRENT, "fine", "ComponentCatalog", ArtifactRole::MASTER,
               "%USERPROFILE%\\c.db", {"c1"}, {}},
       Finding{FindingCode::DIVERGENT_SCHEMA, "not fine", "ArrowInventory", ArtifactRole::MASTER,
               {}, {"x", "y"}, "detail"}},
      "2026-12-21T08:00:00+00:00",
      "2026-12-21T08:00:01.000250+00:00"};
}

TEST(ResultDocument, PrintedOrderAndForm) {
  EligibilityResult r{EligibilityStatus::UNKNOWN, "s", "D:\\V", {}, {}, {}, "", ""};
  const std::string text = r.to_json();
  // Taken from a second rendering of the same result, so the comparison also shows that to_json()
  // and to_dict() agree on the digest.
  const std::string digest = r.to_dict().find("binding_digest")->as_string();
  EXPECT_EQ(text,
            "{\n  \"binding_digest\": \"" + digest +
                "\",\n  \"destination\": \"D:\\\\V\",\n  \"exit_code\": 20,\n"
                "  \"findings\": [],\n  \"finished_at\": \"\",\n"
                "  \"format\": \"vxl-install-preflight-result\",\n  \"format_version\": 1,\n"
                "  \"session_id\": \"s\",\n  \"started_at\": \"\",\n  \"status\": \"unknown\",\n"
                "  \"target\": null,\n  \"user\": null\n}");
  // The digest covers the nulls: the compact text of the other members.
  EXPECT_EQ(digest,
            core::platform::sha256_hex(
                "{\"destination\":\"D:\\\\V\",\"exit_code\":20,\"findings\":[],\"finished_at\":\"\","
                "\"format\":\"vxl-install-preflight-result\",\"format_version\":1,"
                "\"session_id\":\"s\",\"started_at\":\"\",\"status\":\"unknown\","
                "\"target\":null,\"user\":null}"));
}

TEST(BindingDigest, VerifiesFromThePrintedDocument) {
  // Plays the part of a reader who has nothing but the printed text: parse it, compute the digest
  // again and compare.
  const std::string text = sample_result().to_json();
  // The letter is printed as an escape. Parsing has to bring back the same character, or the
  // digest computed from the parsed document would differ.
  EXPECT_NE(text.find("V\\u00e9xlo"), std::string::npos);
  json::Value parsed = json::parse(text);
  const std::string printed = parsed.find("binding_digest")->as_string();
  EXPECT_EQ(printed.size(), 64u);
  // The digest cannot cover itself, so binding_digest() must ignore its own member when it is
  // there.
  EXPECT_EQ(binding_digest(parsed), printed);  // with the member present
  parsed.as_object().erase("binding_digest");
  EXPECT_EQ(binding_digest(parsed), printed);  // and without it
}

TEST(BindingDigest, ChangesWithAnyNestedMember) {
  const std::string base = sample_result().to_dict().find("binding_digest")->as_string();
  // Each variant differs from the base in one respect only, here a single letter two levels down,
  // so an equal digest points straight at the part that is not covered.
  auto message = sample_result();
  message.findings[1].message = "not finE";
  auto order = sample_result();
  // The same two findings in another order are a different document, since the list is not sorted
  // before hashing.
  std::swap(order.findings[0], order.findings[1]);
  auto finished = sample_result();
  finished.finished_at = "2026-12-21T08:00:02+00:00";
  auto elevated = sample_result();
  // Goes from true to no value, which the document shows as null. Not knowing whether the user is
  // elevated must not hash like knowing it.
  elevated.user->elevated.reset();
  for (const auto* changed : {&message, &order, &finished, &elevated}) {
    EXPECT_NE(changed->to_dict().find("binding_digest")->as_string(), base);
  }
}

}  // namespace
