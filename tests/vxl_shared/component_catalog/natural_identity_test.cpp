// The natural identity fields: the published table, and its agreement with
// the uniqueness that the spec records declare and that a catalog made by
// the shipped migrations holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/database/records.hpp"
#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"
#include "vxl_shared/component_catalog/natural_identity.hpp"

namespace {

namespace rec = core::database::records;
namespace ni = vxl_shared::component_catalog::natural_identity;
using vxl_shared::core::enums::ComponentType;
using ni::SPEC_NATURAL_IDENTITY_FIELDS;

// Copies the field names into owned strings, so an entry can be compared with a plain vector and
// both sides are printed when they differ.
std::vector<std::string> strings(const ni::FieldNames& names) { return {names.begin(), names.end()}; }

// Nothing changes the table through its view: neither an entry nor a field
// name can be assigned, and the view offers nothing that adds or removes.
template <class V>
concept EntryReadable = requires(V& v) { v[ComponentType::NOCK].size(); v[ComponentType::SHAFT][0].size(); };
// Holds only if the assignment would compile. The expression is checked and never run, and whether
// the view is const comes in through V.
template <class V>
concept EntryAssignable = requires(V& v, const ni::FieldNames& other) { v[ComponentType::NOCK] = other; };
// Uses SHAFT because its entry has a first name to aim at; NOCK's entry is empty.
template <class V>
concept NameAssignable = requires(V& v) { v[ComponentType::SHAFT][0] = std::string_view("x"); };
template <class V>
concept Erasable = requires(V& v) { v.erase(ComponentType::NOCK); };
// The positive control for the negated checks below: if the lookup itself did not compile, they
// would all hold without proving anything.
static_assert(EntryReadable<decltype(SPEC_NATURAL_IDENTITY_FIELDS)>);
static_assert(!EntryAssignable<decltype(SPEC_NATURAL_IDENTITY_FIELDS)>);
// Const is stripped here because a const view would refuse assignment anyway. With it gone, the
// refusal has to come from the types themselves.
static_assert(!EntryAssignable<std::remove_const_t<decltype(SPEC_NATURAL_IDENTITY_FIELDS)>>);
static_assert(!NameAssignable<std::remove_const_t<decltype(SPEC_NATURAL_IDENTITY_FIELDS)>>);
static_assert(!Erasable<std::remove_const_t<decltype(SPEC_NATURAL_IDENTITY_FIELDS)>>);
// Covers the element types directly: even where a caller holds a non-const entry or name list,
// another one cannot be copied over it.
static_assert(!std::is_copy_assignable_v<ni::FieldNames>);
static_assert(!std::is_copy_assignable_v<ni::NaturalIdentityEntry>);
// Complete at compile time.
static_assert(SPEC_NATURAL_IDENTITY_FIELDS.size() == 10);
// A kind without fields still has an entry, and the lookup works in a constant expression.
static_assert(SPEC_NATURAL_IDENTITY_FIELDS[ComponentType::NOCK].empty());

TEST(NaturalIdentityFields, EntriesInTheirOwnOrder) {
  struct Row {
    ComponentType kind;
    std::vector<std::string> fields;
  };
  // The order counts, since the loop below pairs entries with rows by position.
  const std::vector<Row> expected{
      {ComponentType::SHAFT, {"spine"}},
      {ComponentType::FLETCHING, {"weight_gr"}},
      {ComponentType::WEIGHT, {"weight_gr", "fit_size"}},
      {ComponentType::POINT, {"weight_gr", "fit_size"}},
      {ComponentType::NOCK, {}},
      {ComponentType::WRAP, {"width", "length_in"}},
      {ComponentType::POINT_ADAPTER, {"shaft", "weight_gr", "fit_size"}},
      {ComponentType::NOCK_BUSHING, {"shaft", "fit_size"}},
      {ComponentType::FRONT_COLLAR, {"shaft", "fit_size"}},
      {ComponentType::NOCK_COLLAR, {"shaft", "fit_size"}},
  };
  // Has to stop the test on a mismatch, because the loop indexes expected[i] without a bounds
  // check.
  ASSERT_EQ(SPEC_NATURAL_IDENTITY_FIELDS.size(), expected.size());
  std::size_t i = 0;
  std::set<ComponentType> kinds;
  for (const ni::NaturalIdentityEntry& e : SPEC_NATURAL_IDENTITY_FIELDS) {
    SCOPED_TRACE(std::string(vxl_shared::core::enums::value(e.kind)));
    EXPECT_EQ(e.kind, expected[i].kind);
    EXPECT_EQ(strings(e.fields), expected[i].fields);
    // The lookup gives the very sequence the iteration gives.
    EXPECT_EQ(&SPEC_NATURAL_IDENTITY_FIELDS[e.kind], &e.fields);
    kinds.insert(e.kind);
    ++i;
  }
  // Ten entries giving ten distinct kinds means that none is repeated.
  EXPECT_EQ(kinds.size(), 10u);  // every kind, once
  EXPECT_EQ(SPEC_NATURAL_IDENTITY_FIELDS.begin()->kind, ComponentType::SHAFT);
  EXPECT_EQ((SPEC_NATURAL_IDENTITY_FIELDS.end() - 1)->kind, ComponentType::NOCK_COLLAR);
}

TEST(NaturalIdentityFields, KindsOfOneShapeGiveEqualSequences) {
  const auto& f = SPEC_NATURAL_IDENTITY_FIELDS;
  EXPECT_TRUE(f[ComponentType::NOCK].empty());
  // Looping over the empty sequence takes no step, so keyed() below yields mdl_uid alone for NOCK.
  EXPECT_EQ(f[ComponentType::NOCK].begin(), f[ComponentType::NOCK].end());
  // Separate entries compare by content and order, not by where they are stored.
  EXPECT_EQ(f[ComponentType::POINT], f[ComponentType::WEIGHT]);
  EXPECT_EQ(f[ComponentType::NOCK_BUSHING], f[ComponentType::FRONT_COLLAR]);
  EXPECT_EQ(f[ComponentType::FRONT_COLLAR], f[ComponentType::NOCK_COLLAR]);
  EXPECT_FALSE(f[ComponentType::POINT] == f[ComponentType::POINT_ADAPTER]);
  EXPECT_FALSE(f[ComponentType::FLETCHING] == f[ComponentType::WEIGHT]);  // a prefix is not equal
}

// Each kind's record, found by its identity among the spec records.
const rec::Mapper& kind_mapper(ComponentType kind) {
  // The lookup goes through the common parent's mapper, by the string value of the kind, and gives
  // a null pointer when no record carries that identity.
  const rec::Mapper* m = vxl_shared::component_catalog::models::SpecBase::class_mapper().mapper_for_identity(
      vxl_shared::core::enums::value(kind));
  // Throwing makes the calling test fail with a message, where returning *m would dereference
  // null.
  if (m == nullptr) throw std::runtime_error("no record of the kind");
  return *m;
}

// Constraints and indexes refer to columns by position in the table. The names come out in the
// constraint's own order, so the comparisons with keyed() check the order too.
std::vector<std::string> column_names(const rec::Table& t, const std::vector<std::size_t>& columns) {
  std::vector<std::string> out;
  for (std::size_t c : columns) out.push_back(t.column(c).name);
  return out;
}

// Decides whether a kind must also have the partial unique index.
bool has_fit_size(const ni::FieldNames& fields) {
  return std::find(fields.begin(), fields.end(), std::string_view("fit_size")) != fields.end();
}

// mdl_uid and the fields, without fit_size when `without_fit_size`.
std::vector<std::string> keyed(const ni::FieldNames& fields, bool without_fit_size) {
  // For POINT this gives mdl_uid, weight_gr, fit_size, and without the fit size mdl_uid,
  // weight_gr. For NOCK both forms are just mdl_uid.
  std::vector<std::string> out{"mdl_uid"};
  for (std::string_view f : fields)
    if (!without_fit_size || f != "fit_size") out.emplace_back(f);
  return out;
}

TEST(NaturalIdentityFields, AgreeWithTheDeclaredUniqueness) {
  for (const ni::NaturalIdentityEntry& e : SPEC_NATURAL_IDENTITY_FIELDS) {
    SCOPED_TRACE(std::string(vxl_shared::core::enums::value(e.kind)));
    const rec::Mapper& m = kind_mapper(e.kind);
    const rec::Table& t = m.local_table();
    // The kind table's one unique constraint of the model reference.
    std::vector<std::vector<std::string>> by_model;
    // Constraints that begin with another column are passed over; they do not concern the natural
    // identity.
    for (const auto& u : t.unique_constraints()) {
      auto cols = column_names(t, u.columns);
      if (cols.front() == "mdl_uid") by_model.push_back(cols);
    }
    // Stops here unless there is exactly one, as front() on an empty vector is undefined.
    ASSERT_EQ(by_model.size(), 1u);
    EXPECT_EQ(by_model.front(), keyed(e.fields, false));
    // The mapper's introspection gives the same.
    EXPECT_NE(std::find(m.unique_constraints().begin(), m.unique_constraints().end(), keyed(e.fields, false)),
              m.unique_constraints().end());
    // Kinds with a fit size: one partial unique index among the rows without one.
    std::vector<std::vector<std::string>> partial;
    // Plain indexes are skipped, but each unique one must carry the fit_size condition. An
    // unconditional unique index would fail the test, even on a kind with a fit size.
    for (const auto& ix : t.indexes()) {
      if (!ix.unique) continue;
      ASSERT_TRUE(ix.where.has_value()) << ix.name;
      EXPECT_EQ(*ix.where, "fit_size IS NULL") << ix.name;
      partial.push_back(column_names(t, ix.columns));
    }
    // SQL treats nulls in a unique constraint as distinct, so two POINT rows with the same model
    // and weight and no fit_size would both pass it. The partial index over the remaining columns
    // is what refuses the second.
    if (has_fit_size(e.fields)) {
      ASSERT_EQ(partial.size(), 1u);
      EXPECT_EQ(partial.front(), keyed(e.fields, true));
    } else {
      EXPECT_TRUE(partial.empty());
    }
  }
}

// The same on a catalog file made by the shipped migrations.
class NaturalIdentityOnFile : public catalog_test::CatalogFile {};

TEST_F(NaturalIdentityOnFile, TheDatabaseHoldsTheSameUniqueness) {
  for (const ni::NaturalIdentityEntry& e : SPEC_NATURAL_IDENTITY_FIELDS) {
    const std::string table = kind_mapper(e.kind).local_table().name();
    SCOPED_TRACE(table);
    // "partial:column,column" for each unique index that starts at mdl_uid.
    const auto rows = column(
        "SELECT il.partial || ':' || (SELECT group_concat(name, ',') FROM "
        "(SELECT name FROM pragma_index_info(il.name) ORDER BY seqno)) FROM pragma_index_list('" +
        table + "') AS il WHERE il.\"unique\" = 1 ORDER BY il.name");
    // A set, because the order of the index names says nothing about the uniqueness they hold.
    std::set<std::string> got;
    // The partial flag is one digit, so finding ":mdl_uid" at position 1 means that mdl_uid is the
    // first column. In "0:spine,mdl_uid" it is not found at all. A row may be null, since
    // concatenating a null in SQL gives null.
    for (const auto& r : rows)
      if (r && r->find(":mdl_uid") != std::string::npos && r->find(":mdl_uid") == 1) got.insert(*r);
    // Puts a comma before each name but the first, the same form group_concat gives in the query.
    auto joined = [](const std::vector<std::string>& cols) {
      std::string s;
      for (const auto& c : cols) s += (s.empty() ? "" : ",") + c;
      return s;
    };
    // SQLite reports 0 for a full index and 1 for a partial one. SHAFT expects only
    // "0:mdl_uid,spine"; POINT expects "0:mdl_uid,weight_gr,fit_size" and "1:mdl_uid,weight_gr".
    std::set<std::string> expected{"0:" + joined(keyed(e.fields, false))};
    if (has_fit_size(e.fields)) expected.insert("1:" + joined(keyed(e.fields, true)));
    EXPECT_EQ(got, expected);
    if (has_fit_size(e.fields)) {
      const auto where = column("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + table +
                                "' AND sql LIKE '%WHERE%'");
      ASSERT_EQ(where.size(), 1u);
      EXPECT_NE(where.front()->find("fit_size IS NULL"), std::string::npos) << *where.front();
    }
  }
}

}  // namespace
