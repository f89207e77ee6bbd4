// The designations of the six kinds that have them: what every assignment
// stores or refuses (against Python's strip() and lower(), generated at
// build time), the attribute unchanged after a refusal, no validation on
// load; and rows written past the records against the CHECKs, which are
// weaker than the validators.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/utils/errors.hpp"
#include "support/catalog_spec_kinds.hpp"

namespace {

namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
namespace value = core::utils::value;
namespace models = vxl_shared::component_catalog::models;
using catalog_test::ComponentType;
using catalog_test::hex;
using catalog_test::kind_row;
using catalog_test::kinds;
using catalog_test::make_spec;
using models::catalog_base::Keywords;

// One input with its expected result for each of the two attributes. The flag says how to read the
// text beside it: true for the value stored, false for the message of the refusal. The same input
// may be stored by one attribute and refused by the other.
struct Designation {
  std::string input;
  bool fit_size_stored;
  std::string fit_size;  // the stored value or the message
  bool shaft_stored;
  std::string shaft;
};

// The included rows land inside the initializer, so they must be brace-enclosed Designation
// entries separated by commas. The table is built once, on the first call.
const std::vector<Designation>& python_designations() {
  static const std::vector<Designation> table = {
#include "designation_table.inc"
  };
  return table;
}

// The assignment's outcome: the stored text, or the ValueError's message
// prefixed by "!".
std::string outcome(const std::function<std::string()>& assign) {
  // Only a ValueError becomes text; another exception passes through and fails the test. The "!"
  // lets one string comparison cover both whether the value was refused and with which message.
  try {
    return assign();
  } catch (const core::utils::ValueError& e) {
    return std::string("!") + e.what();
  }
}

// A value that is not text becomes its type name in angle brackets, so a null reads "<NoneType>"
// and cannot be confused with an empty string.
std::string text_of(const rec::Datum& d) {
  if (const auto* s = std::get_if<std::string>(&d)) return *s;
  return std::string("<") + rec::datum_type_name(d) + ">";
}

// Tries each table row on each kind that has the attribute, in three ways: at construction,
// through a setter, and through write() with a generic value. All three must end in the same
// stored text or the same message.
TEST(SpecDesignations, EveryAssignmentStoresWhatPythonMakesOfIt) {
  // Guards against an empty or cut-off table, with which the loops below would pass without
  // checking much.
  ASSERT_GT(python_designations().size(), 60u);
  for (const auto& k : kinds()) {
    for (const auto* attribute : {"fit_size", "shaft"}) {
      const bool fit = std::string(attribute) == "fit_size";
      if (fit ? !k.fit_size : !k.shaft) continue;
      // Already in stored form, lower case and without outer blanks, so it reads back unchanged
      // and shows whether a refused assignment touched the attribute.
      const std::string prior = fit ? "prior fit" : "prior shaft";
      for (const auto& row : python_designations()) {
        SCOPED_TRACE(std::string(k.table) + "." + attribute + " = \"" + row.input + "\"");
        // Adds the "!" that outcome() puts before a message, so a refusal in the table compares
        // equal to a refusal in the code.
        const std::string expected = (fit ? row.fit_size_stored : row.shaft_stored)
                                         ? (fit ? row.fit_size : row.shaft)
                                         : "!" + (fit ? row.fit_size : row.shaft);
        // At construction.
        EXPECT_EQ(outcome([&] {
                    return text_of(make_spec(k.kind, {{attribute, row.input}})->get(attribute));
                  }),
                  expected);
        // On assignment, through the typed setter and by name.
        auto spec = make_spec(k.kind, {{attribute, prior}});
        EXPECT_EQ(outcome([&] {
                    // Points go through their typed setter, the other kinds through set(). This
                    // branch does not look at the attribute's name, so it relies on points having
                    // a fit size and no shaft.
                    if (auto* p = dynamic_cast<models::PointSpec*>(spec.get()))
                      p->set_fit_size(row.input);
                    else
                      spec->set(attribute, row.input);
                    return text_of(spec->get(attribute));
                  }),
                  expected);
        if (expected.front() == '!') {
          EXPECT_EQ(text_of(spec->get(attribute)), prior);
        }
        // A new spec, so that the result of the setter above cannot influence this assignment.
        auto again = make_spec(k.kind, {{attribute, prior}});
        EXPECT_EQ(outcome([&] {
                    again->write(attribute, value::Value(row.input));
                    return text_of(again->get(attribute));
                  }),
                  expected);
        if (expected.front() == '!') {
          EXPECT_EQ(text_of(again->get(attribute)), prior);
        }
      }
    }
  }
}

// A null is a valid fit size but not a valid shaft. Numbers, a boolean and bytes are refused by
// both and never turned into text: 12 does not become "12", although the column itself would store
// it so.
TEST(SpecDesignations, ValuesThatAreNoText) {
  const std::string fit_type = "!Fit size must be a string or null";
  const std::string shaft_required = "!Shaft designation is required";
  struct Case {
    const char* what;
    value::Value v;
    std::string fit_size;  // the stored value, "<NoneType>" for none, or "!" and the message
    std::string shaft;
  };
  const std::vector<Case> cases = {
      {"None", value::Value(), "<NoneType>", shaft_required},
      {"12", value::Value(std::int64_t{12}), fit_type, shaft_required},
      {"1.5", value::Value(1.5), fit_type, shaft_required},
      {"True", value::Value(true), fit_type, shaft_required},
      {"b'large'", value::Value::bytes("large"), fit_type, shaft_required},
  };
  for (const auto& k : kinds()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.table) + " " + c.what);
      for (const auto* attribute : {"fit_size", "shaft"}) {
        const bool fit = std::string(attribute) == "fit_size";
        if (fit ? !k.fit_size : !k.shaft) continue;
        const std::string expected = fit ? c.fit_size : c.shaft;
        EXPECT_EQ(
            outcome([&] {
              // Builds the record from generic values through the mapper, so construction is
              // tested with the very value that write() gets below.
              auto r = rec::Record::make_from_values(models::CatalogBase::mapper_of(k.class_name), {{attribute, c.v}});
              return text_of(r->get(attribute));
            }),
            expected);
        auto spec = make_spec(k.kind, {{attribute, std::string("kept")}});
        EXPECT_EQ(outcome([&] {
                    spec->write(attribute, c.v);
                    return text_of(spec->get(attribute));
                  }),
                  expected);
        if (expected.front() == '!') {
          EXPECT_EQ(text_of(spec->get(attribute)), "kept");
        }
      }
    }
  }
  // The typed setter of a fit size takes none.
  auto p = models::PointSpec::create({{"fit_size", std::string("a")}});
  // Clears the "a" given at creation; the attribute then reads as no value.
  p->set_fit_size(std::nullopt);
  EXPECT_EQ(p->fit_size(), std::nullopt);
}

class SpecDesignationRows : public catalog_test::SpecKindsFile {
 protected:
  // Writes a spec_base row and a kind row past the records in one
  // transaction: "" when both are stored, else SQLite's message (the
  // transaction rolled back).
  std::string write_past(const catalog_test::KindRow& k, const std::string& fit_sql, const std::string& shaft_sql,
                         const std::string& fit_text = {}) {
    // The counter is shared by all calls, so each row gets a uid of its own. The 28 fixed digits
    // and four hex digits make 32, plus the terminator; the tenth call ends in 000a. Past ffff a
    // fifth digit would be cut off.
    static int n = 0;
    char uid[33];
    std::snprintf(uid, sizeof uid, "0190000000007000800000000000%04x", ++n);
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    // SQLite keeps this setting per connection and ignores a change inside a transaction, so it
    // must come before BEGIN.
    c.execute("PRAGMA foreign_keys = ON");
    // The spec_base row goes in first and is sound by itself. The transaction ties it to the kind
    // row, so that a refused kind row does not leave it behind.
    c.execute("BEGIN");
    const std::string model = "x'" + hex(model_uids_.at(k.kind)) + "'";
    try {
      c.execute("INSERT INTO spec_base (mdl_uid, component_type, updated_at, uid) VALUES (" + model + ", '" +
                std::string(vxl_shared::core::enums::value(k.kind)) + "', '2025-01-01 00:00:00.000000', x'" + uid +
                "')");
      std::string columns = "uid, mdl_uid, weight_gr", values = std::string("x'") + uid + "', " + model + ", 1";
      // Kinds without a shaft have no such column, and naming it would fail the statement before a
      // CHECK could run.
      if (k.shaft) {
        columns += ", shaft";
        values += ", " + shaft_sql;
      }
      columns += ", fit_size";
      values += ", " + fit_sql;
      auto st = c.prepare("INSERT INTO " + std::string(k.table) + " (" + columns + ") VALUES (" + values + ")");
      if (fit_sql == "?") st.bind(1, std::string_view(fit_text));
      // The insert runs here, not when it is prepared, so this is where a CHECK refuses the row.
      st.step();
      c.execute("COMMIT");
      return "";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      c.execute("ROLLBACK");
      return e.what();
    }
  }
};

TEST_F(SpecDesignationRows, TheChecksHoldRowsWrittenPastTheRecords) {
  struct Case {
    // Pasted into the statement as they are, so text needs its own quotes, and NULL or an
    // expression such as 'large' || char(9) works too.
    std::string fit_size, shaft;  // SQL
    // The end of the constraint's name, which the test joins to "ck_" and the table's name to get
    // SQLite's whole message.
    const char* refused_by;       // "" when stored
  };
  // Each refused row breaks one rule only: the bad fit sizes come with the valid shaft '350', and
  // the bad shafts with a NULL fit size. The message therefore names the constraint that is meant.
  const std::vector<Case> cases = {
      {"'large'", "'350'", ""},
      {"NULL", "'351'", ""},
      {"'n.a.'", "'5/16'", ""},
      {"'large' || char(9)", "'350' || char(9)", ""},  // SQLite's trim strips blanks only
      {"'\xc3\x84"
       "b'",
       "'\xc3\x84"
       "b'",
       ""},  // and its lower folds ASCII only
      {"'Large'", "'350'", "fit_size_valid"},
      {"' large'", "'350'", "fit_size_valid"},
      {"'large '", "'350'", "fit_size_valid"},
      {"''", "'350'", "fit_size_valid"},
      {"'   '", "'350'", "fit_size_valid"},
      {"'unknown'", "'350'", "fit_size_valid"},
      {"'tbd'", "'350'", "fit_size_valid"},
      {"'?'", "'350'", "fit_size_valid"},
      {"12", "'350'", ""},  // the column's text affinity stores '12'
      {"x'6c61726765'", "'350'", "fit_size_valid"},
      {"NULL", "' 350'", "shaft_nonblank"},
      {"NULL", "'X10'", "shaft_nonblank"},
      {"NULL", "''", "shaft_nonblank"},
      {"NULL", "'   '", "shaft_nonblank"},
  };
  for (const auto& k : kinds()) {
    // write_past() always names the fit_size column, so a kind without it cannot take part.
    if (!k.fit_size) continue;
    for (const auto& c : cases) {
      const auto before = counts();
      // Without a shaft column these rows would simply be stored, as their fit size is NULL.
      if (!k.shaft && std::string(c.refused_by) == "shaft_nonblank") continue;
      SCOPED_TRACE(std::string(k.table) + ": " + c.fit_size + ", " + c.shaft);
      const std::string expected =
          *c.refused_by ? std::string("CHECK constraint failed: ck_") + k.table + "_" + c.refused_by : "";
      EXPECT_EQ(write_past(k, c.fit_size, c.shaft), expected);
      if (*c.refused_by) {
        // Shows that the rollback also took back the spec_base row, which had been inserted before
        // the refusal.
        EXPECT_EQ(counts(), before);
      }
    }
  }
}

// The stored texts pass the CHECKs but not the validator unchanged: it would strip the tab and
// lower the umlaut. Finding both as they were written shows that loading does not run it.
TEST_F(SpecDesignationRows, ALoadedDesignationIsNotValidated) {
  const auto& k = kind_row(ComponentType::NOCK_BUSHING);
  ASSERT_EQ(write_past(k, "'large' || char(9)",
                       "'\xc3\x84"
                       "b'"),
            "");
  auto s = session();
  auto rows = s->scalars(rec::Select::records(models::NockBushingSpec::class_mapper())
                             .where(rec::column(models::NockBushingSpec::class_mapper().local_table(), "fit_size") ==
                                    std::string("large\t")));
  ASSERT_EQ(rows.size(), 1u);
  auto spec = std::static_pointer_cast<models::NockBushingSpec>(rows.front());
  EXPECT_EQ(spec->fit_size(), "large\t");
  EXPECT_EQ(spec->shaft(),
            "\xc3\x84"
            "b");
  spec->set_shaft(*spec->shaft());  // assigning runs the validator
  EXPECT_EQ(spec->shaft(),
            "\xc3\xa4"
            "b");
}

// Two halves for each kind: a fit size that starts with a NUL passes the record and fails at the
// flush, and one with a NUL further in is stored and read back whole.
TEST_F(SpecDesignationRows, TextKeepsItsNulsAndALeadingNulIsRefusedByTheCheck) {
  for (const auto& k : kinds()) {
    if (!k.fit_size) continue;
    SCOPED_TRACE(k.table);
    const auto before = counts();
    {
      // Passes the validator; SQLite's length() stops at the NUL.
      auto s = session();
      auto m = load(*s).models.at(k.kind);
      // The length is given because a string made from the bare literal would end at the NUL. The
      // same holds for the other texts with a NUL in this test.
      Keywords kw = {{"weight_gr", 77.0}, {"fit_size", std::string("\0abc", 4)}};
      if (k.shaft) kw.push_back({"shaft", std::string("nul")});
      auto spec = make_spec(k.kind, kw, m);
      s->add(spec);
      // Read before the flush, to show that the record took the text and that the refusal below is
      // the database's.
      EXPECT_EQ(std::get<std::string>(spec->get("fit_size")), std::string("\0abc", 4));
      try {
        s->flush();
        ADD_FAILURE() << "flushed";
      } catch (const sqlite::SqliteError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("CHECK constraint failed: ck_") + k.table + "_fit_size_valid");
      }
      s->rollback();
      EXPECT_EQ(counts(), before);
    }
    core::utils::uuid::Uuid uid;
    {
      auto s = session();
      auto m = load(*s).models.at(k.kind);
      // The capitals stand on both sides of the NUL, so lowering has to reach past it: "AB\0C" is
      // stored as "ab\0c".
      Keywords kw = {{"weight_gr", 78.0}, {"fit_size", std::string("AB\0C", 4)}};
      if (k.shaft) kw.push_back({"shaft", std::string("n\0l", 3)});
      auto spec = make_spec(k.kind, kw, m);
      s->add(spec);
      s->commit();
      uid = *spec->uid();
    }
    const std::string where = " FROM " + std::string(k.table) + " WHERE uid = x'" + hex(uid) + "'";
    // hex() covers the bytes after the NUL too, where other text functions might stop: 61 62 00 63
    // are a, b, NUL and c.
    EXPECT_EQ(column("SELECT hex(fit_size)" + where).front(), "61620063");
    if (k.shaft) {
      EXPECT_EQ(column("SELECT hex(shaft)" + where).front(), "6E006C");
    }
    // A new session has to load the spec from the file instead of handing back the object created
    // above. It is asked for as a SpecBase, and the kind's own fit_size is still there.
    auto fresh = session();
    auto spec = fresh->get(models::SpecBase::class_mapper(), uid);
    EXPECT_EQ(std::get<std::string>(spec->get("fit_size")), std::string("ab\0c", 4));
  }
}

}  // namespace
