// Relationships through association tables, on real SQLite files with foreign
// keys on: what the mapping reports of them, declarations it refuses, loading
// on first read and by an eager option, joins along them, refused changes and
// the association rows a deletion takes with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace core::database::records;
namespace sqlite = core::database::sqlite;

// Always the first column of the tables that use it, which is why the pair checks below refer to
// an id by column index 0.
Column key_column() { return Column{.name = "id", .type = types::integer(), .primary_key = true}; }
// Builds one side of an association table: a foreign key to the target, given as "table.column",
// that is also part of the primary key. Two such columns form a composite key, so a pair can be
// stored only once.
Column link(const char* name, const char* target) {
  return Column{.name = name, .type = types::integer(), .primary_key = true, .foreign_key = ForeignKey{target}};
}

// Courses and students enrolled both ways through `enrolment`; topics
// related to topics through `topic_link`.
struct School {
  // Must stay ahead of the registry, which is constructed from it; members are initialised in the
  // order of their declaration.
  Metadata metadata;
  Registry registry{metadata};
  // References to what the registry returns, so they are valid only as long as this object's
  // registry lives.
  const Mapper& course;
  const Mapper& student;
  const Mapper& topic;
  // The mappings name their association tables before those tables exist. Names are resolved only
  // on configuring, so the body adds the tables first and configures last.
  School()
      : course(registry.map(Declaration{
            .class_name = "Course",
            .table = "course",
            .columns = {key_column(), {.name = "code", .type = types::string()}},
            .relationships = {{.key = "students", .target = "Student", .back_populates = "courses", .secondary = "enrolment"}},
        })),
        student(registry.map(Declaration{
            .class_name = "Student",
            .table = "student",
            .columns = {key_column(), {.name = "name", .type = types::string()}},
            .relationships = {{.key = "courses", .target = "Course", .back_populates = "students", .secondary = "enrolment"}},
        })),
        topic(registry.map(Declaration{
            .class_name = "Topic",
            .table = "topic",
            .columns = {key_column()},
            .relationships = {{.key = "related",
                               .target = "Topic",
                               .foreign_keys = {"topic_link.from_id"},
                               .secondary = "topic_link"}},
        })) {
    metadata.add_table("enrolment", {link("course_id", "course.id"), link("student_id", "student.id")});
    // Both columns refer to topic.id, so the foreign keys alone cannot tell the two sides apart;
    // the relationship therefore names from_id as the column of its own side.
    metadata.add_table("topic_link", {link("from_id", "topic.id"), link("to_id", "topic.id")});
    registry.configure();
  }
};

// Built on first use and shared by the tests that call it, so they must treat the mapping as
// read-only. Records and data belong to each test's own session and database.
School& school() {
  static School s;
  return s;
}

// Gives each test its own database file with the same rows, and a session whose statements are
// logged, so a test can count the queries that a read causes.
class RecordAssociation : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = std::make_shared<sqlite::Connection>(path_, sqlite::OpenMode::read_write_create);
    for (const auto& sql : school().metadata.create_statements()) conn_->execute(sql);
    // SQLite enforces foreign keys per connection and only when asked. Without this, deleting a
    // topic that is still linked would pass silently. It comes before the inserts, which therefore
    // add the parents ahead of the links.
    conn_->execute("PRAGMA foreign_keys=ON");
    // Course 3 and student 3 have no enrolment and serve as the empty cases; bob attends two
    // courses. Topic 1 links to 2 and 3, and only 3 links back, so the direction of a link can be
    // told from the results.
    conn_->execute(
        "INSERT INTO course (id, code) VALUES (1, 'c1'), (2, 'c2'), (3, 'c3');"
        "INSERT INTO student (id, name) VALUES (1, 'ann'), (2, 'bob'), (3, 'cy');"
        "INSERT INTO enrolment (course_id, student_id) VALUES (1, 1), (1, 2), (2, 2);"
        "INSERT INTO topic (id) VALUES (1), (2), (3);"
        "INSERT INTO topic_link (from_id, to_id) VALUES (1, 2), (1, 3), (3, 1)");
    // The callback captures the fixture, and the log is declared before the session, so it still
    // exists while the session is being destroyed.
    hooks_->before_execute.push_back([this](const std::string& sql, const std::vector<SqlValue>&) { log_.push_back(sql); });
    session_ = std::make_unique<Session>(conn_, hooks_);
  }
  RecordPtr get(const Mapper& m, std::int64_t id) { return session_->get(m, Datum(id)); }
  // Sorted, so that tests compare membership and do not depend on the order in which rows were
  // loaded.
  static std::vector<std::int64_t> ids(const std::vector<RecordPtr>& records) {
    std::vector<std::int64_t> out;
    for (const auto& r : records) out.push_back(std::get<std::int64_t>(r->get("id")));
    std::sort(out.begin(), out.end());
    return out;
  }
  // The condition is inserted as plain SQL, so "1" counts the whole table. The query goes directly
  // to the connection and thus shows what is stored, not what the session holds, and it does not
  // appear in the log. A count yields one row even when nothing matches, so one step is enough.
  std::int64_t count(const std::string& where) {
    auto st = conn_->prepare("SELECT count(*) FROM enrolment WHERE " + where);
    st.step();
    return st.column_int64(0);
  }

  // Member order matters: the path is built from the directory, and destruction runs in reverse,
  // so the session and the connection are released before the directory.
  test_support::ScratchDir dir_;
  std::string path_ = dir_.path("school.db");
  std::shared_ptr<sqlite::Connection> conn_;
  std::shared_ptr<ExecuteHooks> hooks_ = std::make_shared<ExecuteHooks>();
  std::vector<std::string> log_;
  std::unique_ptr<Session> session_;
};

// Compares tables and relationships by address, so the mapping must point at the very objects held
// by the metadata and the other mapper, not at equal copies.
TEST_F(RecordAssociation, MappingReportsTheTableAndItsPairs) {
  const School& s = school();
  const Table& enrolment = *s.metadata.find_table("enrolment");
  const Table& course = s.course.local_table();
  const Table& student = s.student.local_table();
  const Relationship& students = *s.course.find_relationship("students");
  EXPECT_EQ(students.direction, Direction::MANYTOMANY);
  EXPECT_STREQ(direction_name(students.direction), "MANYTOMANY");
  EXPECT_TRUE(students.uselist);
  EXPECT_EQ(students.secondary, &enrolment);
  EXPECT_EQ(students.back, s.student.find_relationship("courses"));
  // Own side first, then the target's, each with the table's column, by
  // column identity.
  using Pairs = std::vector<std::pair<ColumnRef, ColumnRef>>;
  // A column reference is a table and an index: course.id is column 0 of its table, and it pairs
  // with course_id, column 0 of the association table. The line below pairs student.id with
  // student_id at index 1.
  const Pairs own{{ColumnRef{&course, 0}, ColumnRef{&enrolment, 0}}};
  const Pairs theirs{{ColumnRef{&student, 0}, ColumnRef{&enrolment, 1}}};
  EXPECT_EQ(students.synchronize_pairs, own);
  EXPECT_EQ(students.secondary_synchronize_pairs, theirs);
  EXPECT_EQ(students.local_remote_pairs, (Pairs{own[0], theirs[0]}));
  const Relationship& courses = *s.student.find_relationship("courses");
  // Seen from the student the same two pairs appear in the opposite order, since its own side
  // comes first.
  EXPECT_EQ(courses.local_remote_pairs, (Pairs{theirs[0], own[0]}));
  // To itself: `foreign_keys` names the table's column of the own side.
  const Table& topic = s.topic.local_table();
  const Table& topic_link = *s.metadata.find_table("topic_link");
  EXPECT_EQ(s.topic.find_relationship("related")->local_remote_pairs,
            (Pairs{{ColumnRef{&topic, 0}, ColumnRef{&topic_link, 0}}, {ColumnRef{&topic, 0}, ColumnRef{&topic_link, 1}}}));
}

// Each case is one relationship from A to B that cannot be resolved, and the whole message is
// compared, so rewording an error means changing this table.
TEST(RecordAssociationDeclarations, Refusals) {
  struct Case {
    const char* name;
    const char* secondary;
    std::vector<std::string> foreign_keys;
    const char* message;
  };
  // In the third case both x_id and y_id refer to a, and nothing chooses between them. In the
  // fourth, foreign_keys names b_id, which refers to b, so no column remains that links to the
  // side of A.
  const Case cases[] = {
      {"unknown table", "nowhere", {}, "Relationship A.bs names an unknown secondary table 'nowhere'"},
      {"no key to the target", "a_only", {},
       "Could not determine join condition between parent/child tables on relationship A.bs - there are no foreign keys "
       "linking these tables via secondary table 'a_only'."},
      {"two keys to one side", "a_twice", {},
       "Could not determine join condition between parent/child tables on relationship A.bs - there are multiple foreign "
       "key paths linking the tables via secondary table 'a_twice'."},
      {"foreign_keys matching none", "ab", {"ab.b_id"},
       "Could not determine join condition between parent/child tables on relationship A.bs - there are no foreign keys "
       "linking these tables via secondary table 'ab'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Metadata metadata;
    Registry registry(metadata);
    registry.map(Declaration{.class_name = "A",
                             .table = "a",
                             .columns = {key_column()},
                             .relationships = {{.key = "bs", .target = "B", .foreign_keys = c.foreign_keys, .secondary = c.secondary}}});
    registry.map(Declaration{.class_name = "B", .table = "b", .columns = {key_column()}});
    // The three tables are added in each case, and only the one named by the relationship matters;
    // "nowhere" is deliberately absent.
    metadata.add_table("ab", {link("a_id", "a.id"), link("b_id", "b.id")});
    metadata.add_table("a_only", {link("a_id", "a.id")});
    metadata.add_table("a_twice", {link("x_id", "a.id"), link("y_id", "a.id"), link("b_id", "b.id")});
    try {
      // The error belongs here and not to the mapping step, because the target and the association
      // table may be declared after the relationship that names them.
      registry.configure();
      ADD_FAILURE() << "configured";
    } catch (const ArgumentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A failed configuration is tried again, and fails again the same way.
    EXPECT_THROW(registry.configure(), ArgumentError);
  }
}

// Configuring repeatedly must rebuild what it derives, not add to it.
TEST(RecordAssociationDeclarations, ConfiguringAgainAfterAMappingKeepsOnePairPerColumn) {
  Metadata metadata;
  Registry registry(metadata);
  registry.map(Declaration{.class_name = "A",
                           .table = "a",
                           .columns = {key_column()},
                           .relationships = {{.key = "bs", .target = "B"}, {.key = "cs", .target = "C", .secondary = "ac"}}});
  registry.map(Declaration{.class_name = "B",
                           .table = "b",
                           .columns = {key_column(), {.name = "a_id", .type = types::integer(), .foreign_key = ForeignKey{"a.id"}}}});
  registry.map(Declaration{.class_name = "C", .table = "c", .columns = {key_column()}});
  metadata.add_table("ac", {link("a_id", "a.id"), link("c_id", "c.id")});
  registry.configure();
  // A new mapping makes a second configuration necessary, which passes over A again. Were the
  // results appended, bs would report two pairs instead of one, and cs four instead of two.
  registry.map(Declaration{.class_name = "D", .table = "d", .columns = {key_column()}});
  registry.configure();
  const Mapper& a = *registry.find("A");
  EXPECT_EQ(a.find_relationship("bs")->local_remote_pairs.size(), 1u);
  EXPECT_EQ(a.find_relationship("bs")->fk_slots.size(), 1u);
  // One pair for each side of the association table: a.id with a_id and c.id with c_id. A direct
  // foreign key, as for bs, needs a single pair.
  EXPECT_EQ(a.find_relationship("cs")->local_remote_pairs.size(), 2u);
  EXPECT_EQ(a.find_relationship("cs")->ref_slots.size(), 1u);
}

// Covers both directions, a relationship from a table to itself, and records without members.
TEST_F(RecordAssociation, LoadsThroughTheTable) {
  const School& s = school();
  struct Case {
    const Mapper* mapper;
    std::int64_t id;
    const char* key;
    std::vector<std::int64_t> members;
  };
  const Case cases[] = {
      {&s.course, 1, "students", {1, 2}}, {&s.course, 3, "students", {}},  {&s.student, 2, "courses", {1, 2}},
      {&s.student, 3, "courses", {}},     {&s.topic, 1, "related", {2, 3}}, {&s.topic, 2, "related", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.id));
    RecordPtr r = get(*c.mapper, c.id);
    // Fetching the record may have run a statement of its own; clearing the log leaves only the
    // load that the next read causes.
    log_.clear();
    EXPECT_EQ(ids(r->get_many(c.key)), c.members);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(" JOIN " + c.mapper->find_relationship(c.key)->secondary->name() + " ON "), std::string::npos)
        << log_[0];
    log_.clear();
    (void)r->get_many(c.key);
    // The second read is answered from the record. This holds for empty collections too, so an
    // empty result counts as loaded and is not queried again.
    EXPECT_TRUE(log_.empty());
  }
  // One record per identity on both sides.
  RecordPtr bob = get(s.student, 2);
  for (const auto& course : bob->get_many("courses"))
    for (const auto& student : course->get_many("students"))
      if (std::get<std::int64_t>(student->get("id")) == 2) {
        // Going from bob to his courses and back to their students must end at the same object,
        // not at a second record with the same id.
        EXPECT_EQ(student, bob);
      }

  // By an eager option: one statement for every course's students.
  Session fresh(conn_, hooks_);
  log_.clear();
  const auto courses = fresh.scalars(Select::records(s.course).options({selectinload(s.course, "students")}));
  ASSERT_EQ(courses.size(), 3u);
  // One statement fetches the courses and one the students of all three; loading course by course
  // would need four.
  EXPECT_EQ(log_.size(), 2u);
  std::vector<std::vector<std::int64_t>> members;
  for (const auto& course : courses) members.push_back(ids(course->get_many("students")));
  // The query sets no order for the courses, so the member lists are sorted as well: the empty
  // list first, then {1, 2}, then {2}.
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::vector<std::int64_t>>{{}, {1, 2}, {2}}));
  // Still two: reading the collections ran nothing further.
  EXPECT_EQ(log_.size(), 2u);

  // Members hold each other both ways, so a record leaving its session lets
  // these collections go (no cycle outlives the session).
  session_->close();
  // The test still holds bob, but closing the session has dropped his collection, and with no
  // session to load from, the next read throws instead of returning an empty list.
  EXPECT_FALSE(bob->relationship_loaded("courses"));
  EXPECT_THROW(bob->get_many("courses"), DetachedInstanceError);
}

// A join along the relationship takes in the association table by itself; the query names only the
// course and the relationship.
TEST_F(RecordAssociation, JoinsAlongThroughTheTable) {
  const School& s = school();
  const Expr code = column(s.course, "code").label("code");
  const Expr name = column(s.student, "name").label("name");
  struct Case {
    bool outer;
    std::size_t rows;
  };
  // The inner join gives c1 with ann, c1 with bob and c2 with bob. The outer join adds c3 with a
  // null name, which makes four rows.
  for (const Case c : {Case{false, 3}, Case{true, 4}}) {
    SCOPED_TRACE(c.outer);
    Result rows = session_->execute(Select::columns({code, name})
                                        .select_from(s.course)
                                        .join(s.course, "students", c.outer)
                                        .order_by({column(s.course, "code"), column(s.student, "name")}));
    ASSERT_EQ(rows.rows().size(), c.rows);
    EXPECT_EQ(std::get<std::string>(rows.rows()[0][1].value), "ann");
    EXPECT_EQ(std::get<std::string>(rows.rows()[2][0].value), "c2");
    if (c.outer) {
      EXPECT_TRUE(is_none(rows.rows()[3][1].value));  // c3 has no student
    }
  }
  // Filters on a column of the joined table while returning courses; bob attends 1 and 2.
  const auto bobs = session_->scalars(
      Select::records(s.course).join(s.course, "students").where(column(s.student, "name") == Datum(std::string("bob"))));
  EXPECT_EQ(ids(bobs), (std::vector<std::int64_t>{1, 2}));
}

// Collections that go through an association table are read-only here: a call that would change
// the membership throws at once, without waiting for the commit.
TEST_F(RecordAssociation, ChangesAreRefusedAndNothingIsWritten) {
  const School& s = school();
  RecordPtr c1 = get(s.course, 1);
  RecordPtr cy = get(s.student, 3);
  RecordPtr ann = get(s.student, 1);
  EXPECT_THROW(c1->append("students", cy), InvalidRequestError);
  EXPECT_THROW(c1->remove("students", ann), InvalidRequestError);
  // Replacing the collection with an empty list would remove both members, so it is refused like a
  // removal.
  EXPECT_THROW(c1->write("students", core::utils::value::Value::list(std::vector<core::utils::value::Value>{})), InvalidRequestError);
  // The rule belongs to the relationship and not to the session: a new record that was never added
  // to one is refused as well.
  EXPECT_THROW(Record::make(s.course)->append("students", cy), InvalidRequestError);
  // A refused call must leave no trace on either side: the course keeps ann and bob, and cy, who
  // was to be added, has gained no course.
  EXPECT_EQ(ids(c1->get_many("students")), (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(cy->get_many("courses").empty());
  // Appending a member already there, or writing the same members, changes
  // nothing and is accepted.
  c1->append("students", ann);
  std::vector<core::utils::value::Value> same;
  // Records travel in a value list as pointers to const objects, so each member is wrapped before
  // it is written back.
  for (const auto& m : c1->get_many("students")) same.emplace_back(std::shared_ptr<const core::utils::value::Object>(m));
  c1->write("students", core::utils::value::Value::list(std::move(same)));
  session_->commit();
  // All three seeded enrolments are still there after a commit, neither lost nor duplicated.
  EXPECT_EQ(count("1"), 3);
}

// Deletions are queued and carried out on commit, where a record's own association rows must go
// before it does, or the foreign keys would stop the deletion.
TEST_F(RecordAssociation, DeletingARecordDeletesItsAssociationRows) {
  const School& s = school();
  session_->delete_(get(s.course, 1));
  session_->delete_(get(s.topic, 1));  // links from it go; the link to it (3, 1) is not its own
  log_.clear();
  EXPECT_THROW(session_->commit(), sqlite::SqliteError);  // topic_link (3, 1) still refers to topic 1
  // Takes back the whole failed commit, the deletion of course 1 included, which is why that
  // deletion is requested again below.
  session_->rollback();
  session_->delete_(get(s.course, 1));
  // A student without enrolments can be deleted too; having no association rows to remove is not
  // an error.
  session_->delete_(get(s.student, 3));
  session_->commit();
  // Rows (1, 1) and (1, 2) went with the course.
  EXPECT_EQ(count("course_id = 1"), 0);
  EXPECT_EQ(count("1"), 1);  // (2, 2) stays
  auto st = conn_->prepare("SELECT count(*) FROM course");
  st.step();
  // Removing the association rows must not reach the courses at their other end: of three, only
  // the deleted one is gone.
  EXPECT_EQ(st.column_int64(0), 2);
}

}  // namespace
