#pragma once

// File-system operations that change what lies at a name: renames that
// refuse or replace an existing target, and a copy that keeps the source's
// permission bits and times. Only the database layer's writing code uses
// them; the read-only program does not contain them.
//
// Every call may be made from any thread; none keeps state. Failures throw
// the OSError kinds of core/utils/errors.hpp with the path concerned as their
// filename. Links are neither followed nor created: a link at `from` is moved
// as the link.

#include <string>

namespace core::platform::fs_write {

// Renames `from` to `to` and never replaces anything at `to`: FileExistsError
// when any entry exists there. Atomic: MoveFileExW without
// MOVEFILE_REPLACE_EXISTING on Windows; renameat2(RENAME_NOREPLACE) elsewhere,
// or link() then unlink() where the file system has no such rename.
void rename_no_replace(const std::string& from, const std::string& to);

// Renames `from` to `to`, replacing a file at `to` atomically (rename(2);
// MoveFileExW with MOVEFILE_REPLACE_EXISTING).
//
// A failed rename of either kind names both paths, as Python's os.rename
// does: filename `from`, filename2 `to`, and the text ends ": <from> -> <to>".
void rename_replace(const std::string& from, const std::string& to);

// Copies the bytes of the regular file `from` into a new file `to` (created
// exclusively: FileExistsError when anything is there), then gives `to` the
// source's permission bits (the read-only attribute on Windows) and its access
// and modification times, as Python's shutil.copy2 does. On a failure after
// `to` was created, `to` is left for the caller to remove.
void copy_file_with_metadata(const std::string& from, const std::string& to);

}  // namespace core::platform::fs_write
