/*
 * Renames and copies files with control over whether an existing target may be replaced. Failures
 * are thrown with the path or paths concerned. The copy holds both descriptors in owners that
 * close them on each way out, including exceptions.
 */
#include "core/platform/fs_write.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/utils/errors.hpp"

namespace core::platform::fs_write {

using utils::throw_errno;

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false when closing failed (a write may not have landed).
  bool close() {
    const int fd = fd_;
    // Cleared before closing so that the destructor can't close the same number again, even after
    // a failure.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

void rename_no_replace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  const int e = errno;
  // These codes mean that the kernel or file system lacks the flag; others, such as EEXIST, are
  // real results and must not reach the fallback.
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) throw_errno(e, from, to);
#endif
  // No such rename on this file system: a second name, then the old one
  // removed. link() never replaces an existing entry.
  if (::link(from.c_str(), to.c_str()) != 0) {
    throw_errno(errno, from, to);
  }
  // If this fails, the file stays reachable under both names.
  if (::unlink(from.c_str()) != 0) throw_errno(errno, from);
}

void rename_replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, from, to);
}

void copy_file_with_metadata(const std::string& from, const std::string& to) {
  Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) throw_errno(errno, from);
  struct stat st {};
  // Taken before the first read, so the access time copied later is the one from before this copy.
  if (::fstat(source.get(), &st) != 0) throw_errno(errno, from);
  // Only the owner can open the target while it is being filled; the source's permission bits
  // follow once the content is complete.
  Fd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (target.get() < 0) throw_errno(errno, to);

  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, from);
    }
    if (n == 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
      const ssize_t w = ::write(target.get(), buffer.data() + done, static_cast<std::size_t>(n) - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw_errno(errno, to);
      }
      done += static_cast<std::size_t>(w);
    }
  }
  if (::fchmod(target.get(), st.st_mode & 07777) != 0) throw_errno(errno, to);
  // Set after the last write, which would otherwise move the modification time to now.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(target.get(), times) != 0) throw_errno(errno, to);
  if (!target.close()) throw_errno(errno, to);
}

}  // namespace core::platform::fs_write
