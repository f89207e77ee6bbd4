/*
 * Supplies the console functions on POSIX, where text and binary output do not differ, so two of
 * them leave things as they are.
 */
#include "core/platform/console.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "core/utils/errors.hpp"

namespace core::platform {

void set_stdout_binary() {}

// Writing to a closed pipe now fails with EPIPE instead of ending the process.
void prepare_standard_streams() { std::signal(SIGPIPE, SIG_IGN); }

std::string to_text_mode(std::string_view text) { return std::string(text); }

std::optional<int> stdout_console_columns() {
  struct winsize size {};
  // Fails when stdout is no terminal, such as a file or pipe.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return static_cast<int>(size.ws_col);
}

std::optional<std::string> environment_variable(std::string_view name) {
  // No variable's name holds U+0000: such a name names none.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace core::platform
