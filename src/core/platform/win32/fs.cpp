/*
 * Carries out file system work on Win32: metadata, path resolution, listing, whole-file reading
 * and writing, directories and links. Paths arrive as narrow text and mostly pass through
 * win_path, which widens them and prepares long ones; errors name the path as the caller gave it.
 * The stat functions run query, which fills a Raw, and then to_metadata, which interprets it.
 * resolve relies on final_path, and both writing functions share write_new. Nothing is kept
 * between calls, but relative paths depend on the process's current directory.
 */
#include "core/platform/fs.hpp"
#include "core/platform/native_text.hpp"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <deque>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

#ifndef SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
#define SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE 0x2
#endif
#ifndef IO_REPARSE_TAG_MOUNT_POINT
#define IO_REPARSE_TAG_MOUNT_POINT 0xA0000003L
#endif
#ifndef IO_REPARSE_TAG_SYMLINK
#define IO_REPARSE_TAG_SYMLINK 0xA000000CL
#endif

namespace core::platform::fs {

using utils::throw_winerror;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An embedded NUL would make Win32 see a shorter path, so it is refused before the conversion.
std::wstring wide(std::string_view text) {
  refuse_embedded_nul(text);
  const std::u16string u = utils::to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

std::string narrow(const wchar_t* text, std::size_t length) {
  return utils::from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string narrow(const std::wstring& text) { return narrow(text.data(), text.size()); }

bool has_prefix(const std::wstring& text, const wchar_t* prefix) {
  // Searching backwards from position 0 tries only the start of the text.
  return text.rfind(prefix, 0) == 0;
}

// Owns one handle and closes it at the end of the scope, also when an exception passes. Null and
// INVALID_HANDLE_VALUE both count as no handle, since Win32 functions differ in which they return
// on failure.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  // Closes now; false when closing failed (a write may not have landed).
  bool close() {
    const bool ok = !valid() || CloseHandle(h_);
    // Forgotten even when closing failed, so that the destructor does not try again.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Makes a path absolute by text alone; it need not exist. An empty path comes back unchanged, and
// `original` serves only the error message.
std::wstring full_path_name(const std::wstring& path, const std::string& original) {
  if (path.empty()) return path;
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  for (;;) {
    if (size == 0) throw_winerror(GetLastError(), original);
    std::wstring buffer(size, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (n == 0) throw_winerror(GetLastError(), original);
    // On success n leaves out the closing NUL and is below size. Otherwise it is the size needed,
    // and the loop tries again, since the current directory may have changed between the calls.
    if (n < size) {
      buffer.resize(n);
      return buffer;
    }
    size = n;
  }
}

// The form to hand to Win32: long paths get the "\\?\" prefix (after being
// made absolute, since that form is taken literally).
std::wstring win_path(const std::string& path) {
  std::wstring w = wide(path);
  // The switch comes before the classic limits of 260 characters for a path and 248 for a new
  // directory. Paths already in the "\\?\" or "\\.\" form are left as they are.
  if (w.size() < 240 || has_prefix(w, L"\\\\?\\") || has_prefix(w, L"\\\\.\\")) return w;
  const std::wstring full = full_path_name(w, path);
  if (has_prefix(full, L"\\\\?\\") || has_prefix(full, L"\\\\.\\")) return full;
  // A network path has its own form: "\\server\share\x" becomes "\\?\UNC\server\share\x", with its
  // two leading backslashes dropped.
  if (has_prefix(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::int64_t filetime_to_ns(const FILETIME& ft) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // File times count steps of 100 ns from 1601; the subtraction moves the start to 1970. The value
  // 116444736000000001 gives 100 ns, and earlier times come out negative.
  return (ticks - 116444736000000000LL) * 100;
}

// The mode CPython's os.stat synthesises from the attributes.
std::uint32_t synthesised_mode(DWORD attributes, DWORD file_type, bool as_link) {
  std::uint32_t mode = 0;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    mode = 0040000 | 0111;
  } else if (file_type == FILE_TYPE_CHAR) {
    mode = 0020000;
  } else if (file_type == FILE_TYPE_PIPE) {
    mode = 0010000;
  } else {
    mode = 0100000;
  }
  // Only the read-only attribute decides the write bits: a plain file gets 0100666, a read-only
  // directory 0040555.
  mode |= (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // Replaces the type bits and keeps the permissions: a directory link goes from 0040777 to
  // 0120777.
  if (as_link) mode = (mode & ~0170000u) | 0120000;
  return mode;
}

// What query gathers about a path before it is interpreted. The defaults describe an empty disk
// file, and an index of 0 stands for one that is not known.
struct Raw {
  DWORD attributes = 0;
  DWORD reparse_tag = 0;
  DWORD file_type = FILE_TYPE_DISK;
  std::uint64_t size = 0;
  FILETIME mtime{};
  std::uint64_t index = 0;
};

Metadata to_metadata(const Raw& raw, bool followed) {
  Metadata m;
  m.attributes = raw.attributes;
  // The tag means something only with the reparse attribute, so a leftover value is dropped.
  m.reparse_tag = (raw.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? raw.reparse_tag : 0;
  m.size = raw.size;
  m.mtime_ns = filetime_to_ns(raw.mtime);
  m.inode = raw.index;
  // After following, the entry is typed by its other attributes. If query had to fall back to the
  // link itself, the type is therefore directory or regular, while reparse_tag still shows what
  // was found.
  const bool reparse = !followed && (raw.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  if (reparse && m.reparse_tag == IO_REPARSE_TAG_SYMLINK) {
    m.type = EntryType::symlink;
  } else if (reparse && m.reparse_tag == IO_REPARSE_TAG_MOUNT_POINT) {
    m.type = EntryType::junction;
  } else if (reparse) {
    m.type = EntryType::reparse_other;
  } else if (raw.file_type != FILE_TYPE_DISK) {
    // Tested before the directory attribute, because for devices and pipes query leaves the
    // attributes at 0 and they would pass for regular files.
    m.type = EntryType::other;
  } else if (raw.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    m.type = EntryType::directory;
  } else {
    m.type = EntryType::regular;
  }
  m.mode = synthesised_mode(raw.attributes, raw.file_type, m.type == EntryType::symlink);
  return m;
}

// What FindFirstFileW knows of a path (the fallback when it cannot be opened).
bool find_data(const std::wstring& w, WIN32_FIND_DATAW& data) {
  // Reads the entry in the parent folder, so it can answer where the file itself refuses to be
  // opened.
  HANDLE h = FindFirstFileW(w.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// Fills `raw` for the path; returns 0 or the Windows error.
DWORD query(const std::wstring& w, bool follow, Raw& raw) {
  // Directories can be opened only with backup semantics; the second flag opens a link itself
  // instead of its target.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Handle h(CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!h.valid()) {
    const DWORD error = GetLastError();
    if (follow && error == ERROR_CANT_ACCESS_FILE) {
      // A reparse point the system cannot follow: what it is itself.
      return query(w, false, raw);
    }
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
      WIN32_FIND_DATAW data{};
      if (!find_data(w, data)) return error;
      // The folder entry describes the link, not its target, so it cannot answer a query that
      // follows links.
      if (follow && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return error;
      raw.attributes = data.dwFileAttributes;
      // For a reparse point this field of the entry holds the tag.
      raw.reparse_tag = data.dwReserved0;
      raw.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      raw.mtime = data.ftLastWriteTime;
      // A folder entry carries no file index.
      raw.index = 0;
      return 0;
    }
    return error;
  }
  raw.file_type = GetFileType(h.get());
  // Devices and pipes have no file information to ask for; the other fields keep their defaults
  // and the query counts as a success.
  if (raw.file_type != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info)) return GetLastError();
  raw.attributes = info.dwFileAttributes;
  raw.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  raw.mtime = info.ftLastWriteTime;
  raw.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  if (raw.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      raw.reparse_tag = tag.ReparseTag;
    } else {
      WIN32_FIND_DATAW data{};
      // If this fails too, the tag stays 0 and an unfollowed entry becomes reparse_other.
      if (find_data(w, data)) raw.reparse_tag = data.dwReserved0;
    }
  }
  return 0;
}

// The errors that mean "there is nothing there" (as pathlib's exists() reads them).
bool is_absence(DWORD e) {
  // Access denied is not among them: something may be there, so the caller gets the error and not
  // "absent".
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_NOT_READY ||
         e == ERROR_INVALID_NAME || e == ERROR_CANT_RESOLVE_FILENAME || e == ERROR_BAD_NETPATH ||
         e == ERROR_BAD_NET_NAME;
}

// With `absent_ok` false the result always holds a value, because every failure throws; lstat and
// stat dereference it on that ground.
std::optional<Metadata> stat_impl(const std::string& path, bool follow, bool absent_ok) {
  Raw raw;
  const DWORD error = query(win_path(path), follow, raw);
  if (error != 0) {
    if (absent_ok && is_absence(error)) return std::nullopt;
    throw_winerror(error, path);
  }
  return to_metadata(raw, follow);
}

// The final path of what exists at `w` (links followed), without the "\\?\"
// prefix; 0 or the Windows error.
DWORD final_path(const std::wstring& w, std::wstring& out) {
  // No access rights are requested, which is enough to ask for the name and also opens files that
  // refuse reading.
  Handle h(CreateFileW(w.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr));
  if (!h.valid()) return GetLastError();
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring buffer(size, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h.get(), buffer.data(), size,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) {
      const DWORD error = GetLastError();
      // Some systems say "more data" instead of the size they need.
      if (error != ERROR_MORE_DATA || size >= 32768) return error;
      // Room for the longest path Windows allows. It is tried once; the same error at this size is
      // returned.
      size = 32768;
      continue;
    }
    if (n < size) {
      buffer.resize(n);
      out = std::move(buffer);
      return 0;
    }
    // One character to spare beyond the length reported.
    size = n + 1;
  }
}

std::wstring strip_prefix(const std::wstring& path) {
  // Tested first, because the shorter prefix matches as well: "\\?\UNC\server\share" has to become
  // "\\server\share", not "UNC\server\share".
  if (has_prefix(path, L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (has_prefix(path, L"\\\\?\\")) return path.substr(4);
  return path;
}

void write_all(HANDLE h, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    // WriteFile takes a 32-bit count, so content above 1 GiB goes out in several pieces.
    const DWORD chunk = content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!WriteFile(h, content.data(), chunk, &written, nullptr)) throw_winerror(GetLastError(), path);
    content.remove_prefix(written);
  }
}

std::string not_regular_text(const std::string& path) {
  return "Not a regular file: " + utils::py_repr(path);
}

std::string too_large_text(const std::string& path, std::uint64_t limit) {
  return "File larger than " + std::to_string(limit) + " bytes: " + utils::py_repr(path);
}

// Creates the file and writes all of its content. `disposition` is CREATE_NEW, which refuses an
// existing path, or CREATE_ALWAYS, which empties an existing file; the device check and the
// clean-up below apply only to the first.
void write_new(const std::string& path, std::string_view content, DWORD disposition) {
  const std::wstring w = win_path(path);
  Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) throw_winerror(GetLastError(), path);
  // A reserved device name ("NUL", "COM1", also with a folder and a suffix)
  // opens the device instead of creating a file: nothing is written to it.
  if (disposition == CREATE_NEW && GetFileType(h.get()) != FILE_TYPE_DISK) {
    throw utils::OSError(not_regular_text(path));
  }
  try {
    write_all(h.get(), content, path);
  } catch (...) {
    // Only CREATE_NEW proves that this call made the file, so only then is a partly written one
    // deleted.
    if (disposition == CREATE_NEW) {
      // The handle does not share deletion, so DeleteFileW would fail while it is open.
      h.close();
      DeleteFileW(w.c_str());
    }
    throw;
  }
  // Closed explicitly, because the destructor would hide a failure.
  if (!h.close()) throw_winerror(GetLastError(), path);
}

}  // namespace

Metadata lstat(const std::string& path) { return *stat_impl(path, false, false); }
Metadata stat(const std::string& path) { return *stat_impl(path, true, false); }
std::optional<Metadata> lstat_if_exists(const std::string& path) { return stat_impl(path, false, true); }
std::optional<Metadata> stat_if_exists(const std::string& path) { return stat_impl(path, true, true); }

// Stricter than lstat_if_exists: only a missing name or a missing folder on the way gives nullopt,
// while errors such as an unreachable network share throw. For "a\b\c" the result is nullopt when
// "a" is a folder without "b", but the error is thrown when "a\b" is a regular file.
std::optional<Metadata> lstat_unless_missing(const std::string& path) {
  Raw raw;
  const DWORD error = query(win_path(path), false, raw);
  if (error == 0) return to_metadata(raw, false);
  if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (error != ERROR_PATH_NOT_FOUND) throw_winerror(error, path);
  // A missing folder on the way, or a file where a folder is expected: the
  // nearest ancestor that exists tells them apart.
  std::string ancestor = normalize_text(path);
  for (;;) {
    const std::string parent = parent_path(ancestor);
    // No ancestor is left to ask, so the path counts as missing.
    if (parent == ancestor || parent.empty() || parent == ".") return std::nullopt;
    ancestor = parent;
    Raw above;
    const DWORD e = query(win_path(ancestor), false, above);
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) continue;
    // Reported under the path that was asked for, not the ancestor.
    if (e != 0) throw_winerror(e, path);
    const Metadata m = to_metadata(above, false);
    // A link or junction counts as a folder here: what is missing then lies behind it.
    if (m.is_directory() || m.is_reparse_point()) return std::nullopt;
    throw_winerror(error, path);
  }
}

std::string current_directory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  for (;;) {
    if (size == 0) throw_winerror(GetLastError());
    std::wstring buffer(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, buffer.data());
    if (n == 0) throw_winerror(GetLastError());
    // As in full_path_name, n reaches size only when the directory changed to a longer one between
    // the calls.
    if (n < size) {
      buffer.resize(n);
      return narrow(buffer);
    }
    size = n;
  }
}

std::string absolute(const std::string& path) {
  // full_path_name would hand an empty path back unchanged.
  if (path.empty()) return current_directory();
  return narrow(full_path_name(wide(path), path));
}

// Finds the longest leading part of the path that can be opened, takes its final name with links
// followed, and puts the remaining names back. If "C:\link" leads to "D:\data" and holds no "new",
// then "C:\link\new\x.txt" gives "D:\data\new\x.txt".
std::string resolve(const std::string& path) {
  const std::wstring original = wide(path);
  // A caller who wrote the "\\?\" prefix gets it back in the final path.
  const bool had_prefix = has_prefix(original, L"\\\\?\\");
  std::string current = absolute(path);
  std::deque<std::string> rest;
  std::wstring final;
  for (;;) {
    const DWORD error = final_path(win_path(current), final);
    if (error == 0) {
      current = narrow(had_prefix ? final : strip_prefix(final));
      break;
    }
    // The errors after which a shorter prefix is tried, as CPython's
    // non-strict realpath has them; any other error propagates.
    switch (error) {
      case ERROR_INVALID_FUNCTION: case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND:
      case ERROR_ACCESS_DENIED: case ERROR_NOT_READY: case ERROR_SHARING_VIOLATION:
      case ERROR_NOT_SUPPORTED: case ERROR_BAD_NET_NAME:
      case ERROR_INVALID_PARAMETER: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
      case ERROR_CANT_ACCESS_FILE: case ERROR_CANT_RESOLVE_FILENAME:
      // Wine cannot name a final path beyond MAX_PATH: a shorter prefix does.
      case ERROR_MORE_DATA:
        break;
      default:
        throw_winerror(error, path);
    }
    const std::string parent = parent_path(current);
    const std::string name = file_name(current);
    if (name.empty() || parent == current) break;  // nothing of it exists
    // Names are taken off the end, so adding each at the front keeps their order: first "x.txt",
    // then "new" before it.
    rest.push_front(name);
    current = parent;
  }
  for (const auto& name : rest) current = join(current, name);
  return current;
}

std::string executable_directory() {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring buffer(size, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0) throw_winerror(GetLastError());
    // A buffer that is too small is filled with a cut-off path and n equals size. The length
    // needed is not told, so the size is doubled.
    if (n < size) {
      buffer.resize(n);
      return parent_path(narrow(strip_prefix(buffer)));
    }
    size *= 2;
  }
}

std::vector<std::string> list_directory(const std::string& path) {
  // Windows matches "*.*" with every name, also one without a dot.
  const std::string pattern = join(path.empty() ? std::string(".") : path, "*.*");
  WIN32_FIND_DATAW data{};
  HANDLE h = FindFirstFileExW(win_path(pattern).c_str(), FindExInfoBasic, &data,
                              FindExSearchNameMatch, nullptr, 0);
  std::vector<std::string> names;
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An ordinary empty folder still lists "." and "..", but an empty drive root has neither and
    // reports this error. A folder that does not exist gives another error, which throws.
    if (error == ERROR_FILE_NOT_FOUND) return names;
    throw_winerror(error, path);
  }
  for (;;) {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(narrow(name));
    if (!FindNextFileW(h, &data)) {
      // Saved before FindClose, which may overwrite it. Only ERROR_NO_MORE_FILES is the normal
      // end; otherwise the list would be incomplete, so the call throws.
      const DWORD error = GetLastError();
      FindClose(h);
      if (error == ERROR_NO_MORE_FILES) break;
      throw_winerror(error, path);
    }
  }
  return names;
}

void create_exclusive(const std::string& path, std::string_view content) {
  // The check for an existing file and the creation are one step, so of two callers at the same
  // time only one succeeds.
  write_new(path, content, CREATE_NEW);
}

// Reads until the end with no limit and no check of the kind of file; read_regular_file has both.
std::string read_file(const std::string& path) {
  Handle h(CreateFileW(win_path(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) throw_winerror(GetLastError(), path);
  std::string out;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      throw_winerror(GetLastError(), path);
    }
    if (n == 0) break;
    out.append(buffer.data(), n);
  }
  return out;
}

// Checks the path first, so that a device or pipe is not opened at all, and then the open handle,
// since the path may name something else by then. A missing file passes the first check and gets
// its error from CreateFileW.
std::string read_regular_file(const std::string& path, std::uint64_t limit) {
  if (const auto m = stat_if_exists(path); m && !m->is_regular()) {
    throw utils::OSError(not_regular_text(path));
  }
  Handle h(CreateFileW(win_path(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.valid()) throw_winerror(GetLastError(), path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h.get()) != FILE_TYPE_DISK) throw utils::OSError(not_regular_text(path));
  if (!GetFileInformationByHandle(h.get(), &info)) throw_winerror(GetLastError(), path);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw utils::OSError(not_regular_text(path));
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  // A file of exactly `limit` bytes is accepted.
  if (size > limit) throw utils::OSError(too_large_text(path, limit));
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      throw_winerror(GetLastError(), path);
    }
    if (n == 0) break;
    out.append(buffer.data(), n);
    // The file may grow after its size was taken, so the limit is checked again after each piece.
    if (out.size() > limit) throw utils::OSError(too_large_text(path, limit));
  }
  return out;
}

void write_file(const std::string& path, std::string_view content) {
  // Existing content is gone once the file is open, and a failure while writing does not bring it
  // back.
  write_new(path, content, CREATE_ALWAYS);
}

// The parent must exist, and a path that already exists is an error; make_directories accepts both
// cases.
void make_directory(const std::string& path) {
  if (!CreateDirectoryW(win_path(path).c_str(), nullptr)) throw_winerror(GetLastError(), path);
}

void make_directories(const std::string& path) {
  const auto present = stat_if_exists(path);
  if (present && present->is_directory()) return;
  const std::string parent = parent_path(path);
  // Creates missing parents first, from the top down; the comparison ends the recursion at a root.
  // The parent is looked up without following links, so a link whose target is missing counts as
  // present and is not created again.
  if (parent != normalize_text(path) && !lstat_if_exists(parent)) make_directories(parent);
  if (!CreateDirectoryW(win_path(path).c_str(), nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
      // Someone else may have created the directory since the first look; that is a success, but a
      // file of that name is not.
      const auto now = stat_if_exists(path);
      if (now && now->is_directory()) return;
    }
    throw_winerror(error, path);
  }
}

void remove_file(const std::string& path) {
  if (!DeleteFileW(win_path(path).c_str())) throw_winerror(GetLastError(), path);
}

void remove_directory(const std::string& path) {
  // Windows removes only an empty directory; for a junction it removes the junction and leaves the
  // target alone.
  if (!RemoveDirectoryW(win_path(path).c_str())) throw_winerror(GetLastError(), path);
}

void replace(const std::string& from, const std::string& to) {
  // Without the flag that allows copying, a file is not moved to another volume; the call fails
  // instead.
  if (!MoveFileExW(win_path(from).c_str(), win_path(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw_winerror(GetLastError(), from, to);
  }
}

void create_symlink(const std::string& target, const std::string& link, bool target_is_directory) {
  // The target is stored as written, without win_path, so a relative one stays relative to the
  // link's folder.
  const std::wstring t = wide(target);
  const std::wstring l = win_path(link);
  // The kind is fixed when the link is made; Windows does not derive it from the target.
  const DWORD kind = target_is_directory ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
  BOOL ok = CreateSymbolicLinkW(l.c_str(), t.c_str(), kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!ok && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Systems before the unprivileged flag refuse it.
    ok = CreateSymbolicLinkW(l.c_str(), t.c_str(), kind);
  }
  if (!ok) throw_winerror(GetLastError(), link);
  // Some systems (Wine) report success without creating anything.
  if (!lstat_if_exists(link)) throw_winerror(ERROR_NOT_SUPPORTED, link);
}

// Makes an empty directory and then turns it into a junction by attaching the reparse buffer. The
// target is made absolute first, because a mount point cannot hold a relative one.
void create_junction(const std::string& target, const std::string& link) {
  // A mount-point reparse buffer: tag, data length, reserved, then the
  // substitute name ("\??\" + absolute target) and the print name.
  const std::wstring print = strip_prefix(wide(absolute(target)));
  const std::wstring substitute = L"\\??\\" + print;
  // Both names are stored with a closing NUL. For "C:\d" the substitute name has 8 characters and
  // the print name 4, so this is (8 + 1 + 4 + 1) * 2 = 28 bytes, data_length is 36 and the buffer
  // 44.
  const std::size_t names_bytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  const std::size_t data_length = 8 + names_bytes;
  // The zero fill supplies the reserved field and both closing NULs, which the copies below leave
  // out.
  std::vector<BYTE> buffer(8 + data_length, 0);
  auto put16 = [&](std::size_t at, std::size_t value) {
    const WORD v = static_cast<WORD>(value);
    std::memcpy(buffer.data() + at, &v, sizeof v);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, sizeof tag);
  put16(4, data_length);
  put16(8, 0);                                              // substitute name offset
  put16(10, substitute.size() * sizeof(wchar_t));          // substitute name length
  // The name offsets count from byte 16, where the names begin: in the example the print name is
  // at 18, after 16 bytes of text and a NUL.
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));    // print name offset
  put16(14, print.size() * sizeof(wchar_t));               // print name length
  std::memcpy(buffer.data() + 16, substitute.data(), substitute.size() * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.data(),
              print.size() * sizeof(wchar_t));

  const std::wstring l = win_path(link);
  if (!CreateDirectoryW(l.c_str(), nullptr)) throw_winerror(GetLastError(), link);
  // The flags open the directory itself, which setting the reparse point requires.
  Handle h(CreateFileW(l.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  DWORD error = 0;
  if (!h.valid()) {
    error = GetLastError();
  } else {
    DWORD returned = 0;
    if (!DeviceIoControl(h.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                         static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr)) {
      error = GetLastError();
    }
  }
  if (error != 0) {
    // The handle is closed before the removal, so that the new directory can go at once. `error`
    // was saved earlier because both calls may change the last error.
    h.close();
    RemoveDirectoryW(l.c_str());
    throw_winerror(error, link);
  }
}

}  // namespace core::platform::fs
