// The recognizer against a corpus of valid and invalid Python 3.11 modules.
// Each file's name records Python 3.11's verdict ("valid_" or "invalid_": a
// refusal is any exception of ast.parse of the file's bytes); where a Python
// 3.11 interpreter is at hand, the verdicts are also taken from it afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils/pysource/errors.hpp"
#include "core/utils/pysource/parser.hpp"

namespace {

namespace stdfs = std::filesystem;
using core::utils::pysource::parse_module;
using core::utils::pysource::SyntaxError;

// Runs the recognizer over every .py file of the corpus directory and compares acceptance with two
// references. One is the verdict in the file name, which needs no interpreter. The other is a
// fresh answer from Python 3.11, obtained by writing a script to a temporary directory, running it
// through the shell and reading its verdicts back; that test skips itself on Windows or when the
// interpreter is absent or of another version. It also checks the file names against the fresh
// answers.
const stdfs::path& corpus_dir() {
  static const stdfs::path dir = stdfs::path(VXL_SOURCE_DIR) / "tests" / "core" / "utils" / "pysource" / "corpus";
  return dir;
}

// Binary mode hands the parser the same bytes that Python sees, with line endings untouched.
std::string read_bytes(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<stdfs::path> corpus_files() {
  std::vector<stdfs::path> files;
  for (const auto& e : stdfs::directory_iterator(corpus_dir())) {
    if (e.path().extension() == ".py") files.push_back(e.path());
  }
  // Directory iteration has no defined order; sorting keeps the order of reported failures stable.
  std::sort(files.begin(), files.end());
  return files;
}

// True when the recognizer accepts the file.
bool accepts(const stdfs::path& p) {
  try {
    parse_module(read_bytes(p));
    return true;
  } catch (const SyntaxError&) {
    // Only SyntaxError counts as a refusal. Any other exception leaves this function and fails the
    // test.
    return false;
  }
}

// The match must be at position 0, because "invalid_" also contains "valid_", two characters in.
bool recorded_valid(const stdfs::path& p) { return p.filename().string().rfind("valid_", 0) == 0; }

TEST(PySourceCorpus, RecognizerAgreesWithRecordedVerdicts) {
  const auto files = corpus_files();
  ASSERT_GT(files.size(), 500u);
  std::vector<std::string> wrong;
  for (const auto& f : files) {
    if (accepts(f) != recorded_valid(f)) wrong.push_back(f.filename().string());
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " disagreements, first: " << (wrong.empty() ? "" : wrong[0]);
  for (const auto& w : wrong) ADD_FAILURE() << w;
}

#ifndef _WIN32
// The Python interpreter to compare with: VXL_PYTHON3 from the environment,
// else "python3" on PATH.
std::string python_command() {
  if (const char* env = std::getenv("VXL_PYTHON3"); env && *env) return std::string("\"") + env + "\"";
  return "python3";
}
#endif

TEST(PySourceCorpus, RecognizerAgreesWithPython311) {
#ifdef _WIN32
  GTEST_SKIP() << "the differential test needs a Python 3.11 interpreter on the build host (Linux)";
#else
  const stdfs::path work = stdfs::temp_directory_path() / ("vxl-pysource-diff-" + std::to_string(std::rand()));
  stdfs::create_directories(work);
  const stdfs::path script = work / "verdicts.py";
  const stdfs::path output = work / "verdicts.txt";
  {
    std::ofstream s(script);
    s << "import ast, os, sys\n"
         "if sys.version_info[:2] != (3, 11):\n"
         "    print('VERSION', sys.version.split()[0])\n"
         "    sys.exit(0)\n"
         "d = sys.argv[1]\n"
         "for name in sorted(os.listdir(d)):\n"
         "    if not name.endswith('.py'):\n"
         "        continue\n"
         "    try:\n"
         "        ast.parse(open(os.path.join(d, name), 'rb').read())\n"
         "        print('ok', name)\n"
         "    except BaseException:\n"
         "        print('refused', name)\n";
  }
  const std::string command = python_command() + " \"" + script.string() + "\" \"" + corpus_dir().string() +
                              "\" > \"" + output.string() + "\" 2>/dev/null";
  const int rc = std::system(command.c_str());
  std::map<std::string, bool> python;
  std::string version;
  {
    std::ifstream in(output);
    std::string verdict, name;
    // Reads pairs of words, so corpus file names must contain no white space.
    while (in >> verdict >> name) {
      if (verdict == "VERSION") version = name;
      python[name] = verdict == "ok";
    }
  }
  // Removed before the skips and assertions below, so that none of those exits leaves the
  // directory behind.
  stdfs::remove_all(work);
  if (rc != 0 || (python.empty() && version.empty())) GTEST_SKIP() << "no python3 interpreter found";
  if (!version.empty()) GTEST_SKIP() << "python3 is " << version << ", not 3.11";
  const auto files = corpus_files();
  // Looking up a missing name in the map would add it as refused, so the two listings are first
  // checked to be of equal size.
  ASSERT_EQ(python.size(), files.size());
  for (const auto& f : files) {
    const std::string name = f.filename().string();
    EXPECT_EQ(accepts(f), python[name]) << name;
    EXPECT_EQ(recorded_valid(f), python[name]) << name << ": the recorded verdict is stale";
  }
#endif
}

}  // namespace
