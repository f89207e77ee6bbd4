#pragma once

// The file-system part of the platform layer. Paths are UTF-8 (WTF-8 on
// Windows) texts in the platform's own form. Failures throw the OSError kinds
// of core/utils/errors.hpp, with the path as their filename.
//
// Nothing here follows a link unless it says so: MinGW's std::filesystem has
// no link support, so it is not used where a link must not be followed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::platform::fs {

enum class EntryType {
  regular,
  directory,
  symlink,        // a symbolic link (POSIX), or IO_REPARSE_TAG_SYMLINK
  junction,       // IO_REPARSE_TAG_MOUNT_POINT (Windows only)
  reparse_other,  // any other reparse point (Windows only)
  other,          // device, fifo, socket, ...
};

struct Metadata {
  EntryType type = EntryType::other;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;        // whole nanoseconds since 1970-01-01 UTC
  std::uint64_t inode = 0;          // st_ino / the file index; may be 0
  std::uint32_t attributes = 0;     // Windows file attributes; 0 elsewhere
  std::uint32_t reparse_tag = 0;    // Windows reparse tag; 0 elsewhere
  std::uint32_t mode = 0;           // st_mode (POSIX); Python's synthesised mode on Windows

  bool is_regular() const { return type == EntryType::regular; }
  bool is_directory() const { return type == EntryType::directory; }
  // A symbolic link or junction (a name-surrogate reparse point on Windows).
  bool is_link() const;
  // Any reparse point (attribute 0x400) or a symbolic link.
  bool is_reparse_point() const;
  bool is_name_surrogate() const;
};

// Metadata of the path itself (links not followed). Throws FileNotFoundError
// when it does not exist (also when a folder on its way is missing).
// On Windows `mode` is what CPython's os.stat synthesises from the attributes.
Metadata lstat(const std::string& path);
// Metadata of what the path names, following links.
Metadata stat(const std::string& path);
// As lstat/stat, but nullopt for an absent path; other errors throw. "Absent"
// is what pathlib's exists() reads as absent: also a file where a folder is
// expected on the way, a link loop; on Windows "drive not ready" and an
// invalid name.
std::optional<Metadata> lstat_if_exists(const std::string& path);
std::optional<Metadata> stat_if_exists(const std::string& path);
// As lstat, but nullopt only when the entry is missing (its name, or a folder
// on its way, does not exist). Every other failure throws, also a file where
// a folder is expected on the way, a link loop or an invalid name. On Windows,
// where a file on the way reads as a missing path, the nearest existing
// ancestor decides: a folder means missing, anything else the error.
std::optional<Metadata> lstat_unless_missing(const std::string& path);

// The absolute path with symbolic links and junctions followed as far as they
// exist (Python's Path.resolve(strict=False)).
std::string resolve(const std::string& path);
// The absolute form without touching links ("." and ".." folded as text).
std::string absolute(const std::string& path);
std::string current_directory();

// The folder that holds the running executable.
std::string executable_directory();

// Names of the entries of a folder (no "." or ".."), in the order the system
// gives them.
std::vector<std::string> list_directory(const std::string& path);

// Creates a new file exclusively (fails with FileExistsError when anything of
// that name exists) and writes `content` to it. What the creation opened must
// be a file on disk: a device that a name stands for (Windows' "NUL", "CON",
// also as "C:\\cfg\\nul.json") fails with OSError "Not a regular file: <repr>"
// before anything is written to it.
void create_exclusive(const std::string& path, std::string_view content);
// Reads a whole file.
std::string read_file(const std::string& path);
// Reads a whole regular file of at most `limit` bytes. The entry is judged
// before it is opened and again by the open handle, and opening never waits
// (a pipe or a device never blocks the call): OSError "Not a regular file:
// <repr>" for a folder, a device, a pipe, ...; OSError "File larger than
// <limit> bytes: <repr>" when it holds more (no more than limit + 1 bytes are
// read); the OSError kinds for every other failure.
std::string read_regular_file(const std::string& path, std::uint64_t limit);
// Writes a whole file, replacing it (tests and build tools).
void write_file(const std::string& path, std::string_view content);

void make_directory(const std::string& path);           // one level; FileExistsError if present
void make_directories(const std::string& path);         // with missing parents; present is fine
void remove_file(const std::string& path);
void remove_directory(const std::string& path);         // empty folder only
// Renames `from` to `to`, replacing a file of that name (os.replace).
void replace(const std::string& from, const std::string& to);

// Links, for tests and tools. A symbolic link on Windows may need a privilege
// or developer mode; a junction needs neither. Outside Windows there are no
// junctions: create_junction throws OSError.
void create_symlink(const std::string& target, const std::string& link,
                    bool target_is_directory = false);
void create_junction(const std::string& target, const std::string& link);

// Pure path texts, by the platform's rules (Windows: "\" and "/" separate,
// drives and UNC prefixes; POSIX: "/").
char preferred_separator();
bool is_separator(char c);
bool is_absolute(std::string_view path);
std::string join(std::string_view base, std::string_view name);
// The parent as pathlib gives it: "." for a single relative name, the anchor
// for the anchor itself.
std::string parent_path(std::string_view path);
std::string file_name(std::string_view path);   // last component
std::string suffix(std::string_view path);      // ".db" of "a/b.db", "" when none
std::string stem(std::string_view path);
// Folds separators, drops repeated separators and "." components, keeps "..",
// no trailing separator except the root's.
std::string normalize_text(std::string_view path);

}  // namespace core::platform::fs
