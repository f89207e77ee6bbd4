// The standard-stream writes, the same on every platform.

#include <cerrno>
#include <cstdio>

#include "core/platform/console.hpp"
#include "core/utils/errors.hpp"

namespace core::platform {

namespace {

void write_all(std::FILE* stream, std::string_view bytes) {
  if (bytes.empty()) return;
  // fwrite may fail without setting errno; clearing it keeps an older error from being reported,
  // and EIO stands in when none is set.
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
  if (written != bytes.size()) core::utils::throw_errno(errno ? errno : EIO);
}

}  // namespace

void write_stdout(std::string_view bytes) { write_all(stdout, bytes); }

// Writes to stdout may stay buffered, so a failure to deliver them can first show up here.
void flush_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0) core::utils::throw_errno(errno ? errno : EIO);
}

void write_stderr(std::string_view bytes) {
  write_all(stderr, bytes);
  std::fflush(stderr);
}

}  // namespace core::platform
