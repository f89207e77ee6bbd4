/*
 * Takes and releases exclusive locks on byte ranges of an existing file through one owned Win32
 * handle. open_existing yields the object, try_lock and unlock work on its handle, and close or
 * the destructor gives it up. The value kClosed marks an object that owns nothing, such as the
 * source of a move.
 */
#include "core/platform/file_lock.hpp"
#include "core/platform/native_text.hpp"

#include <windows.h>

#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform {

namespace {

const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The structure only carries the start of the range, split in two halves: 0x100000002 gives Offset
// 2 and OffsetHigh 1.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

}  // namespace

std::optional<LockableFile> LockableFile::open_existing(const std::string& path) {
  refuse_embedded_nul(path);
  const std::u16string wide = utils::to_utf16(path);
  // Reading and writing are shared so that the application's own handle is
  // no sharing violation; OPEN_EXISTING never creates the file.
  HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(wide.c_str()), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing file is an ordinary answer; every other failure throws.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    utils::throw_winerror(error, path);
  }
  return LockableFile(reinterpret_cast<std::intptr_t>(h));
}

LockableFile::LockableFile(LockableFile&& other) noexcept : handle_(other.handle_) {
  // Without this both destructors would close the same handle.
  other.handle_ = kClosed;
}

LockableFile& LockableFile::operator=(LockableFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

LockableFile::~LockableFile() {
  if (handle_ != kClosed) CloseHandle(as_handle(handle_));
}

// Never waits: if another lock overlaps the range, the call fails at once and throws.
void LockableFile::try_lock(std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED o = at(offset);
  if (!LockFileEx(as_handle(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  static_cast<DWORD>(length & 0xFFFFFFFFu), static_cast<DWORD>(length >> 32), &o)) {
    utils::throw_winerror(GetLastError());
  }
}

// The range must be exactly one that was locked; Windows does not release two adjacent locks in
// one call.
void LockableFile::unlock(std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED o = at(offset);
  if (!UnlockFileEx(as_handle(handle_), 0, static_cast<DWORD>(length & 0xFFFFFFFFu),
                    static_cast<DWORD>(length >> 32), &o)) {
    utils::throw_winerror(GetLastError());
  }
}

void LockableFile::close() {
  if (handle_ == kClosed) return;
  HANDLE h = as_handle(handle_);
  // Marked closed first, so that after a throw the destructor does not close the handle again.
  handle_ = kClosed;
  if (!CloseHandle(h)) utils::throw_winerror(GetLastError());
}

}  // namespace core::platform
