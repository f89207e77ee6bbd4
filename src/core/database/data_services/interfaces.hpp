#pragma once

// The structural interfaces that use cases built on the data services are
// written against, as concepts: a type satisfies one when it has the members
// with these names and shapes, checked when the program is built. Nothing
// tests membership at run time and no type declares what it implements.
//
// ChangeTrackerInterface: `has_unsaved_changes()` on a const object, and
// `mark_change`, `mark_change_undone` each callable with no argument and with
// an optional TxPolicy, and `mark_synced()`. Workspace and WorkingCopyTracker
// take no policy, so neither has this shape. WorkspaceBoundInterface:
// `workspace()` giving the Workspace. WorkspaceLifecycleInterface:
// `save_workspace()`, `discard_workspace()`. TxMgrInterface:
// `transaction_ctx()` and `transaction_ctx(policy)` (the data-service bases
// have it). WriteServiceInterface and TxMgrAndChangeTracker combine them.
// Header only; no state.

#include <concepts>
#include <optional>

#include "core/database/data_services/db_dtos.hpp"
#include "core/database/workspace.hpp"

namespace core::database::data_services::interfaces {

using db_dtos::TxPolicy;

template <class T>
concept ChangeTrackerInterface = requires(T& t, const T& ct, std::optional<TxPolicy> policy) {
  { ct.has_unsaved_changes() } -> std::convertible_to<bool>;
  t.mark_change();
  t.mark_change(policy);
  t.mark_change_undone();
  t.mark_change_undone(policy);
  t.mark_synced();
};

template <class T>
concept WorkspaceBoundInterface = requires(const T& ct) {
  { ct.workspace() } -> std::convertible_to<const workspace::Workspace&>;
};

template <class T>
concept WorkspaceLifecycleInterface = requires(T& t) {
  t.save_workspace();
  t.discard_workspace();
};

template <class T>
concept WriteServiceInterface = ChangeTrackerInterface<T> && WorkspaceBoundInterface<T> && WorkspaceLifecycleInterface<T>;

template <class T>
concept TxMgrInterface = requires(T& t, std::optional<TxPolicy> policy) {
  t.transaction_ctx();
  t.transaction_ctx(policy);
};

template <class T>
concept TxMgrAndChangeTracker = ChangeTrackerInterface<T> && TxMgrInterface<T>;

}  // namespace core::database::data_services::interfaces
