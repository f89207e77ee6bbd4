/*
 * Reads, creates and appends to files through Win32 handles, with no buffer of its own. Each class
 * opens its file in the constructor and keeps the handle as an integer, where kClosed means none,
 * beside the path that its error messages name. Moving hands both over and leaves the source
 * closed. Destructors close without reporting, so a caller that must know whether closing failed
 * calls close() first.
 */
#include <windows.h>

#include <utility>

#include "core/platform/file_stream.hpp"
#include "core/platform/native_text.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::file_stream {

namespace {

const std::intptr_t kClosed = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

// Win32 would end the path at an embedded NUL and open another file, hence the check before the
// conversion.
std::wstring wide(const std::string& path) {
  refuse_embedded_nul(path);
  const std::u16string u = utils::to_utf16(path);
  return std::wstring(u.begin(), u.end());
}

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Runs in the constructors' initialiser lists: when it throws, no object exists and no handle is
// left open.
std::intptr_t open_or_throw(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                            DWORD flags) {
  HANDLE h = ::CreateFileW(wide(path).c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) utils::throw_winerror(::GetLastError(), path);
  return reinterpret_cast<std::intptr_t>(h);
}

// 1 GiB, which fits the 32-bit byte counts of ReadFile and WriteFile.
constexpr DWORD kMaxPiece = 0x40000000;

// Writes every byte, in pieces a single WriteFile takes.
void write_all(std::intptr_t handle, const void* data, std::size_t size, const std::string& path) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // The size is compared before it is narrowed, so nothing is cut off: 2.5 GiB go out as 1, 1
    // and 0.5 GiB.
    const DWORD piece = size > kMaxPiece ? kMaxPiece : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(as_handle(handle), bytes, piece, &put, nullptr)) {
      utils::throw_winerror(::GetLastError(), path);
    }
    // Advances by what was written, not by what was asked, so a short write goes on with the rest.
    bytes += put;
    size -= put;
  }
}

// Closes an open handle and marks it closed, reporting a failure.
void close_reporting(std::intptr_t& handle, const std::string& path) {
  if (handle == kClosed) return;
  // The member is reset before CloseHandle runs, so a throw here does not lead the destructor to
  // close the handle a second time.
  HANDLE h = as_handle(std::exchange(handle, kClosed));
  if (!::CloseHandle(h)) utils::throw_winerror(::GetLastError(), path);
}

}  // namespace

// All sharing is granted: others may write, rename or delete the file while it is being read.
FileReader::FileReader(const std::string& path)
    : path_(path),
      handle_(open_or_throw(path, GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN)) {}

FileReader::~FileReader() {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    // The target's own handle is closed before it is replaced, or it would leak.
    if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

// May return less than asked, at most 1 GiB a call, so a caller that needs an exact count has to
// loop. For a non-zero size, 0 means the end of the file.
std::size_t FileReader::read(void* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD want = size > kMaxPiece ? kMaxPiece : static_cast<DWORD>(size);
  if (!::ReadFile(as_handle(handle_), buffer, want, &got, nullptr)) {
    const DWORD error = ::GetLastError();
    // The end can also arrive as this error instead of a zero count.
    if (error == ERROR_HANDLE_EOF) return 0;
    utils::throw_winerror(error, path_);
  }
  return got;
}

std::uint64_t FileReader::size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(as_handle(handle_), &size)) utils::throw_winerror(::GetLastError(), path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Moving beyond the end is no error; the next read then returns 0.
void FileReader::seek(std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(as_handle(handle_), position, nullptr, FILE_BEGIN)) {
    utils::throw_winerror(::GetLastError(), path_);
  }
}

// CREATE_NEW fails when the path exists, so no file is ever overwritten. Others may read the file
// meanwhile but not open it for writing.
FileWriter::FileWriter(const std::string& path)
    : path_(path),
      handle_(open_or_throw(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN)) {}

FileWriter::~FileWriter() {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

void FileWriter::write(const void* data, std::size_t size) {
  write_all(handle_, data, size, path_);
}

// A second call does nothing, as the handle is then kClosed.
void FileWriter::close() {
  close_reporting(handle_, path_);
}

// Append access without general write access makes the system place each write at the current end
// of the file, also when others append to it. Reading attributes is what size() needs.
FileAppender::FileAppender(const std::string& path)
    : path_(path),
      handle_(open_or_throw(path, FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL)) {}

FileAppender::~FileAppender() {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
}

FileAppender::FileAppender(FileAppender&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileAppender& FileAppender::operator=(FileAppender&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

void FileAppender::write(const void* data, std::size_t size) {
  write_all(handle_, data, size, path_);
}

// Asked of the system each time, so it includes what other handles have appended.
std::uint64_t FileAppender::size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(as_handle(handle_), &size)) utils::throw_winerror(::GetLastError(), path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

void FileAppender::close() {
  close_reporting(handle_, path_);
}

bool FileAppender::is_open() const noexcept { return handle_ != kClosed; }

}  // namespace core::platform::file_stream
