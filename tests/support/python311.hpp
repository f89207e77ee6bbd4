#pragma once

// Finds a Python 3.11 interpreter for live comparisons (tests): VXL_PYTHON3
// from the environment, else python3.11 or python3 on PATH, each checked by
// running it. The Windows build, which runs under Wine, has none.

#include <optional>
#include <string>
#include <vector>

namespace vxl_test {

struct Python311 {
  // The interpreter's path, or empty with `why_not` saying why there is none.
  std::string program;
  std::string why_not;
};

// Looked up once per test run.
const Python311& find_python311();

// Runs `script` (Python source) with `args` through the interpreter that
// find_python311 found and returns its standard output; throws
// std::runtime_error when there is none or the script fails. The script runs
// from a scratch folder beside a copy of tools/json_fixtures.py, the module
// the generators share.
std::string run_python311(const std::string& script, const std::vector<std::string>& args = {});

}  // namespace vxl_test
