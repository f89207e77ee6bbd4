#include "core/database/tools/db_introspection_tools.hpp"

#include <gtest/gtest.h>

#include "core/utils/errors.hpp"
#include "../data_services/svc_fixture.hpp"

namespace it = core::database::tools::db_introspection_tools;
using namespace svc_test;

namespace {

class Introspection : public SvcFile {
 protected:
  void SetUp() override {
    SvcFile::SetUp();
    sql("INSERT INTO maker (id, code) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    sql("INSERT INTO part (id, maker_id, name, deleted_at) VALUES (1, 1, 'gone', '2024-01-01 00:00:00.000000'), "
        "(2, 2, 'live', NULL)");
    sql("INSERT INTO memo (id, maker_id, body) VALUES (1, 3, 'm')");
    sql("INSERT INTO tag (id, maker_id, label) VALUES (1, 1, 't'), (2, NULL, 'u')");
    sql("INSERT INTO node (id, parent_id) VALUES (1, NULL), (2, 1)");
    hooks_ = std::make_shared<rec::ExecuteHooks>();
    hooks_->before_execute.push_back([this](const std::string& s, const std::vector<rec::SqlValue>&) {
      if (s.rfind("SELECT", 0) == 0 && s.find("EXISTS") != std::string::npos) ++exists_queries_;
      if (s.find("count(*)") != std::string::npos) ++count_queries_;
    });
    connection_ = std::make_shared<core::database::sqlite::Connection>(path_, core::database::sqlite::OpenMode::read_write);
    traced_ = std::make_unique<rec::Session>(connection_, hooks_);
  }
  rec::RecordPtr get(const char* cls, std::int64_t id) { return traced_->get(M(cls), rec::Datum(id)); }

  std::shared_ptr<rec::ExecuteHooks> hooks_;
  std::shared_ptr<core::database::sqlite::Connection> connection_;
  std::unique_ptr<rec::Session> traced_;
  int exists_queries_ = 0;
  int count_queries_ = 0;
};

}  // namespace

TEST_F(Introspection, LiveDependentsFollowSoftDeletion) {
  struct Case {
    std::int64_t maker;
    bool expected;
    int queries;
  };
  // 1: its only part is soft-deleted; 2: one live part (the first
  // relationship hits, one query); 3: a memo (no soft deletion) counts.
  const Case cases[] = {{1, false, 2}, {2, true, 1}, {3, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maker);
    exists_queries_ = 0;
    EXPECT_EQ(it::has_live_dependents(*get("Maker", c.maker), *traced_), c.expected);
    EXPECT_EQ(exists_queries_, c.queries);
  }
  // Only many-to-one relationships: no query at all.
  exists_queries_ = 0;
  EXPECT_FALSE(it::has_live_dependents(*get("Tag", 1), *traced_));
  EXPECT_EQ(exists_queries_, 0);
  // A relationship of a class to itself is not walked.
  EXPECT_FALSE(it::has_live_dependents(*get("Node", 1), *traced_));
  // A record not yet flushed (key none) runs no query.
  exists_queries_ = 0;
  EXPECT_FALSE(it::has_live_dependents(*rec::Record::make(M("Maker")), *traced_));
  EXPECT_EQ(exists_queries_, 0);
}

TEST_F(Introspection, ParentsOf) {
  const auto parents = it::parents_of(*get("Part", 2));
  ASSERT_EQ(parents.size(), 1u);
  EXPECT_EQ(parents[0].first, get("Maker", 2));
  EXPECT_EQ(parents[0].second->key, "maker");
  EXPECT_TRUE(it::parents_of(*get("Tag", 2)).empty());  // unset
  EXPECT_TRUE(it::parents_of(*get("Maker", 1)).empty());
}

TEST_F(Introspection, IsOrphanCountsLiveChildrenInOneQuery) {
  count_queries_ = 0;
  EXPECT_TRUE(it::is_orphan(*get("Maker", 1), *traced_, "parts"));
  EXPECT_FALSE(it::is_orphan(*get("Maker", 2), *traced_, "parts"));
  EXPECT_FALSE(it::is_orphan(*get("Maker", 3), *traced_, "memos"));
  EXPECT_EQ(count_queries_, 3);
  // The count comes from the database, not the loaded collection.
  auto two = get("Maker", 2);
  (void)two->get_many("parts");
  sql("UPDATE part SET deleted_at = '2024-01-02 00:00:00.000000' WHERE id = 2");
  EXPECT_TRUE(it::is_orphan(*two, *traced_, "parts"));
  count_queries_ = 0;
  EXPECT_THROW(it::is_orphan(*two, *traced_, "nope"), core::utils::KeyError);
  EXPECT_EQ(count_queries_, 0);
  // Without a key yet: from the loaded collection.
  auto fresh = rec::Record::make(M("Maker"));
  EXPECT_TRUE(it::is_orphan(*fresh, *traced_, "parts"));
  auto child = rec::Record::make(M("Part"));
  fresh->append("parts", child);
  EXPECT_FALSE(it::is_orphan(*fresh, *traced_, "parts"));
  EXPECT_EQ(count_queries_, 0);
  // A graph never added to a session holds itself until a link is cleared.
  fresh->remove("parts", child);
  child->set_one("maker", nullptr);
}

// Through association tables: shelves hold books (soft deletion) through
// `shelving` and notes (none) through `shelf_note`, and are tagged with books
// through `shelf_tag`, whose key is the shelf's code rather than its primary
// key; topics (soft deletion) relate to topics through `topic_link`.
namespace {

struct Library {
  rec::Metadata metadata;
  rec::Registry registry{metadata};
  Library() {
    using rec::Column;
    namespace types = rec::types;
    const auto id = [] { return Column{.name = "id", .type = types::integer(), .primary_key = true}; };
    const auto link = [](const char* name, const char* target, const rec::ColumnTypePtr& type) {
      return Column{.name = name, .type = type, .nullable = false, .foreign_key = rec::ForeignKey{target}};
    };
    const auto soft = [](const rec::Mapper& m) -> rec::RecordPtr { return std::make_shared<svc_records::Soft>(m); };
    registry.map(rec::Declaration{
        .class_name = "Shelf",
        .table = "shelf",
        .columns = {id(), {.name = "code", .type = types::string(), .unique = true}},
        .relationships = {{.key = "books", .target = "Book", .back_populates = "shelves", .secondary = "shelving"},
                          {.key = "notes", .target = "Note", .secondary = "shelf_note"},
                          {.key = "tagged", .target = "Book", .secondary = "shelf_tag"}}});
    rec::Declaration book{.class_name = "Book",
                          .table = "book",
                          .columns = {id(), {.name = "title", .type = types::string()}},
                          .relationships = {{.key = "shelves", .target = "Shelf", .back_populates = "books", .secondary = "shelving"}},
                          .factory = soft};
    vxl_shared::core::database::SoftDeleteMixin::declare_columns(book);
    registry.map(std::move(book));
    registry.map(rec::Declaration{.class_name = "Note", .table = "note", .columns = {id(), {.name = "body", .type = types::string()}}});
    rec::Declaration topic{.class_name = "Topic",
                           .table = "topic",
                           .columns = {id()},
                           .relationships = {{.key = "related", .target = "Topic", .foreign_keys = {"topic_link.from_id"}, .secondary = "topic_link"}},
                           .factory = soft};
    vxl_shared::core::database::SoftDeleteMixin::declare_columns(topic);
    registry.map(std::move(topic));
    metadata.add_table("shelving", {link("shelf_id", "shelf.id", types::integer()), link("book_id", "book.id", types::integer())});
    metadata.add_table("shelf_note", {link("shelf_id", "shelf.id", types::integer()), link("note_id", "note.id", types::integer())});
    metadata.add_table("shelf_tag", {link("shelf_code", "shelf.code", types::string()), link("book_id", "book.id", types::integer())});
    metadata.add_table("topic_link", {link("from_id", "topic.id", types::integer()), link("to_id", "topic.id", types::integer())});
    registry.configure();
  }
  const rec::Mapper& operator[](const char* name) const { return *registry.find(name); }
};

const Library& library() {
  static const Library l;
  return l;
}

class AssociationIntrospection : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_shared<core::database::sqlite::Connection>(dir_.path("library.db"),
                                                                  core::database::sqlite::OpenMode::read_write_create);
    for (const auto& s : library().metadata.create_statements()) c->execute(s);
    c->execute("PRAGMA foreign_keys=ON");
    const std::string gone = "'2024-01-01 00:00:00.000000'";
    c->execute("INSERT INTO shelf (id, code) VALUES (1, 's1'), (2, 's2'), (3, 's3'), (4, 's4'), (5, 's5'), (6, 's6');"
               "INSERT INTO book (id, title, deleted_at) VALUES (10, 'x', " + gone + "), (11, 'y', NULL), (3, 'z', " + gone +
               "), (12, 'w', NULL);"
               "INSERT INTO shelving (shelf_id, book_id) VALUES (1, 10), (2, 11), (3, 3);"
               "INSERT INTO note (id, body) VALUES (1, 'n');"
               "INSERT INTO shelf_note (shelf_id, note_id) VALUES (4, 1);"
               "INSERT INTO shelf_tag (shelf_code, book_id) VALUES ('s5', 11), ('s6', 10);"
               "INSERT INTO topic (id, deleted_at) VALUES (1, NULL), (2, NULL), (3, " + gone + ");"
               "INSERT INTO topic_link (from_id, to_id) VALUES (1, 2), (2, 3)");
    auto hooks = std::make_shared<rec::ExecuteHooks>();
    hooks->before_execute.push_back([this](const std::string& s, const std::vector<rec::SqlValue>&) {
      if (s.find("EXISTS") != std::string::npos) exists_.push_back(s);
      else if (s.find("count(*)") != std::string::npos) counts_.push_back(s);
      else if (s.rfind("SELECT", 0) == 0) ++loads_;
    });
    connection_ = c;
    session_ = std::make_unique<rec::Session>(connection_, hooks);
  }
  rec::RecordPtr get(const char* cls, std::int64_t id) {
    rec::RecordPtr r = session_->get(library()[cls], rec::Datum(id));
    exists_.clear();
    counts_.clear();
    loads_ = 0;
    return r;
  }

  test_support::ScratchDir dir_;
  std::shared_ptr<core::database::sqlite::Connection> connection_;
  std::unique_ptr<rec::Session> session_;
  std::vector<std::string> exists_;
  std::vector<std::string> counts_;
  int loads_ = 0;
};

}  // namespace

TEST_F(AssociationIntrospection, LiveDependentsThroughTheTable) {
  struct Case {
    const char* cls;
    std::int64_t id;
    bool expected;
    std::size_t queries;
  };
  const Case cases[] = {
      {"Shelf", 1, false, 3},  // its only book is soft-deleted
      {"Shelf", 2, true, 1},   // a live book, whose key differs from the shelf's
      {"Shelf", 3, false, 3},  // book 3 is soft-deleted, though live books exist
      {"Shelf", 4, true, 2},   // a note (no soft deletion) counts
      {"Shelf", 5, true, 3},   // tagged by code with a live book
      {"Shelf", 6, false, 3},  // tagged by code with a soft-deleted book only
      {"Book", 11, true, 1},   // on shelf 2
      {"Book", 12, false, 1},  // on no shelf
      {"Topic", 1, false, 0},  // relationships to its own class are not walked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.id));
    rec::RecordPtr r = get(c.cls, c.id);
    EXPECT_EQ(it::has_live_dependents(*r, *session_), c.expected);
    EXPECT_EQ(exists_.size(), c.queries);
    EXPECT_EQ(loads_, 0);
    for (const auto& q : exists_) EXPECT_NE(q.find(" JOIN "), std::string::npos) << q;
  }
  // Not yet flushed: no key, no query.
  exists_.clear();
  EXPECT_FALSE(it::has_live_dependents(*rec::Record::make(library()["Shelf"]), *session_));
  EXPECT_TRUE(exists_.empty());
}

TEST_F(AssociationIntrospection, IsOrphanCountsLiveMembersInOneQuery) {
  struct Case {
    const char* cls;
    std::int64_t id;
    const char* via;
    bool expected;
    std::size_t counts;
    int loads;
  };
  const Case cases[] = {
      {"Shelf", 1, "books", true, 1, 0},   {"Shelf", 2, "books", false, 1, 0}, {"Shelf", 3, "books", true, 1, 0},
      {"Shelf", 4, "books", true, 1, 0},   {"Shelf", 4, "notes", false, 1, 0}, {"Book", 12, "shelves", true, 1, 0},
      {"Topic", 1, "related", false, 1, 0},  // to topic 2, live
      {"Topic", 2, "related", true, 1, 0},   // to topic 3, soft-deleted; topic 1's link to it is not its own
      // The pairs of `tagged` start from the code: from the collection, loaded
      // by one statement.
      {"Shelf", 5, "tagged", false, 0, 1}, {"Shelf", 6, "tagged", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.id) + " " + c.via);
    rec::RecordPtr r = get(c.cls, c.id);
    EXPECT_EQ(it::is_orphan(*r, *session_, c.via), c.expected);
    EXPECT_EQ(counts_.size(), c.counts);
    EXPECT_EQ(loads_, c.loads);
    EXPECT_TRUE(exists_.empty());
    for (const auto& q : counts_)
      EXPECT_NE(q.find(" JOIN " + library()[c.cls].find_relationship(c.via)->secondary->name() + " ON "), std::string::npos) << q;
  }
  // The count comes from the database, not the loaded collection.
  rec::RecordPtr two = get("Shelf", 2);
  ASSERT_EQ(two->get_many("books").size(), 1u);
  connection_->execute("UPDATE book SET deleted_at = '2024-01-02 00:00:00.000000' WHERE id = 11");
  EXPECT_TRUE(it::is_orphan(*two, *session_, "books"));
  // An unknown name fails before any query; a record without a key answers
  // from its (empty) collection.
  counts_.clear();
  loads_ = 0;
  EXPECT_THROW(it::is_orphan(*two, *session_, "volumes"), core::utils::KeyError);
  EXPECT_TRUE(it::is_orphan(*rec::Record::make(library()["Shelf"]), *session_, "books"));
  EXPECT_TRUE(counts_.empty());
  EXPECT_EQ(loads_, 0);
}
