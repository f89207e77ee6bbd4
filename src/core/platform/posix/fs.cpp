/*
 * Carries out the file-system layer on POSIX: metadata, path resolution, folder listing,
 * whole-file reads and writes, creation and removal. The stat functions turn system records into
 * Metadata through from_stat and differ in whether they follow links and which errors count as
 * absence. resolve() walks the links with join_real and then applies the shared text rules.
 * Descriptors are held by FdCloser, so a throw on the way still closes them. System errors are
 * thrown from errno, and no state is kept between calls.
 */
#include "core/platform/fs.hpp"
#include "core/platform/native_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace core::platform::fs {

namespace {

}  // namespace
using utils::throw_errno;
namespace {

// Pipes, sockets and devices all become `other`. The Windows-only fields for attributes and
// reparse tag keep their defaults.
Metadata from_stat(const struct stat& st) {
  Metadata m;
  if (S_ISREG(st.st_mode)) {
    m.type = EntryType::regular;
  } else if (S_ISDIR(st.st_mode)) {
    m.type = EntryType::directory;
  } else if (S_ISLNK(st.st_mode)) {
    m.type = EntryType::symlink;
  } else {
    m.type = EntryType::other;
  }
  m.size = static_cast<std::uint64_t>(st.st_size);
  // Widened before multiplying so the product is computed in 64 bits: 2 s and 5 ns give
  // 2000000005.
  m.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  m.inode = static_cast<std::uint64_t>(st.st_ino);
  m.mode = static_cast<std::uint32_t>(st.st_mode);
  return m;
}

// The errors that mean "there is nothing there" (as pathlib's exists() reads them).
bool is_absence(int e) { return e == ENOENT || e == ENOTDIR || e == EBADF || e == ELOOP; }

std::optional<Metadata> stat_impl(const std::string& path, bool follow, bool absent_ok) {
  struct stat st {};
  const int rc = follow ? ::stat(c_text(path), &st) : ::lstat(c_text(path), &st);
  if (rc != 0) {
    const int e = errno;
    if (absent_ok && is_absence(e)) return std::nullopt;
    throw_errno(e, path);
  }
  return from_stat(st);
}

std::string read_link(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(c_text(path), buffer.data(), buffer.size());
    if (n < 0) throw_errno(errno, path);
    // readlink cuts a long text silently and adds no terminator, so a completely filled buffer may
    // hold only part of it. Only a shorter result is accepted; a text of 256 bytes is read again
    // with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// "/a/b" -> ("/a", "b"), as posixpath.split.
std::pair<std::string, std::string> split_last(const std::string& path) {
  const std::size_t i = path.rfind('/');
  std::string head = i == std::string::npos ? std::string() : path.substr(0, i + 1);
  std::string tail = i == std::string::npos ? path : path.substr(i + 1);
  // A head made only of slashes is kept, so "/b" splits into "/" and "b" rather than losing the
  // root.
  if (!head.empty() && head.find_first_not_of('/') != std::string::npos) {
    while (!head.empty() && head.back() == '/') head.pop_back();
  }
  return {head, tail};
}

std::string join_posix(const std::string& a, const std::string& b) {
  if (!b.empty() && b.front() == '/') return b;
  if (a.empty() || a.back() == '/') return a + b;
  return a + "/" + b;
}

// posixpath's non-strict realpath walk: links are followed by their text even
// when what they name is missing; a loop leaves the rest unresolved.
std::pair<std::string, bool> join_real(std::string path, std::string rest,
                                       std::map<std::string, std::optional<std::string>>& seen) {
  // An absolute text restarts at the root, both for the first call and for a link whose target is
  // absolute.
  if (!rest.empty() && rest.front() == '/') {
    rest.erase(0, 1);
    path.assign(1, '/');
  }
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string name = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    // Applied after the links before it were resolved, so "link/.." is the parent of the link's
    // target, not the folder holding the link. At the root it stays at the root.
    if (name == "..") {
      if (!path.empty()) {
        auto [head, tail] = split_last(path);
        path = head;
        if (tail == "..") path = join_posix(join_posix(path, ".."), "..");
      } else {
        path = "..";
      }
      continue;
    }
    const std::string newpath = join_posix(path, name);
    struct stat st {};
    // A failed lstat counts as "no link", so a missing name is simply appended.
    const bool is_link = ::lstat(c_text(newpath), &st) == 0 && S_ISLNK(st.st_mode);
    if (!is_link) {
      path = newpath;
      continue;
    }
    auto it = seen.find(newpath);
    // An entry with a value is a link already resolved, whose result is reused. One without a
    // value is still being resolved further up the call chain, so meeting it again is a loop: with
    // /a -> b and /b -> a, the walk of /a comes back to /a.
    if (it != seen.end()) {
      if (it->second) {
        path = *it->second;
        continue;
      }
      return {join_posix(newpath, rest), false};
    }
    seen[newpath] = std::nullopt;
    // The link's text is walked from the folder that holds it: "/a/l" with the text "../b" starts
    // at "/a" and ends at "/b".
    auto [resolved, ok] = join_real(path, read_link(newpath), seen);
    if (!ok) return {join_posix(resolved, rest), false};
    path = resolved;
    seen[newpath] = path;
  }
  return {path, true};
}

std::string not_regular_text(const std::string& path) {
  return "Not a regular file: " + utils::py_repr(path);
}

std::string too_large_text(const std::string& path, std::uint64_t limit) {
  return "File larger than " + std::to_string(limit) + " bytes: " + utils::py_repr(path);
}

// Setting fd to -1 hands the closing back to the function, which can then check the result of
// close().
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

void write_all(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, path);
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

// Dereferencing needs no test: with absent_ok false, stat_impl either returns a value or throws.
Metadata lstat(const std::string& path) { return *stat_impl(path, false, false); }
Metadata stat(const std::string& path) { return *stat_impl(path, true, false); }
std::optional<Metadata> lstat_if_exists(const std::string& path) { return stat_impl(path, false, true); }
std::optional<Metadata> stat_if_exists(const std::string& path) { return stat_impl(path, true, true); }

// Stricter than lstat_if_exists: only ENOENT is absence here, while ENOTDIR and ELOOP are thrown.
std::optional<Metadata> lstat_unless_missing(const std::string& path) {
  struct stat st {};
  if (::lstat(c_text(path), &st) != 0) {
    const int e = errno;
    if (e == ENOENT) return std::nullopt;
    throw_errno(e, path);
  }
  return from_stat(st);
}

std::string current_directory() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // Cuts the zero-filled buffer at the terminator; otherwise the text would carry trailing
      // null bytes.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) throw_errno(errno);
    buffer.resize(buffer.size() * 2);
  }
}

// Works on the text alone, so links and ".." remain; resolve() is the one that follows them.
std::string absolute(const std::string& path) {
  if (is_absolute(path)) return normalize_text(path);
  return normalize_text(join(current_directory(), path));
}

std::string resolve(const std::string& path) {
  std::map<std::string, std::optional<std::string>> seen;
  const std::string start = is_absolute(path) ? path : join_posix(current_directory(), path);
  auto [resolved, ok] = join_real(std::string(), start, seen);
  (void)ok;
  if (resolved.empty()) resolved.assign(1, '/');
  // A loop surfaces as an error, as pathlib raises it.
  struct stat st {};
  // Only a loop is an error here; a path whose target is missing still resolves.
  if (::stat(c_text(resolved), &st) != 0 && errno == ELOOP) {
    throw utils::RuntimeError("Symlink loop from " + utils::py_repr(resolved));
  }
  return normalize_text(resolved);
}

std::string executable_directory() { return parent_path(read_link("/proc/self/exe")); }

std::vector<std::string> list_directory(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(c_text(path)), &::closedir);
  if (!dir) throw_errno(errno, path);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and only an errno cleared beforehand
    // tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw_errno(errno, path);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // In the order the system delivers them, which is not sorted.
  return names;
}

void create_exclusive(const std::string& path, std::string_view content) {
  const int fd = ::open(c_text(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno(errno, path);
  FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw_errno(errno, path);
  if (!S_ISREG(st.st_mode)) throw utils::OSError(not_regular_text(path));
  // A failed write removes the new file, so no partial content stays and a later attempt is not
  // refused because the name exists.
  try {
    write_all(fd, content, path);
  } catch (...) {
    ::unlink(c_text(path));
    throw;
  }
  closer.fd = -1;
  if (::close(fd) != 0) throw_errno(errno, path);
}

std::string read_file(const std::string& path) {
  const int fd = ::open(c_text(path), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_errno(errno, path);
  FdCloser closer{fd};
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, path);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string read_regular_file(const std::string& path, std::uint64_t limit) {
  struct stat st {};
  // Turns away pipes and devices before opening them, since opening alone can have effects. A
  // failed stat is passed over, as the open below then reports the error.
  if (::stat(c_text(path), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw utils::OSError(not_regular_text(path));
  }
  // Without waiting: a pipe put in place meanwhile does not block the open.
  const int fd = ::open(c_text(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw_errno(errno, path);
  FdCloser closer{fd};
  // Checked again on the descriptor, because the path may have come to name something else between
  // the stat and the open.
  if (::fstat(fd, &st) != 0) throw_errno(errno, path);
  if (!S_ISREG(st.st_mode)) throw utils::OSError(not_regular_text(path));
  if (static_cast<std::uint64_t>(st.st_size) > limit) throw utils::OSError(too_large_text(path, limit));
  std::string out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, path);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    // The file can grow after fstat, so the limit is enforced on the bytes actually read. Exactly
    // `limit` bytes are still allowed.
    if (out.size() > limit) throw utils::OSError(too_large_text(path, limit));
  }
  return out;
}

// An existing file is emptied on opening, so a failure midway leaves it cut short and its former
// content gone.
void write_file(const std::string& path, std::string_view content) {
  const int fd = ::open(c_text(path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw_errno(errno, path);
  FdCloser closer{fd};
  write_all(fd, content, path);
  closer.fd = -1;
  if (::close(fd) != 0) throw_errno(errno, path);
}

void make_directory(const std::string& path) {
  if (::mkdir(c_text(path), 0777) != 0) throw_errno(errno, path);
}

void make_directories(const std::string& path) {
  const auto present = stat_if_exists(path);
  if (present && present->is_directory()) return;
  const std::string parent = parent_path(path);
  // Missing parents come first: for "/a/b/c" with only "/a" present, the call for "/a/b" runs
  // before "c" is made. The comparison ends the recursion at "/" or ".", which are their own
  // parents.
  if (parent != normalize_text(path) && !lstat_if_exists(parent)) make_directories(parent);
  if (::mkdir(c_text(path), 0777) != 0) {
    const int e = errno;
    // Another process may have made the folder meanwhile, which is as good as success; a file at
    // that name is still an error.
    if (e == EEXIST) {
      const auto now = stat_if_exists(path);
      if (now && now->is_directory()) return;
    }
    throw_errno(e, path);
  }
}

// A link is removed itself; its target stays.
void remove_file(const std::string& path) {
  if (::unlink(c_text(path)) != 0) throw_errno(errno, path);
}

// The system refuses a folder that is not empty.
void remove_directory(const std::string& path) {
  if (::rmdir(c_text(path)) != 0) throw_errno(errno, path);
}

void replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, from, to);
}

}  // namespace core::platform::fs

namespace core::platform::fs {

// The unnamed flag is ignored, as a POSIX link does not record what kind of target it has. The
// target need not exist, and errors name the link.
void create_symlink(const std::string& target, const std::string& link, bool) {
  if (::symlink(c_text(target), c_text(link)) != 0) throw_errno(errno, link);
}

// POSIX has no junctions, so this call always throws.
void create_junction(const std::string&, const std::string& link) { throw_errno(ENOSYS, link); }

}  // namespace core::platform::fs
