#pragma once

// Recovery and consolidation of a snapshot copy.

#include <string>

#include "core/install_preflight/snapshot_workspace.hpp"

namespace core::install_preflight::snapshot {

// Brings the main copy of a capture to its committed state (a copied hot
// journal rolled back, a copied write-ahead log checkpointed into it), checks
// its integrity and leaves it as one file in rollback-journal mode. Only the
// copy is opened, read-write.
//
// SnapshotIntegrityError when the copy is malformed, is not a database or
// fails the integrity check; SnapshotError "<kind>: <message>" for any other
// failure of the engine on the copy (it cannot be opened, read or written,
// the disk is full, ...), which says nothing about the user's database.
void normalize_snapshot(const std::string& snapshot);

}  // namespace core::install_preflight::snapshot
