/*
 * Checks how unique column sets are derived from a mapper, how a where dict is inferred from given
 * values, and which columns a snapshot of a record holds. The mappers come from the shared widget
 * records and no database is opened. The first test fixes the order of the sets, and the inference
 * test relies on that order to decide which key wins.
 */
#include "core/database/data_services/unique_keys.hpp"

#include <gtest/gtest.h>

#include "support/widget_records.hpp"

namespace uk = core::database::data_services::unique_keys;
namespace dx = core::database::data_services::db_exceptions;
namespace rec = core::database::records;
namespace value = core::utils::value;
using widget_test::mapper;

namespace {
using Sets = std::vector<std::vector<std::string>>;
}

TEST(UniqueKeys, SetsInPreferenceOrder) {
  EXPECT_EQ(uk::_unique_sets_for(mapper("Widget")), (Sets{{"id"}, {"code"}, {"owner", "label"}}));
  // The constraint over the key in key order is a repeat; in another order it is not;
  // the unique column's own constraint appears once.
  EXPECT_EQ(uk::_unique_sets_for(mapper("Gizmo")), (Sets{{"a", "b"}, {"tag"}, {"b", "a"}}));
  EXPECT_EQ(uk::column_names(mapper("Gadget")), (std::vector<std::string>{"id", "name", "widget_id"}));
}

TEST(UniqueKeys, InferWhere) {
  const auto& w = mapper("Widget");
  struct Case {
    value::Dict values;
    value::Dict where;
  };
  // In the first case id wins over code because {id} is the earlier set. A null id still counts as
  // present, and the third result follows the key order, owner before label, not the order given.
  const Case cases[] = {
      {{{"code", "c"}, {"id", 1}, {"qty", 2}}, {{"id", 1}}},
      {{{"id", value::Value()}}, {{"id", value::Value()}}},
      {{{"label", "l"}, {"owner", "o"}, {"qty", 2}}, {{"owner", "o"}, {"label", "l"}}},
      {{{"code", "c"}, {"owner", "o"}}, {{"code", "c"}}},
  };
  for (const auto& c : cases) {
    const value::Dict got = uk::infer_unique_where(w, c.values);
    EXPECT_EQ(value::repr(value::Value::dict(got)), value::repr(value::Value::dict(c.where)));
  }
  try {
    // owner alone fills only part of {owner, label}, so no set is complete.
    uk::infer_unique_where(w, {{"owner", "o"}});
    ADD_FAILURE();
  } catch (const dx::ValidationError& e) {
    EXPECT_EQ(e.message(),
              "Cannot infer unique key for Widget; supply 'where' or ensure values include one of: "
              "[['id'], ['code'], ['owner', 'label']]");
  }
}

TEST(UniqueKeys, Snapshots) {
  auto r = rec::Record::make(mapper("Widget"), {{"id", std::int64_t{3}}, {"name", std::string("n")}});
  auto keys = [](const value::Dict& d) {
    std::vector<std::string> out;
    for (const auto& [k, v] : d) out.push_back(k.as_text());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(keys(uk::snapshot_columns(*r)), (Names{"id", "code", "owner", "label", "name", "qty"}));
  // An empty include list acts as if none were given, while a list of unknown names selects
  // nothing.
  EXPECT_EQ(keys(uk::snapshot_columns(*r, {.include = Names{}})).size(), 6u);
  EXPECT_TRUE(uk::snapshot_columns(*r, {.include = Names{"nope"}}).empty());
  // exclude works on what include selected: id and name, less name, leaves id.
  const auto both = uk::snapshot_columns(*r, {.include = Names{"id", "name"}, .exclude = Names{"name", "zz"}});
  EXPECT_EQ(value::repr(value::Value::dict(both)), "{'id': 3}");
}
