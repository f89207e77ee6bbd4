// TEMPORARY: the two file-system functions the command line needs, until the
// file-system layer lands; delete this file then.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::platform::fs {

// O_EXCL makes the existence check and the creation one step, so an existing file is never
// overwritten.
void create_exclusive(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) core::utils::throw_errno(errno, path);
  std::size_t done = 0;
  // write may accept only part of the data, so each round continues after the bytes already taken.
  // An interrupted call is repeated with the same range.
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      core::utils::throw_errno(error, path);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) core::utils::throw_errno(errno, path);
}

std::string normalize_text(std::string_view path) {
  if (path.empty()) return ".";
  std::string root;
  // POSIX gives exactly two leading slashes a possible meaning of their own, so "//a" keeps both,
  // while "///a" becomes "/a".
  if (path.size() >= 2 && path[0] == '/' && path[1] == '/' && (path.size() == 2 || path[2] != '/')) {
    root = "//";
  } else if (path[0] == '/') {
    root = "/";
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // ".." is kept as a part: "a/./b//../c" becomes "a/b/../c".
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  std::string out = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

}  // namespace core::platform::fs
