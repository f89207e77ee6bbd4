// Community links on a catalog file made by the shipped baseline: the marks
// from every state (fields written, fields kept, times between clock
// readings), the key, and the partial unique index over community ids.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"

namespace {

namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
namespace uu = core::utils::uuid;
namespace dt = core::utils::datetime;
using vxl_shared::component_catalog::models::community_link::CatalogEntityType;
using vxl_shared::component_catalog::models::community_link::CommunityLink;
using vxl_shared::component_catalog::models::community_link::MarkLinkedOptions;
using vxl_shared::contracts::catalog::enums::CommunityLinkState;

// Pads n in decimal to twelve digits, so id(100) ends in 000000000100 and the same digits show up
// in SQL's hex() output and in x'...' literals. The text is 36 characters plus the terminator,
// which fits the buffer.
uu::Uuid id(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "01900000-0000-7000-8000-%012d", n);
  return uu::parse(text);
}

// A fixed past time. It lies before the clock readings the tests take, so a time field that a mark
// should have renewed but did not fails the check against t0.
dt::DateTime earlier() { return dt::make_datetime({2025, 1, 2}, dt::make_time(3, 4, 5, 6, 0)); }

// A link that holds a value in every field a mark may touch.
std::shared_ptr<CommunityLink> full_link(const std::string& state) {
  // The ids 1 to 3 and the "-0" texts differ from what the marks below write (ids 20 and 30, "h1",
  // an empty snapshot). A kept field can therefore not be mistaken for a written one.
  return CommunityLink::create({{"entity_type", std::string("spec")},
                                {"local_uid", id(1)},
                                {"community_uid", id(2)},
                                {"link_state", state},
                                {"submission_uid", id(3)},
                                {"submitted_at", earlier()},
                                {"resolved_at", earlier()},
                                {"community_snapshot_id", std::string("snap-0")},
                                {"local_content_hash", std::string("local-0")},
                                {"community_content_hash", std::string("community-0")}});
}

// The fields compared before and after a mark. The key parts, entity_type and local_uid, are not
// among them. The order matters only in that the test pairs this list with its saved values by
// index.
const std::vector<std::string>& fields() {
  static const std::vector<std::string> f = {"community_uid",         "link_state",         "submission_uid",
                                             "submitted_at",          "resolved_at",        "community_snapshot_id",
                                             "local_content_hash",    "community_content_hash"};
  return f;
}

// Runs eight marks from six states, each on a fresh link without a session, so 48 independent
// cases. After a mark each listed field must be the new state, a time between two clock readings,
// a value named in `written`, or exactly what it was before.
TEST(CommunityLinkMarks, EachMarkFromEachState) {
  struct Mark {
    const char* name;
    std::function<void(CommunityLink&)> run;
    // The state after the mark, the same whichever state the link started from.
    std::string state;
    // A null Datum here means that the mark clears the field; a field that is missing here must
    // keep its old value.
    std::vector<std::pair<std::string, rec::Datum>> written;  // besides the clock field
    // Pending marks stamp submitted_at and the others resolved_at. The time field not named here
    // is compared like an ordinary one and so must still hold earlier().
    const char* clock_field;
  };
  // An option left out keeps the stored snapshot or hash, while an empty snapshot string counts as
  // given and is written. A missing community id or submission id is different: it overwrites the
  // old id with null.
  const std::vector<Mark> marks = {
      {"pending", [](CommunityLink& l) { l.mark_pending_submission(id(30)); }, "pending_submission",
       {{"submission_uid", id(30)}}, "submitted_at"},
      {"pending without id", [](CommunityLink& l) { l.mark_pending_submission(std::nullopt); }, "pending_submission",
       {{"submission_uid", rec::Datum()}}, "submitted_at"},
      {"linked alone", [](CommunityLink& l) { l.mark_linked(id(20)); }, "linked", {{"community_uid", id(20)}},
       "resolved_at"},
      {"linked without id", [](CommunityLink& l) { l.mark_linked(std::nullopt); }, "linked",
       {{"community_uid", rec::Datum()}}, "resolved_at"},
      {"linked with empty snapshot",
       [](CommunityLink& l) { l.mark_linked(id(20), MarkLinkedOptions{.community_snapshot_id = std::string("")}); },
       "linked", {{"community_uid", id(20)}, {"community_snapshot_id", std::string("")}}, "resolved_at"},
      {"linked with hash only",
       [](CommunityLink& l) { l.mark_linked(id(20), MarkLinkedOptions{.community_content_hash = std::string("h1")}); },
       "linked", {{"community_uid", id(20)}, {"community_content_hash", std::string("h1")}}, "resolved_at"},
      {"rejected", [](CommunityLink& l) { l.mark_rejected(); }, "rejected", {}, "resolved_at"},
      {"conflict", [](CommunityLink& l) { l.mark_conflict(); }, "conflict", {}, "resolved_at"},
  };
  for (const auto state : {CommunityLinkState::unlinked, CommunityLinkState::pending_submission,
                           CommunityLinkState::linked, CommunityLinkState::rejected, CommunityLinkState::conflict,
                           CommunityLinkState::possible_match}) {
    for (const auto& mark : marks) {
      const std::string from(vxl_shared::contracts::catalog::enums::value(state));
      SCOPED_TRACE(from + " / " + mark.name);
      auto link = full_link(from);
      std::vector<rec::Datum> before;
      // Copies the values, since the mark changes the link in place and the old ones are needed
      // afterwards.
      for (const auto& f : fields()) before.push_back(link->get(f));
      const auto t0 = dt::utc_now();
      mark.run(*link);
      const auto t1 = dt::utc_now();
      for (std::size_t i = 0; i < fields().size(); ++i) {
        const auto& f = fields()[i];
        SCOPED_TRACE(f);
        const rec::Datum& now = link->get(f);
        if (f == "link_state") {
          EXPECT_EQ(std::get<std::string>(now), mark.state);
        } else if (f == mark.clock_field) {
          const auto& t = std::get<dt::DateTime>(now);
          // The offset is optional, so its presence is asserted before it is dereferenced on the
          // next line.
          ASSERT_TRUE(t.time.utc_offset_seconds);
          EXPECT_EQ(*t.time.utc_offset_seconds, 0);
          // Equal times pass, because a coarse clock may give the same reading before, during and
          // after the mark.
          EXPECT_LE(dt::compare(t0, t), 0);
          EXPECT_LE(dt::compare(t, t1), 0);
        } else {
          // Starts from the old value and lets an entry of `written` replace it. For "linked /
          // rejected" nothing replaces it, so community_uid must still be id(2) and submitted_at
          // still earlier().
          const rec::Datum* expected = &before[i];
          for (const auto& [k, v] : mark.written)
            if (k == f) expected = &v;
          EXPECT_TRUE(rec::datum_equal(now, *expected)) << rec::datum_repr(now);
        }
      }
    }
  }
}

// The enum and its text give the same key. Text is taken as it stands, neither folded nor checked:
// "SPEC" stays "SPEC" and makes a different key from "spec".
TEST(CommunityLinkMarks, MakeKey) {
  const auto u = id(7);
  EXPECT_EQ(CommunityLink::make_key(CatalogEntityType::spec, u), std::make_pair(std::string("spec"), u));
  EXPECT_EQ(CommunityLink::make_key(std::string("spec"), u), std::make_pair(std::string("spec"), u));
  EXPECT_EQ(CommunityLink::make_key(std::string("SPEC"), u), std::make_pair(std::string("SPEC"), u));
}

class CommunityLinkFile : public catalog_test::CatalogFile {};

// Stores four links, marks two of them with the same community id, then tries a third link that
// breaks the index. The final lookups show that the refused insert left the stored links as they
// were.
TEST_F(CommunityLinkFile, StoredMarksAndTheCommunityIdIndex) {
  const auto k = id(100);
  {
    auto s = session();
    // a and b share the local uid id(1); the entity type is part of the key, so both can be
    // stored.
    auto a = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", id(1)}});
    auto b = CommunityLink::create({{"entity_type", std::string("manufacturer")}, {"local_uid", id(1)}});
    auto n1 = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", id(2)}});
    auto n2 = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", id(3)}, {"link_state", rec::Datum()}});
    // The default state is not filled in at creation. It appears when the link is written, also
    // for n2, whose state was given as an explicit null.
    EXPECT_EQ(a->link_state(), std::nullopt);
    const auto t0 = dt::utc_now();
    for (const auto& l : {a, b, n1, n2}) s->add(l);
    s->commit();
    const auto t1 = dt::utc_now();
    EXPECT_EQ(a->link_state(), "unlinked");
    EXPECT_EQ(n2->link_state(), "unlinked");
    EXPECT_LE(dt::compare(t0, *a->created_at()), 0);
    EXPECT_LE(dt::compare(*a->created_at(), std::get<dt::DateTime>(a->get("updated_at"))), 0);
    EXPECT_LE(dt::compare(std::get<dt::DateTime>(a->get("updated_at")), t1), 0);
    a->mark_linked(k, MarkLinkedOptions{.community_snapshot_id = std::string("snap")});
    b->mark_linked(k);  // another kind may hold the same community id
    s->commit();
    a->mark_rejected();  // keeps its community id, which stays taken
    s->commit();
    EXPECT_EQ(a->community_uid(), k);
  }
  // Only a matches: b is a manufacturer, and n1 and n2 have no community id. The state is the
  // rejection, while the snapshot and the id are still those of the earlier linking.
  EXPECT_EQ(column("SELECT link_state || '|' || community_snapshot_id || '|' || hex(community_uid) FROM community_link "
                   "WHERE entity_type = 'model' AND community_uid IS NOT NULL"),
            (std::vector<std::optional<std::string>>{"rejected|snap|01900000000070008000000000000100"}));
  // These are n1 and n2, two models without a community id, which the unique index lets stand side
  // by side.
  EXPECT_EQ(column("SELECT count(*) FROM community_link WHERE community_uid IS NULL").front(), "2");
  // A stored time such as '2025-01-01 00:00:00.000000' has 26 characters. The two rows are a and b
  // through resolved_at; marking a twice still leaves one row.
  EXPECT_EQ(column("SELECT count(*) FROM community_link WHERE length(submitted_at) = 26 OR length(resolved_at) = 26").front(),
            "2");
  auto s = session();
  // The local uid is new, so the primary key is free and only the community id, held by the
  // rejected link a, can collide.
  auto c = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", id(9)}});
  c->mark_linked(k);
  s->add(c);
  try {
    s->flush();
    FAIL();
  } catch (const sqlite::SqliteError& e) {
    EXPECT_STREQ(e.type_name(), "IntegrityError");
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: community_link.entity_type, community_link.community_uid");
  }
  // Drops the refused link, so the lookup and the count of four below see only a, b, n1 and n2.
  s->rollback();
  // The key finds the link.
  const auto key = CommunityLink::make_key(CatalogEntityType::model, id(1));
  auto found = std::static_pointer_cast<CommunityLink>(s->get(CommunityLink::class_mapper(), {key.first, key.second}));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->link_state(), "rejected");
  // Linking and rejecting stamp resolved_at only, so a link that was never pending has no
  // submission time.
  EXPECT_FALSE(found->submitted_at());
  EXPECT_EQ(count("community_link"), 4);
}

TEST_F(CommunityLinkFile, AnUnknownStoredKindFailsOnLoad) {
  {
    // Writes past the records, which is how a kind that the enum does not know gets into the
    // table. The connection closes at the end of the block, before the session reads.
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    c.execute("INSERT INTO community_link (entity_type, local_uid, link_state, created_at, updated_at) VALUES "
              "('SPEC', x'01900000000070008000000000000001', 'unlinked', '2025-01-01 00:00:00.000000', "
              "'2025-01-01 00:00:00.000000')");
  }
  auto s = session();
  // The kind is matched with its case, so 'SPEC' is not taken for 'spec'. The error comes while
  // the records are being loaded, not when a field is read later.
  EXPECT_THROW(s->scalars(rec::Select::records(CommunityLink::class_mapper())), core::utils::LookupError);
}

}  // namespace
