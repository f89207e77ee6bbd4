#pragma once

// Runs a program as a child process and collects what it writes (tests).

#include <optional>
#include <string>
#include <vector>

namespace vxl_test {

struct ProcessResult {
  // The exit status; on Windows the full 32-bit exit code as an unsigned value.
  unsigned long exit_code = 0;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // The child's working folder; the parent's when empty.
  std::string working_directory;
  // Start the child with its standard output closed (POSIX) or on an
  // invalid handle (Windows).
  bool close_stdout = false;
};

// Runs `program` with `args` (after the program name) and waits for it.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// Sets (or, with nullopt, removes) an environment variable of this process
// for the lifetime of the object; children inherit it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace vxl_test

namespace vxl_test {

// Whether the tests run as a Windows program (under Wine on the build host).
bool running_on_windows();

}  // namespace vxl_test
