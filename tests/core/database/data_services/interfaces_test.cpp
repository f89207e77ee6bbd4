// The interfaces as compile-time tables, the factory, and the fronts.
#include <gtest/gtest.h>

#include <type_traits>

#include "core/database.hpp"
#include "core/database/data_services.hpp"
#include "svc_fixture.hpp"

namespace ds = core::database::data_services;
namespace db = core::database;
using ds::TxPolicy;

namespace {

// These small types each have the methods of one interface or a mix of them. The table below
// states which interfaces each one satisfies.
struct OnlyTx {
  void transaction_ctx(std::optional<TxPolicy> = std::nullopt) {}
};
struct Tracker {
  bool has_unsaved_changes() const { return false; }
  void mark_change(std::optional<TxPolicy> = std::nullopt) {}
  void mark_change_undone(std::optional<TxPolicy> = std::nullopt) {}
  void mark_synced() {}
};
struct TrackedTx : Tracker, OnlyTx {};
struct Bound {
  // Declared without a body, which is enough because the type is only inspected at compile time
  // and the method is never called.
  db::Workspace& workspace() const;
};
struct Lifecycle {
  void save_workspace() {}
  void discard_workspace() {}
};
// Joins the three parts that a write service needs. It has no transaction_ctx, which shows that
// the write interface does not ask for one.
struct WriteSvc : Tracker, Bound, Lifecycle {};
// Tracker without mark_change_undone. One missing method is enough to fail the whole tracker
// interface.
struct NoUndo {
  bool has_unsaved_changes() const { return false; }
  void mark_change(std::optional<TxPolicy> = std::nullopt) {}
  void mark_synced() {}
};

// Compares all six interfaces with the expected flags at once, so a type that satisfies one too
// many fails just like a type that misses one.
template <class T, bool tracker, bool bound, bool life, bool write, bool tx, bool both>
constexpr bool shapes() {
  return ds::ChangeTrackerInterface<T> == tracker && ds::WorkspaceBoundInterface<T> == bound &&
         ds::WorkspaceLifecycleInterface<T> == life && ds::WriteServiceInterface<T> == write &&
         ds::TxMgrInterface<T> == tx && ds::TxMgrAndChangeTracker<T> == both;
}

//                          tracker bound  life   write  tx     both
static_assert(shapes<OnlyTx, false, false, false, false, true, false>());
static_assert(shapes<Tracker, true, false, false, false, false, false>());
// The combined interface needs both halves: OnlyTx and Tracker each fail it alone, and only their
// union passes.
static_assert(shapes<TrackedTx, true, false, false, false, true, true>());
static_assert(shapes<Bound, false, true, false, false, false, false>());
static_assert(shapes<Lifecycle, false, false, true, false, false, false>());
static_assert(shapes<WriteSvc, true, true, true, true, false, false>());
static_assert(shapes<NoUndo, false, false, false, false, false, false>());
// As in Python: neither the workspace nor its tracker takes a policy.
static_assert(shapes<db::Workspace, false, false, false, false, false, false>());
// The tracker class fails the interface that shares its name, so code constrained on that
// interface cannot be given this class directly.
static_assert(shapes<db::WorkingCopyTracker, false, false, false, false, false, false>());
static_assert(shapes<ds::ReadDataSvcBase, false, false, false, false, true, false>());
static_assert(shapes<ds::WriteDataSvcBase, false, false, false, false, true, false>());

// The fronts offer the modules' own entities.
static_assert(std::is_same_v<ds::ReadDataSvcBase, ds::read_data_svc_base::ReadDataSvcBase>);
// Same type, not merely convertible: a wrapper or derived class in the front would fail. Templates
// are compared through one instantiation, with int.
static_assert(std::is_same_v<db::WriteDataSvcBase, ds::write_data_svc_base::WriteDataSvcBase>);
static_assert(std::is_same_v<db::DataSvcFactory<int>, ds::data_svc_factory::DataSvcFactory<int>>);
static_assert(std::is_same_v<db::ValidationError, ds::db_exceptions::ValidationError>);
static_assert(std::is_same_v<db::Page<int>, ds::db_dtos::Page<int>>);
static_assert(std::is_same_v<db::Workspace, db::workspace::Workspace>);
static_assert(std::is_same_v<db::TxPolicy, ds::db_dtos::TxPolicy>);

}  // namespace

TEST(DataServiceFronts, SameOperations) {
  // Equal addresses prove that the front re-exports the function itself and not a forwarding copy.
  // Taking the address this way also needs each name to have a single overload.
  EXPECT_EQ(&db::column_names, &ds::unique_keys::column_names);
  EXPECT_EQ(&ds::column_names, &ds::unique_keys::column_names);
  EXPECT_EQ(&db::set_corr_id, &ds::call_logging::set_corr_id);
  EXPECT_EQ(&db::save_workspace, &db::workspace::save_workspace);
  EXPECT_EQ(&db::tools::has_live_dependents, &db::tools::db_introspection_tools::has_live_dependents);
  EXPECT_EQ(&db::tools::is_orphan, &db::tools::db_introspection_tools::is_orphan);
}

TEST(DataSvcFactory, CallsTheCreatorEachTimeWithTheSameWorkspace) {
  test_support::ScratchDir dir;
  svc_records::create_tables(dir.path("master.db"));
  db::Workspace ws = db::open_workspace(dir.path("master.db"), [](const std::string& p) {
    return db::make_read_write_engine(p);
  });
  // Records the address that each call receives, which tells the caller's workspace from a copy of
  // it.
  std::vector<const db::Workspace*> seen;
  int calls = 0;
  db::DataSvcFactory<std::shared_ptr<int>> factory(
      [&](db::Workspace& w) {
        seen.push_back(&w);
        // The counter rises before the throw, so the failed call counts too: the two services that
        // follow hold 2 and 3.
        if (++calls == 1) throw core::utils::RuntimeError("first call fails");
        return std::make_shared<int>(calls);
      },
      ws);
  // The creator's exception reaches the caller unchanged, and the factory can still be used
  // afterwards.
  EXPECT_THROW(factory.create_data_service(), core::utils::RuntimeError);
  auto a = factory.create_data_service();
  auto b = factory.create_data_service();
  EXPECT_NE(a, b);
  EXPECT_EQ(*b, 3);
  // Three entries, because the failed call was also given the workspace. They all point at the
  // caller's own object, so that object has to outlive the factory's use.
  EXPECT_EQ(seen, (std::vector<const db::Workspace*>{&ws, &ws, &ws}));
  db::close_workspace(ws);
}
