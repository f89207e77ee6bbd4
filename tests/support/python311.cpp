/*
 * Finds a Python 3.11 interpreter by starting each candidate and asking its version, then runs
 * scripts through it. The search result, success or failure, is kept for the process, and
 * run_python311 turns a failure into an exception carrying the reason.
 */
#include "support/python311.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace vxl_test {

namespace {

namespace stdfs = std::filesystem;

std::vector<std::string> candidates() {
  std::vector<std::string> out;
  // Listed first, so a working override wins over PATH; an empty variable counts as unset.
  if (const char* env = std::getenv("VXL_PYTHON3"); env && *env) out.emplace_back(env);
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    // For "/a:/b" the first pass takes "/a" and leaves "/b"; the last part has no colon and
    // empties rest, which ends the loop.
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (dir.empty()) continue;
    for (const char* name : {"python3.11", "python3"}) {
      std::error_code ec;
      const stdfs::path p = stdfs::path(dir) / name;
      // With the error_code argument, a folder that cannot be read gives false instead of
      // throwing.
      if (stdfs::is_regular_file(p, ec)) out.push_back(p.string());
    }
  }
  return out;
}

Python311 search() {
  Python311 found;
  if (running_on_windows()) {
    found.why_not = "the Windows build runs under Wine, where no Python 3.11 interpreter is installed";
    return found;
  }
  std::string seen;
  for (const auto& program : candidates()) {
    try {
      // Only major and minor are printed, so every 3.11 patch release gives "3.11".
      const auto r = run_process(program, {"-c", "import sys; print('%d.%d' % sys.version_info[:2])"});
      std::string version = r.out;
      while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
      if (r.exit_code == 0 && version == "3.11") {
        found.program = program;
        return found;
      }
      seen += (seen.empty() ? "" : ", ") + program + " is " + (version.empty() ? "not runnable" : version);
    } catch (const std::exception&) {
      seen += (seen.empty() ? "" : ", ") + program + " does not start";
    }
  }
  found.why_not = seen.empty() ? "no python3.11 or python3 on PATH and no VXL_PYTHON3"
                               : "no Python 3.11 interpreter: " + seen;
  return found;
}

}  // namespace

const Python311& find_python311() {
  static const Python311 found = search();
  return found;
}

std::string run_python311(const std::string& script, const std::vector<std::string>& args) {
  const auto& python = find_python311();
  if (python.program.empty()) throw std::runtime_error(python.why_not);
  test_support::ScratchDir dir;
  const std::string path = dir.path("script.py");
  {
    // The inner block closes the stream, so the whole script is on disk before the interpreter
    // opens it.
    std::ofstream out(path, std::ios::binary);
    out << script;
  }
  // The generators under tools/ import their shared module from beside them.
  stdfs::copy_file(stdfs::path(VXL_SOURCE_DIR) / "tools" / "json_fixtures.py", dir.path("json_fixtures.py"));
  // The script's path comes first, so args start at sys.argv[1].
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = run_process(python.program, argv);
  if (r.exit_code != 0) throw std::runtime_error("the Python script failed: " + r.err);
  return r.out;
}

}  // namespace vxl_test
