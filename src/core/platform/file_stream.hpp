#pragma once

// Streaming access to files as plain bytes. Failures throw the OSError kinds
// of core/utils/errors.hpp, with the path as their filename.

#include <cstddef>
#include <cstdint>
#include <string>

namespace core::platform::file_stream {

// A file opened for reading bytes. The file stays open to every other reader,
// writer and deleter (Windows: read, write and delete sharing), so reading a
// file never blocks the program that owns it.
class FileReader {
 public:
  explicit FileReader(const std::string& path);
  ~FileReader();
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads up to `size` bytes; 0 at the end of the file.
  std::size_t read(void* buffer, std::size_t size);
  // The file's current size in bytes.
  std::uint64_t size();
  // Moves the read position to `offset` bytes from the start.
  void seek(std::uint64_t offset);
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  std::intptr_t handle_;
};

// A new file created for writing bytes; the creation fails with
// FileExistsError when anything of that name exists.
class FileWriter {
 public:
  explicit FileWriter(const std::string& path);
  ~FileWriter();
  FileWriter(FileWriter&& other) noexcept;
  FileWriter& operator=(FileWriter&& other) noexcept;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Writes all `size` bytes.
  void write(const void* data, std::size_t size);
  // Closes the file, reporting a failure to do so; the destructor closes
  // silently when this was not called.
  void close();
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  std::intptr_t handle_;
};

// A file opened for appending bytes, created when missing (POSIX: mode 0666
// less the umask). Every write goes to the end of the file, also when others
// append to it. Windows: read, write and delete sharing, so that others may
// read, append to, rename or delete it while it is open.
class FileAppender {
 public:
  explicit FileAppender(const std::string& path);
  ~FileAppender();
  FileAppender(FileAppender&& other) noexcept;
  FileAppender& operator=(FileAppender&& other) noexcept;
  FileAppender(const FileAppender&) = delete;
  FileAppender& operator=(const FileAppender&) = delete;

  // Appends all `size` bytes with one system write where the system allows.
  void write(const void* data, std::size_t size);
  // The file's current size in bytes.
  std::uint64_t size();
  // Closes the file, reporting a failure to do so; the destructor closes
  // silently when this was not called.
  void close();
  bool is_open() const noexcept;
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  std::intptr_t handle_;
};

}  // namespace core::platform::file_stream
