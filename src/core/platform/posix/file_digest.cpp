/*
 * Computes a file's SHA-256 as hexadecimal text by feeding it to the hash in blocks of up to 64
 * KiB, so memory use does not grow with the file.
 */
#include "core/platform/file_digest.hpp"
#include "core/platform/native_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/errors.hpp"

namespace core::platform::fs {

std::string sha256_file(const std::string& path) {
  const int fd = ::open(c_text(path), O_RDONLY | O_CLOEXEC);
  if (fd < 0) core::utils::throw_errno(errno, path);
  Sha256 hash;
  std::vector<char> buffer(1 << 16);
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close() may overwrite errno.
      const int error = errno;
      ::close(fd);
      core::utils::throw_errno(error, path);
    }
    if (n == 0) break;
    hash.update(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return hash.hex_digest();
}

}  // namespace core::platform::fs
