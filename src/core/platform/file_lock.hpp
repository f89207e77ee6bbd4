#pragma once

// Byte-range locks between processes on an existing file: LockFileEx on
// Windows, open-file-description locks (F_OFD_SETLK) elsewhere, so that two
// handles conflict also inside one process, as they do on Windows.

#include <cstdint>
#include <optional>
#include <string>

namespace core::platform {

class LockableFile {
 public:
  // Opens an existing file for reading and writing, sharing reading and
  // writing with other handles; never creates or truncates it. nullopt when
  // the file (or a folder on its way) does not exist; other failures throw
  // OSError with the path.
  static std::optional<LockableFile> open_existing(const std::string& path);

  LockableFile(LockableFile&& other) noexcept;
  LockableFile& operator=(LockableFile&& other) noexcept;
  LockableFile(const LockableFile&) = delete;
  LockableFile& operator=(const LockableFile&) = delete;
  ~LockableFile();

  // One attempt, without waiting, at an exclusive lock of `length` bytes at
  // `offset` (also beyond the end of the file). Throws OSError when another
  // handle holds a lock on any of them (WinError 33 on Windows).
  void try_lock(std::uint64_t offset, std::uint64_t length);
  void unlock(std::uint64_t offset, std::uint64_t length);
  // Closes the file; throws OSError when closing fails. Closed once only.
  void close();

 private:
  explicit LockableFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

}  // namespace core::platform
