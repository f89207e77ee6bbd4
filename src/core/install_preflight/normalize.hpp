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
// SnapshotError "<kind>: <message>" when the engine fails for a reason of the
// copy's surroundings, which says nothing about the user's database: an I/O
// error of any kind, a full disk, a copy that cannot be opened, no memory, a
// read-only or locked copy, a refused access, an interrupt (result codes
// IOERR, FULL, CANTOPEN, NOMEM, READONLY, BUSY, LOCKED, PERM, INTERRUPT,
// NOLFS, AUTH). SnapshotIntegrityError "<kind>: <message>" for every other
// engine error (not a database, an unsupported file format, a malformed
// schema or page, ...) and "SQLite integrity check failed: ..." when the
// check reports problems.
void normalize_snapshot(const std::string& snapshot);

}  // namespace core::install_preflight::snapshot
