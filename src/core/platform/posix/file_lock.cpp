/*
 * Locks byte ranges of an existing file through one owned descriptor. The locks are
 * open-file-description locks, which belong to the open file and not to the process, so two
 * separately opened objects conflict even within one process. Moving hands the descriptor over and
 * leaves kClosed behind.
 */
#include "core/platform/file_lock.hpp"
#include "core/platform/native_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/utils/errors.hpp"

namespace core::platform {

namespace {

constexpr std::intptr_t kClosed = -1;

void set_lock(std::intptr_t fd, short type, std::uint64_t offset, std::uint64_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  lock.l_pid = 0;  // required of OFD locks
  // This command does not wait: a range locked elsewhere fails at once and is thrown. A length of
  // 0 reaches to the end of the file, however far it grows.
  if (::fcntl(static_cast<int>(fd), F_OFD_SETLK, &lock) != 0) utils::throw_errno(errno);
}

}  // namespace

std::optional<LockableFile> LockableFile::open_existing(const std::string& path) {
  // A write lock needs a descriptor open for writing, hence O_RDWR.
  const int fd = ::open(c_text(path), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == ENOENT) return std::nullopt;
    utils::throw_errno(e, path);
  }
  return LockableFile(fd);
}

LockableFile::LockableFile(LockableFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kClosed;
}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

LockableFile::~LockableFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

void LockableFile::try_lock(std::uint64_t offset, std::uint64_t length) {
  set_lock(handle_, F_WRLCK, offset, length);
}

void LockableFile::unlock(std::uint64_t offset, std::uint64_t length) {
  set_lock(handle_, F_UNLCK, offset, length);
}

void LockableFile::close() {
  if (handle_ == kClosed) return;
  const int fd = static_cast<int>(handle_);
  // Marked closed before the call, so that the destructor does not close the number again when
  // this throws.
  handle_ = kClosed;
  if (::close(fd) != 0) utils::throw_errno(errno);
}

}  // namespace core::platform
