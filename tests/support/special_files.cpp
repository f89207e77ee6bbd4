/*
 * Creates a named pipe through mkfifo(), readable and writable by its owner only. Failure throws
 * with the path and system error text.
 */
#include "support/special_files.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace test_support {

bool make_fifo(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  if (::mkfifo(path.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo " + path + ": " + std::strerror(errno));
  }
  return true;
#endif
}

}  // namespace test_support
