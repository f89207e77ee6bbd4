/*
 * Creates owner-only folders, removes whole trees, reports permission bits and draws random names.
 * Removal works depth first through open folder descriptors: it lists a folder, empties each
 * subfolder, then removes the entry from its parent's descriptor. Paths are carried along so that
 * errors can name the entry.
 */
#include "core/platform/private_folder.hpp"
#include "core/platform/native_text.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/utils/errors.hpp"

namespace core::platform::private_folder {

namespace {

std::string child_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Owns one descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens a folder relative to `dirfd` without following a link in its place.
int open_folder_at(int dirfd, const char* name, const std::string& shown) {
  const int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) utils::throw_errno(errno, shown);
  return fd;
}

// The copy shares its read position with `dirfd`, so a second call on the same descriptor would
// continue at the end. The names are collected before anything is deleted, which keeps removals
// from disturbing the listing.
std::vector<std::string> entry_names(int dirfd, const std::string& shown) {
  // fdopendir takes the descriptor over, so hand it a copy.
  const int copy = ::dup(dirfd);
  if (copy < 0) utils::throw_errno(errno, shown);
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    ::close(copy);
    utils::throw_errno(error, shown);
  }
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on error; only a changed errno tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      const int error = errno;
      ::closedir(dir);
      if (error != 0) utils::throw_errno(error, shown);
      return names;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
}

// Removes everything inside the open folder `dirfd`.
void remove_contents(int dirfd, const std::string& shown) {
  for (const std::string& name : entry_names(dirfd, shown)) {
    const std::string path = child_path(shown, name);
    struct stat info {};
    // Looks at the entry itself, so a link to a folder is unlinked below and not descended into.
    if (::fstatat(dirfd, c_text(name), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      utils::throw_errno(errno, path);
    }
    if (S_ISDIR(info.st_mode)) {
      // O_NOFOLLOW: a folder swapped for a link meanwhile fails here.
      Fd child(open_folder_at(dirfd, c_text(name), path));
      // Must finish before the next line, as only an empty folder can be removed. Each level of
      // nesting keeps one more descriptor open.
      remove_contents(child.get(), path);
      if (::unlinkat(dirfd, c_text(name), AT_REMOVEDIR) != 0) utils::throw_errno(errno, path);
    } else if (::unlinkat(dirfd, c_text(name), 0) != 0) {
      utils::throw_errno(errno, path);
    }
  }
}

}  // namespace

void create_private_directory(const std::string& path) {
  // The mode is given at creation, so the folder is at no moment open to others.
  if (::mkdir(c_text(path), 0700) != 0) utils::throw_errno(errno, path);
  // The process's umask can only narrow 0700; nothing to widen.
}

void remove_tree(const std::string& path) {
  Fd top(open_folder_at(AT_FDCWD, c_text(path), path));
  remove_contents(top.get(), path);
  ::close(top.release());
  if (::rmdir(c_text(path)) != 0) utils::throw_errno(errno, path);
}

std::string access_description(const std::string& path) {
  struct stat info {};
  if (::lstat(c_text(path), &info) != 0) utils::throw_errno(errno, path);
  const unsigned bits = info.st_mode & 07777;
  std::string text;
  // Takes three bits at a time from the top: 01777 gives "1777", and leading zeros stay, as in
  // "0700".
  for (int shift = 9; shift >= 0; shift -= 3) text.push_back(static_cast<char>('0' + ((bits >> shift) & 7)));
  return text;
}

std::string random_characters(std::size_t count, std::string_view alphabet) {
  const auto n = static_cast<unsigned>(alphabet.size());
  // Values at or above `limit` are drawn again, so every character is equally likely.
  const unsigned limit = 256 - 256 % n;
  std::string out;
  while (out.size() < count) {
    unsigned char pool[64];
    const ssize_t got = ::getrandom(pool, sizeof pool, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      utils::throw_errno(errno);
    }
    for (ssize_t i = 0; i < got && out.size() < count; ++i) {
      if (pool[i] < limit) out.push_back(alphabet[pool[i] % n]);
    }
  }
  return out;
}

}  // namespace core::platform::private_folder
