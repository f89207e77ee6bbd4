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
