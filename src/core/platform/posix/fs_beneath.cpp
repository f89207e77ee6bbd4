/*
 * Removes one regular file below a root folder without passing through a symbolic link on the way.
 * The walk opens the root, then each folder relative to the descriptor of the one before it, so a
 * path already walked is not looked up again by name. The number in a result says where the walk
 * stopped: 0 for the root, otherwise the count of components reached. Other failures leave as
 * exceptions that carry the path reached so far.
 */
#include "core/platform/fs_beneath.hpp"
#include "core/platform/native_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::platform::fs {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  // The new descriptor must differ from the held one, which is closed first.
  void reset(int fd) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether the entry `name` of the folder `dirfd` is a symbolic link now.
bool entry_is_link(int dirfd, const char* name) {
  struct stat st {};
  return ::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

RemoveBeneathResult remove_file_beneath(const std::string& root,
                                        const std::vector<std::string>& components) {
  using Status = RemoveBeneathResult::Status;
  if (components.empty()) core::utils::throw_errno(EINVAL, root);

  Descriptor folder(::open(c_text(root), kFolderFlags));
  if (folder.get() < 0) {
    const int error = errno;
    // O_NOFOLLOW may report a link as ELOOP or, together with O_DIRECTORY, as ENOTDIR. A plain
    // file also gives ENOTDIR, so lstat decides which it was.
    if (error == ELOOP || error == ENOTDIR) {
      struct stat st {};
      if (::lstat(c_text(root), &st) == 0 && S_ISLNK(st.st_mode)) return {Status::linked_folder, 0};
    }
    core::utils::throw_errno(error, root);
  }

  std::string reached = root;
  // The last component is the file and stays out of this loop. With {"a", "b", "f"}, a link at "b"
  // is met at i = 1 and returns 2.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    reached = join(reached, components[i]);
    const int next = ::openat(folder.get(), c_text(components[i]), kFolderFlags);
    if (next < 0) {
      // Saved first, because entry_is_link makes a system call that can overwrite errno.
      const int error = errno;
      if ((error == ELOOP || error == ENOTDIR) && entry_is_link(folder.get(), c_text(components[i]))) {
        return {Status::linked_folder, i + 1};
      }
      core::utils::throw_errno(error, reached);
    }
    folder.reset(next);
  }

  const std::string& name = components.back();
  const std::string target = join(reached, name);
  struct stat st {};
  if (::fstatat(folder.get(), c_text(name), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    core::utils::throw_errno(errno, target);
  }
  // A link, folder or device under this name is left in place and reported.
  if (!S_ISREG(st.st_mode)) return {Status::changed_file, components.size()};
  if (::unlinkat(folder.get(), c_text(name), 0) != 0) core::utils::throw_errno(errno, target);
  return {Status::removed, components.size()};
}

}  // namespace core::platform::fs
