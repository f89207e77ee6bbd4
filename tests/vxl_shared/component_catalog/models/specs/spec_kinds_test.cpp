// The nine further spec kinds on SQLite files made by the shipped baseline,
// foreign keys on: every constraint of every kind broken once with SQLite's
// text and nothing stored after the rollback, the rounding edges and record
// defaults that are accepted, the identity rules with and without a fit
// size, loading all ten kinds in one statement, what a change, a soft
// delete and a delete write, and select_contrib of every kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "support/catalog_spec_kinds.hpp"

namespace {

namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
namespace models = vxl_shared::component_catalog::models;
using catalog_test::ComponentType;
using catalog_test::hex;
using catalog_test::kind_row;
using catalog_test::kinds;
using catalog_test::make_spec;
using catalog_test::World;
using models::catalog_base::Keywords;

using ct = ComponentType;

// The fixture gives each test a catalog file that holds one stored variant of every kind, with its
// uid in `spec_uids_` and its model's uid in `model_uids_`. The tests write through a session and
// then judge the result by other means: `kind_row_text`, `column` and `counts` show what is
// stored, and `log_` shows which statements ran. Those that count statements clear `log_` right
// before the step they measure.
class SpecKinds : public catalog_test::SpecKindsFile {};

// A table of cases is built first, partly by hand and partly by loops over the kinds, and then one
// loop runs them all. Each case gets its own session, queues one bad change, expects `flush` to
// throw SQLite's exact text, rolls back and compares the stored rows with a baseline taken before
// the first case.
TEST_F(SpecKinds, EveryRefusalReachesTheCallerAndNothingIsStored) {
  struct Case {
    ct kind;
    const char* what;
    // Only queues work on the session or on records of the `World` loaded in it; the flush belongs
    // to the loop below, which expects the error to come from there.
    std::function<void(rec::Session&, World&)> work;
    // Compared whole with `what()`, so for a UNIQUE rule the order of the columns matters as well
    // as their names.
    std::string message;
  };
  // Adds a new variant of `kind` under the fixture's model of `under`.
  const auto add = [](ct kind, Keywords kw, ct under) {
    // The captures are copies because the returned function runs long after this call's arguments
    // are gone. `under` equals `kind` except in the foreign key cases, where the model belongs to
    // another kind.
    return [kind, kw, under](rec::Session& s, World& w) { s.add(make_spec(kind, kw, w.models.at(under))); };
  };
  const auto add2 = [](ct kind, Keywords a, Keywords b) {
    // Both variants wait in the same flush, so the clash is between two new rows and not with the
    // fixture's. For the wrap, 4.0 and 4.00004 in become 40000 and 40000.4, which rounds to 40000,
    // and the second row is refused.
    return [kind, a, b](rec::Session& s, World& w) {
      s.add(make_spec(kind, a, w.models.at(kind)));
      s.add(make_spec(kind, b, w.models.at(kind)));
    };
  };
  const auto change = [](ct kind, const char* key, rec::Datum v) {
    // Sets a value on the fixture's stored record, so the flush updates a row instead of inserting
    // one. That matters for none: at insert the shaft's gpi falls back to 0.0 and breaks the
    // CHECK, while on update no default steps in and NOT NULL refuses it.
    return [kind, key, v](rec::Session&, World& w) { w.specs.at(kind)->set(key, v); };
  };
  const rec::Datum none;
  const std::string s350("350");
  // The negative edges sit where rounding first gives a nonzero integer. Lengths are scaled by
  // 10000 and weights by 100, and halves round away from zero: -0.00005 in is -0.5 and is stored
  // as -1, and so is -0.005 gr. Both fail their CHECK, whereas gpi 0.004 is 0.4, becomes 0 and
  // fails the rule that it be greater than zero. The list is not const because the loops below
  // append to it.
  std::vector<Case> cases = {
      // Shaft: spine, gpi and its record default, diameters, spine identity.
      {ct::SHAFT, "no spine", add(ct::SHAFT, {{"gpi", 8.5}}, ct::SHAFT),
       "NOT NULL constraint failed: shaft_spec.spine"},
      {ct::SHAFT, "no gpi: the default 0.0", add(ct::SHAFT, {{"spine", std::int64_t{500}}}, ct::SHAFT),
       "CHECK constraint failed: ck_shaft_spec_gpi_greater_than_zero"},
      {ct::SHAFT, "gpi none at insert: the default",
       add(ct::SHAFT, {{"spine", std::int64_t{500}}, {"gpi", none}}, ct::SHAFT),
       "CHECK constraint failed: ck_shaft_spec_gpi_greater_than_zero"},
      {ct::SHAFT, "gpi 0.004, stored 0", add(ct::SHAFT, {{"spine", std::int64_t{500}}, {"gpi", 0.004}}, ct::SHAFT),
       "CHECK constraint failed: ck_shaft_spec_gpi_greater_than_zero"},
      {ct::SHAFT, "gpi none on update", change(ct::SHAFT, "gpi", none), "NOT NULL constraint failed: shaft_spec.gpi"},
      {ct::SHAFT, "inner diameter -0.00005",
       add(ct::SHAFT, {{"spine", std::int64_t{500}}, {"gpi", 8.0}, {"inner_diameter", -0.00005}}, ct::SHAFT),
       "CHECK constraint failed: ck_shaft_spec_inner_diameter_non_negative"},
      {ct::SHAFT, "outer diameter -0.00005",
       add(ct::SHAFT, {{"spine", std::int64_t{500}}, {"gpi", 8.0}, {"outer_diameter", -0.00005}}, ct::SHAFT),
       "CHECK constraint failed: ck_shaft_spec_outer_diameter_non_negative"},
      {ct::SHAFT, "a stored spine again", add(ct::SHAFT, {{"spine", std::int64_t{400}}, {"gpi", 9.0}}, ct::SHAFT),
       "UNIQUE constraint failed: shaft_spec.mdl_uid, shaft_spec.spine"},
      // Nock: one per model.
      {ct::NOCK, "a second nock of the model", add(ct::NOCK, {{"weight_gr", 9.0}}, ct::NOCK),
       "UNIQUE constraint failed: nock_spec.mdl_uid"},
      {ct::NOCK, "no weight", change(ct::NOCK, "weight_gr", none), "NOT NULL constraint failed: nock_spec.weight_gr"},
      {ct::NOCK, "external length -0.00005", change(ct::NOCK, "external_length_in", -0.00005),
       "CHECK constraint failed: ck_nock_spec_external_length_non_negative"},
      {ct::NOCK, "weight -0.005", change(ct::NOCK, "weight_gr", -0.005),
       "CHECK constraint failed: ck_nock_spec_weight_non_negative"},
      // Wrap: defaults, width as stored, length identity.
      {ct::WRAP, "no weight", add(ct::WRAP, {{"length_in", 1.0}}, ct::WRAP),
       "NOT NULL constraint failed: wrap_spec.weight_gr"},
      {ct::WRAP, "length none on update", change(ct::WRAP, "length_in", none),
       "NOT NULL constraint failed: wrap_spec.length_in"},
      {ct::WRAP, "width none on update", change(ct::WRAP, "width", none),
       "NOT NULL constraint failed: wrap_spec.width"},
      {ct::WRAP, "length -0.00005", add(ct::WRAP, {{"length_in", -0.00005}, {"weight_gr", 1.0}}, ct::WRAP),
       "CHECK constraint failed: ck_wrap_spec_length_non_negative"},
      {ct::WRAP, "weight -0.005", add(ct::WRAP, {{"weight_gr", -0.005}}, ct::WRAP),
       "CHECK constraint failed: ck_wrap_spec_weight_non_negative"},
      {ct::WRAP, "a stored width and length",
       add(ct::WRAP, {{"length_in", 4.5}, {"weight_gr", 1.0}, {"width", std::string("standard")}}, ct::WRAP),
       "UNIQUE constraint failed: wrap_spec.mdl_uid, wrap_spec.width, wrap_spec.length_in"},
      {ct::WRAP, "4.0 and 4.00004 in, both stored 40000",
       add2(ct::WRAP, {{"length_in", 4.0}, {"weight_gr", 1.0}}, {{"length_in", 4.00004}, {"weight_gr", 2.0}}),
       "UNIQUE constraint failed: wrap_spec.mdl_uid, wrap_spec.width, wrap_spec.length_in"},
      {ct::WRAP, "two with the defaults", add2(ct::WRAP, {{"weight_gr", 1.0}}, {{"weight_gr", 2.0}, {"width", none}}),
       "UNIQUE constraint failed: wrap_spec.mdl_uid, wrap_spec.width, wrap_spec.length_in"},
      // Point: weight and fit size.
      {ct::POINT, "no weight", add(ct::POINT, {{"fit_size", std::string("8-32")}}, ct::POINT),
       "NOT NULL constraint failed: point_spec.weight_gr"},
      {ct::POINT, "external length -0.00005",
       add(ct::POINT, {{"weight_gr", 1.0}, {"external_length_in", -0.00005}}, ct::POINT),
       "CHECK constraint failed: ck_point_spec_external_length_non_negative"},
      {ct::POINT, "weight -0.005", add(ct::POINT, {{"weight_gr", -0.005}}, ct::POINT),
       "CHECK constraint failed: ck_point_spec_weight_non_negative"},
      {ct::POINT, "a stored weight without a fit size", add(ct::POINT, {{"weight_gr", 100.0}}, ct::POINT),
       "UNIQUE constraint failed: point_spec.mdl_uid, point_spec.weight_gr"},
      {ct::POINT, "125.004 and 125.0 gr with one fit size",
       add2(ct::POINT, {{"weight_gr", 125.0}, {"fit_size", std::string("8-32")}},
            {{"weight_gr", 125.004}, {"fit_size", std::string(" 8-32")}}),
       "UNIQUE constraint failed: point_spec.mdl_uid, point_spec.weight_gr, point_spec.fit_size"},
      // Weight.
      {ct::WEIGHT, "no weight", add(ct::WEIGHT, {{"length_in", 1.0}}, ct::WEIGHT),
       "NOT NULL constraint failed: weight_spec.weight_gr"},
      {ct::WEIGHT, "length -0.00005", add(ct::WEIGHT, {{"weight_gr", 1.0}, {"length_in", -0.00005}}, ct::WEIGHT),
       "CHECK constraint failed: ck_weight_spec_length_non_negative"},
      {ct::WEIGHT, "weight -0.005", add(ct::WEIGHT, {{"weight_gr", -0.005}}, ct::WEIGHT),
       "CHECK constraint failed: ck_weight_spec_weight_non_negative"},
      {ct::WEIGHT, "125.004 gr, stored 12500 beside 125.0",
       add(ct::WEIGHT, {{"weight_gr", 125.004}, {"fit_size", std::string("8-32")}}, ct::WEIGHT),
       "UNIQUE constraint failed: weight_spec.mdl_uid, weight_spec.weight_gr, weight_spec.fit_size"},
      {ct::WEIGHT, "50 gr twice without a fit size, other lengths",
       add2(ct::WEIGHT, {{"weight_gr", 50.0}, {"length_in", 1.0}}, {{"weight_gr", 50.0}, {"length_in", 2.0}}),
       "UNIQUE constraint failed: weight_spec.mdl_uid, weight_spec.weight_gr"},
      // Point adapter: shaft, weight and fit size.
      {ct::POINT_ADAPTER, "no weight", add(ct::POINT_ADAPTER, {{"shaft", s350}}, ct::POINT_ADAPTER),
       "NOT NULL constraint failed: point_adapter_spec.weight_gr"},
      {ct::POINT_ADAPTER, "no shaft", add(ct::POINT_ADAPTER, {{"weight_gr", 1.0}}, ct::POINT_ADAPTER),
       "NOT NULL constraint failed: point_adapter_spec.shaft"},
      {ct::POINT_ADAPTER, "external length -0.00005",
       add(ct::POINT_ADAPTER, {{"shaft", s350}, {"weight_gr", 1.0}, {"external_length_in", -0.00005}},
           ct::POINT_ADAPTER),
       "CHECK constraint failed: ck_point_adapter_spec_external_length_non_negative"},
      {ct::POINT_ADAPTER, "weight -1",
       add(ct::POINT_ADAPTER, {{"shaft", s350}, {"weight_gr", -1.0}}, ct::POINT_ADAPTER),
       "CHECK constraint failed: ck_point_adapter_spec_weight_non_negative"},
      {ct::POINT_ADAPTER, "9.995 gr, stored 1000 beside 10.0",
       add(ct::POINT_ADAPTER, {{"shaft", std::string("350 ")}, {"weight_gr", 9.995}, {"fit_size", std::string("8-32")}},
           ct::POINT_ADAPTER),
       "UNIQUE constraint failed: point_adapter_spec.mdl_uid, point_adapter_spec.shaft, point_adapter_spec.weight_gr, "
       "point_adapter_spec.fit_size"},
      {ct::POINT_ADAPTER, "100 gr twice without a fit size",
       add2(ct::POINT_ADAPTER, {{"shaft", s350}, {"weight_gr", 100.0}}, {{"shaft", s350}, {"weight_gr", 100.0}}),
       "UNIQUE constraint failed: point_adapter_spec.mdl_uid, point_adapter_spec.shaft, point_adapter_spec.weight_gr"},
      // Nock collar: the fixture's variant has shaft 350 and no fit size.
      {ct::NOCK_COLLAR, "\" 350 \" without a fit size beside 350",
       add(ct::NOCK_COLLAR, {{"shaft", std::string(" 350 ")}, {"weight_gr", 1.0}}, ct::NOCK_COLLAR),
       "UNIQUE constraint failed: nock_collar_spec.mdl_uid, nock_collar_spec.shaft"},
      {ct::NOCK_COLLAR, "one shaft and fit size, other weights",
       add2(ct::NOCK_COLLAR, {{"shaft", s350}, {"weight_gr", 1.0}, {"fit_size", std::string("Large")}},
            {{"shaft", s350}, {"weight_gr", 2.0}, {"fit_size", std::string("large")}}),
       "UNIQUE constraint failed: nock_collar_spec.mdl_uid, nock_collar_spec.shaft, nock_collar_spec.fit_size"},
  };
  // What the three shaft kinds without other departures share, and the
  // weight and length checks of the nock bushing.
  for (const ct kind : {ct::FRONT_COLLAR, ct::NOCK_BUSHING, ct::NOCK_COLLAR}) {
    const std::string t = kind_row(kind).table;
    // The nock bushing's constraint carries the column's full name with `_in`; the other two kinds
    // leave the unit out. The message is matched exactly, so the difference has to be kept here.
    const std::string length_check =
        kind == ct::NOCK_BUSHING ? "external_length_in_non_negative" : "external_length_non_negative";
    // The shaft is given so that the weight is the one required column left empty; with both
    // missing, the message would depend on which column SQLite checks first.
    cases.push_back(
        {kind, "no weight", add(kind, {{"shaft", s350}}, kind), "NOT NULL constraint failed: " + t + ".weight_gr"});
    cases.push_back({kind, "shaft never assigned", add(kind, {{"weight_gr", 1.0}}, kind),
                     "NOT NULL constraint failed: " + t + ".shaft"});
    cases.push_back({kind, "external length -0.00005",
                     add(kind, {{"shaft", s350}, {"weight_gr", 1.0}, {"external_length_in", -0.00005}}, kind),
                     "CHECK constraint failed: ck_" + t + "_" + length_check});
    cases.push_back({kind, "weight -0.005", add(kind, {{"shaft", s350}, {"weight_gr", -0.005}}, kind),
                     "CHECK constraint failed: ck_" + t + "_weight_non_negative"});
    // "x" and " X" are both stored as 'x', and the differing weights show that weight is no part
    // of this identity. The message names just two columns because rows without a fit size need a
    // rule of their own: SQLite treats NULLs as distinct in a unique index, so one that included
    // `fit_size` would let both rows in.
    cases.push_back({kind, "one shaft twice without a fit size",
                     add2(kind, {{"shaft", std::string("x")}, {"weight_gr", 1.0}},
                          {{"shaft", std::string(" X")}, {"weight_gr", 2.0}}),
                     "UNIQUE constraint failed: " + t + ".mdl_uid, " + t + ".shaft"});
    // With a fit size the three-column rule applies. "M" and " m" both become 'm', so the two rows
    // agree on model, shaft and fit size.
    cases.push_back({kind, "one shaft and fit size twice",
                     add2(kind, {{"shaft", std::string("x")}, {"weight_gr", 1.0}, {"fit_size", std::string("M")}},
                          {{"shaft", std::string("x")}, {"weight_gr", 1.0}, {"fit_size", std::string(" m")}}),
                     "UNIQUE constraint failed: " + t + ".mdl_uid, " + t + ".shaft, " + t + ".fit_size"});
  }
  // Every kind: under a model of another kind, and without a model.
  for (const auto& k : kinds()) {
    // Wrap serves as the foreign model for every kind but itself, and the wrap takes the shaft's,
    // so the two kinds always differ.
    const ct other = k.kind == ct::WRAP ? ct::SHAFT : ct::WRAP;
    // The model does exist, so a key on its uid alone would accept the row; the refusal shows that
    // the kind is checked too. SQLite names no table or column in this message.
    cases.push_back(
        {k.kind, "under a model of another kind", add(k.kind, k.variant(7), other), "FOREIGN KEY constraint failed"});
    // `k` is captured by reference and used after this loop has ended, so `kinds()` has to return
    // storage that outlives it. The message names `spec_base`, because the model's uid is required
    // there as well as in the kind table.
    cases.push_back({k.kind, "without a model",
                     [&k](rec::Session& s, World&) { s.add(make_spec(k.kind, k.variant(8))); },
                     "NOT NULL constraint failed: spec_base.mdl_uid"});
  }

  // One baseline serves all cases, since each must leave the file as it found it. The counts
  // reveal rows added or lost; the row texts below reveal a changed value, which leaves the counts
  // alone.
  const auto before = counts();
  std::vector<std::string> stored_before;
  for (const auto& k : kinds()) stored_before.push_back(kind_row_text(k.kind, spec_uids_.at(k.kind)));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_row(c.kind).table) + ": " + c.what);
    // A new session for each case keeps records left over from a failed flush out of the next one.
    // `w` holds records of this session, so it is loaded again each time.
    auto s = session();
    World w = load(*s);
    s->add(models::Manufacturer::create({{"name", std::string("Witness")}}));  // undone with the rest
    // Stands outside the `try`, so an error thrown while the work is being queued fails the test
    // instead of passing for the refusal expected from `flush`.
    c.work(*s, w);
    try {
      s->flush();
      // Without this line, a case whose bad row was accepted would pass unnoticed, because the
      // checks on the error live in the handler.
      ADD_FAILURE() << "flushed";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    s->rollback();
    EXPECT_EQ(counts(), before);
    std::vector<std::string> stored;
    // Must go through `kinds()` in the same order as the baseline, as the two lists are compared
    // position by position.
    for (const auto& k : kinds()) stored.push_back(kind_row_text(k.kind, spec_uids_.at(k.kind)));
    EXPECT_EQ(stored, stored_before);
  }
}

// The counterpart of the refusals: values just inside each bound. Each case is written and
// committed in one session, compared as raw stored text and then read through a second session,
// which shows both the scaled integer and the value a caller gets back.
TEST_F(SpecKinds, AcceptedEdgesAreStoredAndReadBackFromAFreshSession) {
  struct Case {
    ct kind;
    Keywords keywords;
    // The columns are joined by "|", with text in quotes and a missing value as NULL. A nock of
    // 0.25 in and 7.5 gr without a centre of gravity is "2500|750|NULL".
    std::string stored;  // the kind columns as SQLite quotes them
    // Just the keys listed are read back; with an empty list, the stored text and the class are
    // the whole check.
    std::vector<std::pair<std::string, rec::Datum>> read_back;
  };
  const rec::Datum none;
  // The CHECKs see the rounded integer, not the value assigned. A gpi of 0.005 is 0.5, is stored
  // as 1, passes and reads back as 0.01; a weight of -0.004 gr is -0.4 and is stored as 0. Lengths
  // follow the same rule: 4.00005 in is 40000.5, stored as 40001 and read as 4.0001. The wrap
  // keeps its width with spaces and capitals, while shafts and fit sizes are trimmed and
  // lower-cased. The largest 64-bit spine would not survive a trip through a double.
  const std::vector<Case> cases = {
      {ct::SHAFT,
       {{"spine", std::int64_t{0}}, {"gpi", 0.005}},
       "0|1|NULL|NULL",
       {{"gpi", 0.01}, {"spine", std::int64_t{0}}}},
      {ct::SHAFT,
       {{"spine", std::int64_t{-5}}, {"gpi", 8.5}, {"inner_diameter", 0.3125}, {"outer_diameter", 0.25}},
       "-5|850|3125|2500",
       {{"inner_diameter", 0.3125}}},
      {ct::SHAFT,
       {{"spine", std::numeric_limits<std::int64_t>::max()}, {"gpi", 1.0}, {"inner_diameter", 0.0}},
       "9223372036854775807|100|0|NULL",
       {{"spine", std::numeric_limits<std::int64_t>::max()}}},
      {ct::NOCK,
       {{"external_length_in", 0.25}, {"weight_gr", 7.5}},
       "2500|750|NULL",
       {{"external_length_in", 0.25}, {"weight_gr", 7.5}, {"center_of_gravity_in", none}}},
      {ct::NOCK,
       {{"external_length_in", -0.00004}, {"weight_gr", -0.004}, {"center_of_gravity_in", -0.5}},
       "0|0|-5000",
       {{"external_length_in", 0.0}, {"center_of_gravity_in", -0.5}}},
      {ct::WRAP, {{"weight_gr", 7.25}}, "0|725|'unknown'", {{"length_in", 0.0}, {"width", std::string("unknown")}}},
      {ct::WRAP, {{"weight_gr", 1.0}, {"length_in", none}, {"width", none}}, "0|100|'unknown'", {}},
      {ct::WRAP,
       {{"length_in", 4.00005}, {"weight_gr", -0.004}, {"width", std::string(" Extra Wide ")}},
       "40001|0|' Extra Wide '",
       {{"length_in", 4.0001}, {"width", std::string(" Extra Wide ")}}},
      {ct::POINT,
       {{"weight_gr", 100.005}, {"weight_loc_in", -0.12345}, {"center_of_gravity_in", -1.5}},
       "-1235|NULL|10001|-15000|NULL",
       {{"weight_gr", 100.01}, {"weight_loc_in", -0.1235}, {"fit_size", none}}},
      {ct::POINT,
       {{"weight_gr", 1.0}, {"external_length_in", -0.00004}, {"fit_size", std::string(" 8-32 ")}},
       "NULL|0|100|NULL|'8-32'",
       {{"fit_size", std::string("8-32")}}},
      {ct::POINT_ADAPTER,
       {{"shaft", std::string(" 350 ")}, {"weight_gr", 1.0}, {"weight_loc_in", 5.0}, {"external_length_in", -0.00004}},
       "50000|0|100|NULL|'350'|NULL",
       {{"weight_loc_in", 5.0}, {"shaft", std::string("350")}}},
      {ct::POINT_ADAPTER,
       {{"shaft", std::string("x")}, {"weight_gr", 1.0}, {"weight_loc_in", -2.5}, {"center_of_gravity_in", -1.0}},
       "-25000|NULL|100|-10000|'x'|NULL",
       {{"weight_loc_in", -2.5}}},
      {ct::WEIGHT,
       {{"weight_gr", -0.004}, {"length_in", 1.75}, {"center_of_gravity_in", -1.5}},
       "17500|0|-15000|NULL",
       {{"length_in", 1.75}, {"weight_gr", 0.0}}},
      {ct::NOCK_BUSHING,
       {{"shaft", std::string("350")},
        {"external_length_in", 0.12345},
        {"weight_gr", 12.345},
        {"center_of_gravity_in", -0.12345},
        {"fit_size", std::string(" Large ")}},
       "1235|1235|-1235|'350'|'large'",
       {{"external_length_in", 0.1235}, {"weight_gr", 12.35}}},
      {ct::NOCK_BUSHING,
       {{"shaft", std::string("350")}, {"external_length_in", -0.00004}, {"weight_gr", -0.004}},
       "0|0|NULL|'350'|NULL",
       {}},
      {ct::NOCK_COLLAR,
       {{"shaft", std::string("350")},
        {"external_length_in", -0.00004},
        {"weight_gr", -0.004},
        {"center_of_gravity_in", -1.0}},
       "0|0|-10000|'350'|NULL",
       {{"center_of_gravity_in", -1.0}}},
      {ct::FRONT_COLLAR,
       {{"shaft", std::string(" X10 ")},
        {"fit_size", std::string(" 11/32 ")},
        {"weight_gr", 0.0},
        {"external_length_in", -0.00004}},
       "0|0|NULL|'x10'|'11/32'",
       {{"shaft", std::string("x10")}, {"fit_size", std::string("11/32")}}},
  };
  int line = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kind_row(c.kind).table) + " " + c.stored);
    // Declared outside the block so that the uid outlives the writing session; the fresh session
    // below needs it to find the record.
    core::utils::uuid::Uuid uid;
    {
      auto s = session();
      World w = load(*s);
      // Each case gets a model of its own, because variants under one model can clash. The two
      // nock cases could not share one, as a model takes a single nock.
      auto m = models::Model::create({{"model", "Edge " + std::to_string(++line)},
                                      {"component_type", std::string(vxl_shared::core::enums::value(c.kind))}});
      m->set_manufacturer(w.mfr);
      auto spec = make_spec(c.kind, c.keywords, m);
      // Adding the model is enough: `make_spec` tied the variant to it, and the variant is stored
      // along with it.
      s->add(m);
      s->commit();
      // Read after the commit, since a variant has no uid until it is written.
      uid = *spec->uid();
    }
    EXPECT_EQ(kind_row_text(c.kind, uid), c.stored);
    auto fresh = session();
    // Asked for through the base mapper, the record must still come back as its own kind's class,
    // which the next check compares by name.
    auto spec = fresh->get(models::SpecBase::class_mapper(), uid);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->class_name(), kind_row(c.kind).class_name);
    for (const auto& [key, expected] : c.read_back) {
      SCOPED_TRACE(key);
      // Compares with the stored precision, not with the input: a point of 100.005 gr is stored as
      // 10001 and must read back as 100.01.
      EXPECT_TRUE(rec::datum_equal(spec->get(key), expected)) << rec::datum_repr(spec->get(key));
    }
  }
}

// Shows that the unique rules are no wider than they should be: variants that differ in one part
// of their identity live side by side under one model, and equal variants live under different
// models.
TEST_F(SpecKinds, IdentitiesThatDifferAreAccepted) {
  struct Case {
    ct kind;
    const char* what;
    std::vector<Keywords> variants;  // under one new model
  };
  const std::string s350("350");
  // The near misses differ after scaling: 5.004 and 5.005 gr become 500 and 501, and the point
  // adapter's 10.0 and 10.01 gr become 1000 and 1001. The three wrap widths differ just in a
  // capital or a trailing space, which counts because widths are stored as given.
  const std::vector<Case> cases = {
      {ct::WRAP,
       "widths as stored: Standard, standard, \"standard \"",
       {{{"weight_gr", 1.0}, {"length_in", 4.0}, {"width", std::string("Standard")}},
        {{"weight_gr", 1.0}, {"length_in", 4.0}, {"width", std::string("standard")}},
        {{"weight_gr", 1.0}, {"length_in", 4.0}, {"width", std::string("standard ")}}}},
      {ct::WRAP,
       "4.0 and 4.00005 in",
       {{{"weight_gr", 1.0}, {"length_in", 4.0}}, {{"weight_gr", 1.0}, {"length_in", 4.00005}}}},
      {ct::SHAFT,
       "two spines",
       {{{"spine", std::int64_t{400}}, {"gpi", 8.0}}, {{"spine", std::int64_t{401}}, {"gpi", 8.0}}}},
      {ct::POINT,
       "one weight, with and without a fit size",
       {{{"weight_gr", 100.0}}, {{"weight_gr", 100.0}, {"fit_size", std::string("8-32")}}}},
      {ct::POINT, "5.004 and 5.005 gr: 500 and 501", {{{"weight_gr", 5.004}}, {{"weight_gr", 5.005}}}},
      {ct::WEIGHT,
       "one weight, with and without a fit size",
       {{{"weight_gr", 50.0}, {"length_in", 1.0}},
        {{"weight_gr", 50.0}, {"length_in", 1.0}, {"fit_size", std::string("a")}}}},
      {ct::POINT_ADAPTER,
       "one shaft and weight, with and without a fit size; another shaft",
       {{{"shaft", s350}, {"weight_gr", 10.0}},
        {{"shaft", s350}, {"weight_gr", 10.0}, {"fit_size", std::string("large")}},
        {{"shaft", std::string("400")}, {"weight_gr", 10.0}, {"fit_size", std::string("large")}},
        {{"shaft", s350}, {"weight_gr", 10.01}}}},
      {ct::NOCK_BUSHING,
       "one shaft: no fit size, large, small",
       {{{"shaft", s350}, {"weight_gr", 1.0}},
        {{"shaft", s350}, {"weight_gr", 1.0}, {"fit_size", std::string("large")}},
        {{"shaft", s350}, {"weight_gr", 1.0}, {"fit_size", std::string("small")}}}},
      {ct::NOCK_COLLAR,
       "two shafts without a fit size",
       {{{"shaft", s350}, {"weight_gr", 1.0}}, {{"shaft", std::string("400")}, {"weight_gr", 1.0}}}},
      {ct::FRONT_COLLAR,
       "shaft x10: no fit size, a, b",
       {{{"shaft", std::string("X10")}, {"weight_gr", 1.0}},
        {{"shaft", std::string("x10")}, {"weight_gr", 1.0}, {"fit_size", std::string("a")}},
        {{"shaft", std::string("x10")}, {"weight_gr", 1.0}, {"fit_size", std::string("b")}}}},
  };
  int line = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = session();
    World w = load(*s);
    auto m = models::Model::create({{"model", "Identity " + std::to_string(++line)},
                                    {"component_type", std::string(vxl_shared::core::enums::value(c.kind))}});
    m->set_manufacturer(w.mfr);
    // The returned variant can be dropped because the model holds it; adding `m` then brings all
    // of them into the session.
    for (const auto& kw : c.variants) make_spec(c.kind, kw, m);
    s->add(m);
    EXPECT_NO_THROW(s->commit());
    // Counts the rows in the file itself rather than the session's records. The name is compared
    // with "=", so "Identity 1" does not also pick up the rows of "Identity 10". `column` yields
    // text, hence the conversion of the expected size.
    EXPECT_EQ(column("SELECT count(*) FROM " + std::string(kind_row(c.kind).table) +
                     " k JOIN model m ON m.uid = "
                     "k.mdl_uid WHERE m.model = 'Identity " +
                     std::to_string(line) + "'")
                  .front(),
              std::to_string(c.variants.size()));
  }
  // The same identity under two models.
  auto s = session();
  World w = load(*s);
  // Every unique message in the refusal test starts with `mdl_uid`, so repeating an identity under
  // a new model must not clash. All the twins go into one commit.
  for (const auto& k : kinds()) {
    auto m = models::Model::create({{"model", std::string("Twin of ") + k.table},
                                    {"component_type", std::string(vxl_shared::core::enums::value(k.kind))}});
    m->set_manufacturer(w.mfr);
    make_spec(k.kind, k.variant(0), m);
    s->add(m);
  }
  EXPECT_NO_THROW(s->commit());
}

// Guards against one query per kind. The statements are captured first and examined as text, then
// the records are checked for completeness, and at last the typed getters are called to show that
// they need no further query.
TEST_F(SpecKinds, EveryKindLoadsInOneStatement) {
  auto s = session();
  log_.clear();
  const auto all = s->scalars(rec::Select::records(models::SpecBase::class_mapper()));
  ASSERT_FALSE(log_.empty());
  // One statement over spec_base and all ten kind tables gives every record;
  // the only other one that reads them is the eager load of the variants of
  // the models that came with them (one IN statement), not one per kind.
  const std::string first = log_.front();
  // The joins have to be outer ones: a record has a row in just one kind table, so inner joins
  // over all of them would return nothing.
  for (const auto& k : kinds())
    EXPECT_NE(first.find(std::string("LEFT OUTER JOIN ") + k.table + " ON "), std::string::npos) << k.table;
  EXPECT_EQ(first.find(" WHERE "), std::string::npos) << first;
  std::vector<std::string> reading_kinds;
  // Keeps each matching statement from its first " FROM " on, which drops the long column list and
  // makes a failure message readable.
  for (const auto& q : log_)
    if (q.find("FROM spec_base") != std::string::npos) reading_kinds.push_back(q.substr(q.find(" FROM ")));
  // An assertion that stops the test, because the next line reads the second element.
  ASSERT_EQ(reading_kinds.size(), 2u);
  EXPECT_NE(reading_kinds[1].find("WHERE spec_base.mdl_uid IN ("), std::string::npos) << reading_kinds[1];
  ASSERT_EQ(all.size(), kinds().size());
  std::set<std::string> classes;
  for (const auto& r : all) {
    classes.insert(r->class_name());
    // A record whose class matches no listed kind would skip every check in the inner loop; this
    // flag turns that into a failure.
    bool known = false;
    for (const auto& k : kinds()) {
      if (r->class_name() != k.class_name) continue;
      known = true;
      for (const auto& c : k.columns) EXPECT_NE(r->peek(c), nullptr) << k.table << "." << c;
      EXPECT_EQ(static_cast<models::SpecBase&>(*r).component_type(), k.kind);
    }
    EXPECT_TRUE(known) << r->class_name();
  }
  // Together with the equal number of records checked above, this proves that each kind came back
  // exactly once.
  EXPECT_EQ(classes.size(), kinds().size());
  // The typed records answer the kind columns without another statement.
  const auto statements = log_.size();
  // The cast picks out four kinds whose values are known; records of other kinds pass through
  // unchecked. Exact comparison of doubles works here, as 8.5 is stored as 850 and 10.0 as 1000.
  for (const auto& r : all) {
    if (auto* p = dynamic_cast<models::PointAdapterSpec*>(r.get())) {
      EXPECT_EQ(p->shaft(), "350");
      EXPECT_EQ(p->fit_size(), "8-32");
      EXPECT_EQ(p->weight_gr(), 10.0);
    } else if (auto* sh = dynamic_cast<models::ShaftSpec*>(r.get())) {
      EXPECT_EQ(sh->spine(), 400);
      EXPECT_EQ(sh->gpi(), 8.5);
    } else if (auto* wr = dynamic_cast<models::WrapSpec*>(r.get())) {
      EXPECT_EQ(wr->width(), "standard");
      EXPECT_EQ(wr->length_in(), 4.5);
    } else if (auto* nc = dynamic_cast<models::NockCollarSpec*>(r.get())) {
      EXPECT_EQ(nc->fit_size(), std::nullopt);
    }
  }
  // The count was taken just before the getters ran, so a column fetched on demand would show up
  // as an extra statement.
  EXPECT_EQ(log_.size(), statements);
}

// Takes each kind's variant through a change, a soft delete, a restore and a real delete in one
// session. After each step it checks which table was written, by the logged statements or by
// `updated_at`, and that the other table's row stayed as it was.
TEST_F(SpecKinds, ChangesSoftDeletesAndDeletesWriteTheirOwnRows) {
  struct Change {
    ct kind;
    const char* key;
    rec::Datum value;
  };
  // Each key is a column of the kind table, and each value has to differ from the stored one,
  // since the test expects every change to produce an UPDATE.
  const std::vector<Change> changes = {
      {ct::FLETCHING, "length_in", 3.0},
      {ct::FRONT_COLLAR, "weight_gr", 11.0},
      {ct::NOCK_BUSHING, "fit_size", std::string("Small")},
      {ct::NOCK_COLLAR, "shaft", std::string("400")},
      {ct::NOCK, "center_of_gravity_in", 0.5},
      {ct::POINT_ADAPTER, "external_length_in", 0.5},
      {ct::POINT, "weight_loc_in", -0.25},
      {ct::SHAFT, "inner_diameter", 0.3},
      {ct::WEIGHT, "length_in", 2.0},
      {ct::WRAP, "width", std::string("wide")},
  };
  // A new kind without an entry here stops the test instead of going untested.
  ASSERT_EQ(changes.size(), kinds().size());
  for (const auto& c : changes) {
    const auto& k = kind_row(c.kind);
    SCOPED_TRACE(k.table);
    const auto uid = spec_uids_.at(c.kind);
    const auto stamp = updated_at(uid);
    auto s = session();
    auto spec = std::static_pointer_cast<models::SpecBase>(s->get(models::SpecBase::class_mapper(), uid));
    ASSERT_TRUE(spec);
    // Cleared after the record is loaded, so that the SELECTs of `get` do not count towards the
    // single statement expected below.
    log_.clear();
    spec->set(c.key, c.value);
    s->commit();
    ASSERT_EQ(log_.size(), 1u);
    // `rfind` with position 0 matches at the start of the text only. The space after the table
    // name keeps a longer name with the same beginning from matching.
    EXPECT_EQ(log_.front().rfind(std::string("UPDATE ") + k.table + " ", 0), 0u) << log_.front();
    EXPECT_EQ(updated_at(uid), stamp);  // a kind-only change leaves spec_base
    // Taken after the change, this text is what the soft delete and the restore must both leave
    // untouched.
    const auto row = kind_row_text(c.kind, uid);

    log_.clear();
    spec->soft_delete();
    s->commit();
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_.front().rfind("UPDATE spec_base ", 0), 0u) << log_.front();
    const auto deleted = updated_at(uid);
    // The soft delete writes `spec_base` and so moves its stamp, unlike the kind-only change
    // before it. The restore further down is compared with this newer stamp, not with the first.
    EXPECT_NE(deleted, stamp);
    EXPECT_EQ(kind_row_text(c.kind, uid), row);
    EXPECT_EQ(column("SELECT deleted_at IS NOT NULL FROM spec_base WHERE uid = x'" + hex(uid) + "'").front(), "1");
    spec->restore();
    s->commit();
    EXPECT_NE(updated_at(uid), deleted);
    EXPECT_EQ(kind_row_text(c.kind, uid), row);
    EXPECT_EQ(column("SELECT deleted_at IS NULL FROM spec_base WHERE uid = x'" + hex(uid) + "'").front(), "1");

    log_.clear();
    s->delete_(spec);
    s->commit();
    std::vector<std::string> deletes;
    // "DELETE FROM " is 12 characters long, so the table name runs from there to the next space:
    // in "DELETE FROM nock_spec WHERE", from 12 up to 21, nine characters.
    for (const auto& q : log_)
      if (q.rfind("DELETE FROM ", 0) == 0) deletes.push_back(q.substr(12, q.find(' ', 12) - 12));
    // The order is part of the check: the kind row refers to the `spec_base` row, so it has to go
    // first or the foreign key refuses the delete.
    EXPECT_EQ(deletes, (std::vector<std::string>{k.table, "spec_base"}));
    EXPECT_EQ(kind_row_text(c.kind, uid), "<none>");
    EXPECT_EQ(updated_at(uid), "<none>");
  }
}

// Works with plain SQL on its own connection, past sessions and records, so the refusals seen here
// come from the schema alone.
TEST_F(SpecKinds, ASpecBaseRowCannotLeaveBeforeItsKindRow) {
  sqlite::Connection c(path_, sqlite::OpenMode::read_write);
  // SQLite leaves foreign keys unenforced by default and the setting belongs to the connection;
  // without this line both statements below could go through.
  c.execute("PRAGMA foreign_keys = ON");
  for (const auto& k : kinds()) {
    SCOPED_TRACE(k.table);
    try {
      c.execute("DELETE FROM spec_base WHERE uid = x'" + hex(spec_uids_.at(k.kind)) + "'");
      ADD_FAILURE() << "deleted";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      EXPECT_STREQ(e.what(), "FOREIGN KEY constraint failed");
    }
    // A kind row whose model differs from its spec_base row's.
    try {
      // The model it is moved to exists, so the update is not refused for pointing at nothing.
      // What breaks is the agreement between the kind row and its `spec_base` row on the model.
      const ct other = k.kind == ct::WRAP ? ct::SHAFT : ct::WRAP;
      c.execute(std::string("UPDATE ") + k.table + " SET mdl_uid = x'" + hex(model_uids_.at(other)) +
                "' WHERE uid = x'" + hex(spec_uids_.at(k.kind)) + "'");
      ADD_FAILURE() << "moved";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.what(), "FOREIGN KEY constraint failed");
    }
  }
  // One row per kind is still there after all the refused statements.
  EXPECT_EQ(count("spec_base"), 10);
}

// `select_contrib` returns columns and a function that joins their table to a select. The test
// checks that every call makes fresh columns, that joining leaves the given select alone and can
// be repeated, and that the join narrows the result to the one kind.
TEST_F(SpecKinds, SelectContribOfEveryKind) {
  auto s = session();
  for (const auto& k : kinds()) {
    SCOPED_TRACE(k.table);
    auto [cols, joiner] = k.select_contrib();
    std::vector<std::string> labels;
    for (const auto& c : cols) labels.push_back(c.result_label());
    EXPECT_EQ(labels, k.contrib);
    auto [again, unused] = k.select_contrib();
    ASSERT_EQ(again.size(), cols.size());
    // Compares the nodes behind the columns, not their labels: two calls must not share any, even
    // though the labels are the same.
    for (std::size_t i = 0; i < cols.size(); ++i) EXPECT_NE(cols[i].node(), again[i].node());

    const auto base = rec::Select::records(models::SpecBase::class_mapper());
    const auto before = base.compile().sql;
    const auto once = joiner(base);
    const auto twice = joiner(once);
    const auto other = joiner(base);
    // The joiner has to return a new select; had it changed `base`, `other` would carry the
    // earlier joins too.
    EXPECT_EQ(base.compile().sql, before);
    // The second join has to add to the statement instead of being dropped as a repeat. It still
    // yields one record, as checked below, because both joins meet the same single row.
    EXPECT_NE(once.compile().sql, twice.compile().sql);
    EXPECT_NE(once.compile().sql, other.compile().sql);  // a new alias per call
    const auto rows = s->scalars(once);
    // `base` alone covers every kind, so getting one row shows that the join leaves out records
    // with no row in this kind's table.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->class_name(), k.class_name);
    EXPECT_EQ(s->scalars(twice).size(), 1u);

    // The labelled columns read the kind table itself.
    const auto result = s->execute(rec::Select::columns(cols));
    // No joiner is applied here, so the columns bring their own table. It holds one row in this
    // file, and a second, unrelated table in the statement could multiply that.
    ASSERT_EQ(result.rows().size(), 1u);
    EXPECT_EQ(result.labels(), k.contrib);
  }
}

}  // namespace
