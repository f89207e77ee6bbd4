// Logs COUNT records through the configured rotating log file (defaults:
// 2,000,000 bytes, 5 backups) and prints the seconds it took:
// logging_bench BASE_DIR COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "core/logging.hpp"
#include "core/utils/errors.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: logging_bench BASE_DIR COUNT\n");
    return 2;
  }
  try {
    const long count = std::strtol(argv[2], nullptr, 10);
    core::logging::configure_logging({.base_dir = std::string(argv[1]), .include_console = false});
    auto& log = core::logging::get_logger("core.database.workspace");
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) {
      log.info("workspace.synced record=" + std::to_string(i) + " table=components rows=42 elapsed_ms=3.25");
    }
    const auto end = std::chrono::steady_clock::now();
    std::printf("%.3f\n", std::chrono::duration<double>(end - start).count());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    return 1;
  }
  return 0;
}
