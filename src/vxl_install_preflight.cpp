// Process entry of vxl-install-preflight.

#include <string>
#include <vector>

#include "core/install_preflight/cli.hpp"
#include "core/utils/text.hpp"

#ifdef _WIN32
// Passes the command-line arguments, without the program name, to cli::main and returns its result
// as the exit code; on Windows they are first converted from UTF-16.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(core::utils::from_utf16(reinterpret_cast<const char16_t*>(argv[i])));
  }
  return core::install_preflight::cli::main(args);
}
#else
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return core::install_preflight::cli::main(args);
}
#endif
