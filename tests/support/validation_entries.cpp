/*
 * Checks a ValidationError against the entries of a fixture, field by field. expect_entries()
 * brings both sides to the same Python repr text first: loc_repr() and ctx_repr() rebuild
 * locations and contexts as dynamic values, and normalise_tz() evens out the two spellings of time
 * zones.
 */
#include "support/validation_entries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "support/json_fixture.hpp"

namespace vxl_test {

namespace v = core::utils::validation;
namespace value = core::utils::value;

std::string loc_repr(const v::Loc& loc) {
  std::vector<value::Value> items;
  for (const auto& l : loc) {
    // A location part is either a key or an index. Keeping the index an integer makes it print as
    // 0, not '0'.
    if (const auto* s = std::get_if<std::string>(&l))
      items.emplace_back(*s);
    else
      items.emplace_back(std::get<std::int64_t>(l));
  }
  return value::repr(value::Value::list(std::move(items)));
}

std::string ctx_repr(const v::ErrorContext& ctx) {
  value::Dict d;
  for (const auto& [k, x] : ctx) d.set(value::Value(k), x);
  return value::repr(value::Value::dict(std::move(d)));
}

// The text between the brackets must be UTC or an offset in whole seconds, which std::stol can
// read.
std::string normalise_tz(std::string s) {
  const std::string marker = "TzInfo(";
  for (std::size_t at = s.find(marker); at != std::string::npos; at = s.find(marker, at)) {
    const std::size_t close = s.find(')', at);
    const std::string inner = s.substr(at + marker.size(), close - at - marker.size());
    std::string repl;
    if (inner == "0" || inner == "UTC") {
      repl = "datetime.timezone.utc";
    } else {
      const long off = std::stol(inner);
      // Python prints a negative timedelta as days=-1 plus positive seconds: -18000 gives 86400 -
      // 18000, so seconds=68400.
      if (off < 0)
        repl = "datetime.timezone(datetime.timedelta(days=-1, seconds=" + std::to_string(86400 + off) + "))";
      else
        repl = "datetime.timezone(datetime.timedelta(seconds=" + std::to_string(off) + "))";
    }
    s.replace(at, close + 1 - at, repl);
    at += repl.size();
  }
  return s;
}

void expect_entries(const v::ValidationError& e, const value::Value& want) {
  const auto& entries = want.as_sequence();
  EXPECT_EQ(e.errors().size(), entries.size()) << e.message();
  // A differing count has already been reported without ending the test, so the loop stays within
  // the shorter list.
  for (std::size_t i = 0; i < std::min(entries.size(), e.errors().size()); ++i) {
    const auto& w = entries[i];
    const auto& have = e.errors()[i];
    EXPECT_EQ(have.type, value_at(w, "type").as_text()) << i;
    EXPECT_EQ(loc_repr(have.loc), value::repr(value_at(w, "loc"))) << i;
    EXPECT_EQ(have.msg, value_at(w, "msg").as_text()) << i;
    EXPECT_EQ(normalise_tz(value::repr(have.input)), normalise_tz(value_at(w, "input").as_text())) << i;
    // A null ctx in the fixture demands an empty context, not merely an unchecked one.
    if (value_at(w, "ctx").is_none())
      EXPECT_TRUE(have.ctx.empty()) << i << " " << ctx_repr(have.ctx);
    else
      EXPECT_EQ(ctx_repr(have.ctx), value_at(w, "ctx").as_text()) << i;
  }
}

}  // namespace vxl_test
