// Placeholder of the file-system layer (POSIX) until the real one lands.
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::platform::fs {

// from_stat yields symlink but not junction, so for entries read here only the first test can
// match.
bool Metadata::is_link() const { return type == EntryType::symlink || type == EntryType::junction; }
bool Metadata::is_reparse_point() const { return (attributes & 0x400) != 0 || type == EntryType::symlink; }
bool Metadata::is_name_surrogate() const { return is_link(); }

namespace {
// A device, socket or pipe matches none of the three tests and keeps the type that Metadata starts
// with.
Metadata from_stat(const struct stat& st) {
  Metadata m;
  if (S_ISREG(st.st_mode)) m.type = EntryType::regular;
  else if (S_ISDIR(st.st_mode)) m.type = EntryType::directory;
  else if (S_ISLNK(st.st_mode)) m.type = EntryType::symlink;
  m.size = static_cast<std::uint64_t>(st.st_size);
  m.mode = st.st_mode;
  m.inode = st.st_ino;
  return m;
}
}  // namespace

Metadata lstat(const std::string& path) {
  struct stat st {};
  // The leading :: selects the system call; without it the name lookup would find this namespace's
  // own function.
  if (::lstat(path.c_str(), &st) != 0) core::utils::throw_errno(errno, path);
  return from_stat(st);
}
Metadata stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) core::utils::throw_errno(errno, path);
  return from_stat(st);
}
// Only FileNotFoundError turns into an empty result; other exceptions still reach the caller.
std::optional<Metadata> lstat_if_exists(const std::string& path) {
  try {
    return lstat(path);
  } catch (const core::utils::FileNotFoundError&) {
    return std::nullopt;
  }
}
std::optional<Metadata> stat_if_exists(const std::string& path) {
  try {
    return stat(path);
  } catch (const core::utils::FileNotFoundError&) {
    return std::nullopt;
  }
}
std::string resolve(const std::string& path) { return path; }
std::string absolute(const std::string& path) { return path; }
std::string current_directory() {
  char buf[PATH_MAX];
  // A failing getcwd gives an empty string, not an exception.
  return ::getcwd(buf, sizeof buf) ? buf : "";
}
std::string executable_directory() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length. On
  // failure the length becomes 0, and parent_path turns the empty string into ".".
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  return parent_path(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}
std::vector<std::string> list_directory(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (!d) core::utils::throw_errno(errno, path);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    // Names come without the folder and in the order readdir delivers them, which is not sorted.
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  return names;
}
void create_exclusive(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) core::utils::throw_errno(errno, path);
  if (::write(fd, content.data(), content.size()) < 0) core::utils::throw_errno(errno, path);
  ::close(fd);
}
std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) core::utils::throw_errno(errno, path);
  std::string out;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // close may change errno, so the read error is kept before the descriptor is released.
      const int e = errno;
      ::close(fd);
      core::utils::throw_errno(e, path);
    }
    if (n == 0) break;
    // Appending by length keeps NUL bytes in the content; a file larger than the buffer arrives
    // over several rounds.
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}
void write_file(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) core::utils::throw_errno(errno, path);
  if (::write(fd, content.data(), content.size()) < 0) core::utils::throw_errno(errno, path);
  ::close(fd);
}
void make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) core::utils::throw_errno(errno, path);
}
// Tries the full path first and climbs only when that fails. For "/a/b/c" where only "/a" exists,
// the first mkdir fails, the recursive call creates "/a/b", and the second mkdir then creates "c".
void make_directories(const std::string& path) {
  if (path.empty() || path == "/") return;
  if (::mkdir(path.c_str(), 0755) == 0) return;
  if (errno == EEXIST) return;
  make_directories(parent_path(path));
  // EEXIST is accepted again because another process may have created the folder since the first
  // attempt.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) core::utils::throw_errno(errno, path);
}
void remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) core::utils::throw_errno(errno, path);
}
void remove_directory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) core::utils::throw_errno(errno, path);
}
char preferred_separator() { return '/'; }
bool is_separator(char c) { return c == '/'; }
bool is_absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }
// An absolute name replaces the base: "/a" and "/b" give "/b". An empty base adds no separator, so
// the name stays relative, while an empty name leaves a trailing one: "a" and "" give "a/".
std::string join(std::string_view base, std::string_view name) {
  if (!name.empty() && name[0] == '/') return std::string(name);
  std::string out(base);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}
// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". A trailing
// separator counts, so "a/" gives "a".
std::string parent_path(std::string_view path) {
  const auto p = path.rfind('/');
  if (p == std::string_view::npos) return ".";
  if (p == 0) return "/";
  return std::string(path.substr(0, p));
}
std::string file_name(std::string_view path) {
  const auto p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}
// The last dot counts, so "a.tar.gz" gives ".gz". A dot at the start of the name begins no suffix:
// ".profile" gives an empty string.
std::string suffix(std::string_view path) {
  const std::string n = file_name(path);
  const auto p = n.rfind('.');
  return (p == std::string::npos || p == 0) ? "" : n.substr(p);
}
// Cuts off exactly what suffix returns, so stem and suffix together always rebuild the file name:
// "a.tar.gz" splits into "a.tar" and ".gz".
std::string stem(std::string_view path) {
  const std::string n = file_name(path);
  return n.substr(0, n.size() - suffix(n).size());
}
// Drops empty and "." parts but keeps "..", since removing it could change the target when a link
// is involved. "/a//./b/" becomes "/a/b", and a path with nothing left becomes ".".
std::string normalize_text(std::string_view path) {
  std::string out = (!path.empty() && path[0] == '/') ? "/" : "";
  std::size_t i = 0;
  bool first = true;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    const auto part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      // The root already ends in a separator, so none goes before the first part.
      if (!first) out.push_back('/');
      out.append(part);
      first = false;
    }
    i = j + 1;
  }
  return out.empty() ? "." : out;
}

}  // namespace core::platform::fs
