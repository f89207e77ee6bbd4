/*
 * Provides a reader, a writer of new files and an appender, each owning one descriptor and keeping
 * the path for its error reports. All constructors open through open_or_throw, and writer and
 * appender share write_all and close_reporting. The value kClosed marks an object that was closed
 * or moved from, so its destructor does nothing. Destructors drop close errors, so a caller that
 * must learn of them calls close() first. Nothing is buffered here; the bytes go straight to the
 * system.
 */
#include "core/platform/file_stream.hpp"
#include "core/platform/native_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/utils/errors.hpp"

namespace core::platform::file_stream {

namespace {

constexpr std::intptr_t kClosed = -1;

// The mode matters only with O_CREAT, and the process's umask narrows it.
int open_or_throw(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(c_text(path), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) utils::throw_errno(errno, path);
  return fd;
}

// Writes every byte, retrying after interrupts and short writes.
void write_all(std::intptr_t handle, const void* data, std::size_t size, const std::string& path) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(static_cast<int>(handle), bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      utils::throw_errno(errno, path);
    }
    // A short write moves on by what was taken: if 4 of 10 bytes went out, the next call starts at
    // byte 4 with 6 left.
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Closes an open handle and marks it closed; a failure other than an
// interrupt is reported.
void close_reporting(std::intptr_t& handle, const std::string& path) {
  if (handle == kClosed) return;
  // The handle is marked closed before close() runs, so neither a second call nor the destructor
  // closes a number that may meanwhile belong to another file. For the same reason EINTR is not
  // retried: Linux has already released the descriptor.
  const int fd = static_cast<int>(std::exchange(handle, kClosed));
  if (::close(fd) != 0 && errno != EINTR) utils::throw_errno(errno, path);
}

}  // namespace

FileReader::FileReader(const std::string& path)
    : path_(path), handle_(open_or_throw(path, O_RDONLY)) {}

FileReader::~FileReader() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  // Without this test a self-move would close the object's own descriptor.
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

std::size_t FileReader::read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
    // May be fewer bytes than asked for; 0 for a nonzero size means the end of the file.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) utils::throw_errno(errno, path_);
  }
}

// The whole file's present size, not what is left to read; the read position stays where it is.
std::uint64_t FileReader::size() {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) utils::throw_errno(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

// An offset past the end is accepted, and the next read then returns 0.
void FileReader::seek(std::uint64_t offset) {
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    utils::throw_errno(errno, path_);
  }
}

// O_EXCL makes the open fail when anything already lies at the path, even a dangling link, so no
// existing file is overwritten.
FileWriter::FileWriter(const std::string& path)
    : path_(path), handle_(open_or_throw(path, O_WRONLY | O_CREAT | O_EXCL, 0666)) {}

FileWriter::~FileWriter() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

FileWriter::FileWriter(FileWriter&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileWriter& FileWriter::operator=(FileWriter&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

void FileWriter::write(const void* data, std::size_t size) {
  write_all(handle_, data, size, path_);
}

void FileWriter::close() {
  close_reporting(handle_, path_);
}

// With O_APPEND the system moves to the end before each write, so existing bytes stay and several
// appenders on a local file do not overwrite each other.
FileAppender::FileAppender(const std::string& path)
    : path_(path), handle_(open_or_throw(path, O_WRONLY | O_APPEND | O_CREAT, 0666)) {}

FileAppender::~FileAppender() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

FileAppender::FileAppender(FileAppender&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}

FileAppender& FileAppender::operator=(FileAppender&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
  }
  return *this;
}

void FileAppender::write(const void* data, std::size_t size) {
  write_all(handle_, data, size, path_);
}

// Includes the bytes that were in the file before it was opened.
std::uint64_t FileAppender::size() {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) utils::throw_errno(errno, path_);
  return static_cast<std::uint64_t>(info.st_size);
}

void FileAppender::close() {
  close_reporting(handle_, path_);
}

bool FileAppender::is_open() const noexcept { return handle_ != kClosed; }

}  // namespace core::platform::file_stream
