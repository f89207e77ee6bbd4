// The program as a process: what the installer sees.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/install_preflight/cli.hpp"
#include "core/install_preflight/contracts.hpp"
#include "core/utils/json.hpp"
#include "core/platform/fs.hpp"
#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace json = core::utils::json;
using vxl_test::run_process;

// What the program writes for a "\n".
std::string eol(const std::string& text) {
  // On Windows each "\n" is expected as "\r\n", so "a\n" becomes "a\r\n". Elsewhere the text stays
  // as it is.
  if (!vxl_test::running_on_windows()) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}


std::string read(const std::string& path) {
  // Binary mode keeps the "\r" that eol() expects. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProgramTest : public testing::Test {
 protected:
  // Fixes the width for the test and the processes it starts, whatever terminal runs them. The
  // parsers wrap at two columns less, hence the 78 in the expected texts.
  vxl_test::ScopedEnvironment columns_{"COLUMNS", "80"};
};

// Each case pairs arguments with the usage text and the error line that must follow it. An empty
// usage means that the arguments parsed but their values were refused.
TEST_F(ProgramTest, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string usage;
    std::string line;
  };
  // Taken from the parser itself, so a new option does not break these cases. They test which
  // usage is printed and the exact error line.
  const std::string usage = core::install_preflight::cli::_parser().format_usage(78);
  const std::string resources_usage = core::install_preflight::cli::_resources_parser().format_usage(78);
  const Case cases[] = {
      {{}, usage, "usage error: the following arguments are required: --session-id, --destination\n"},
      {{"--session-id", "abcdefgh", "--destination", "D:\\x", "--x"}, usage, "usage error: unrecognized arguments: --x\n"},
      {{"resources"}, resources_usage,
       "usage error: the following arguments are required: action, --destination, --manifest, "
       "--expected-manifest-sha256\n"},
      {{"resources", "check", "--destination", "d", "--manifest", "m", "--expected-manifest-sha256", "s"},
       resources_usage,
       "usage error: argument action: invalid choice: 'check' (choose from 'plan', 'reconcile', 'verify')\n"},
      // Arguments arrive as Unicode text (UTF-16 on Windows).
      {{"resources", "pl\xc3\xa4n\xe2\x82\xac"}, resources_usage,
       "usage error: argument action: invalid choice: 'pl\xc3\xa4n\xe2\x82\xac' (choose from 'plan', 'reconcile', "
       "'verify')\n"},
      // An invalid request: only the one line.
      {{"--session-id", "bad id!", "--destination", "D:\\x"}, "",
       "usage error: session_id must be 8-128 characters of [A-Za-z0-9._-].\n"},
      {{"--session-id", "abcdefgh", "--destination", "relative\\x"}, "",
       "usage error: destination must be an absolute path.\n"},
  };
  for (const auto& c : cases) {
    // Names the arguments of the failing case, since all of them share the checks below.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = run_process(VXL_PROGRAM_PATH, c.args);
    // Usage errors end with status 2 and write to standard error only, so a caller reading
    // standard output gets nothing to parse.
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, eol(c.usage + c.line));
  }
}

TEST_F(ProgramTest, HelpOnStandardOutput) {
  for (const auto& args : {std::vector<std::string>{"-h"}, std::vector<std::string>{"resources", "--help"}}) {
    const auto r = run_process(VXL_PROGRAM_PATH, args);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.err, "");
    // One argument is the plain "-h", so the main parser is expected; two are the "resources" form
    // with its own parser.
    const auto parser = args.size() == 1 ? core::install_preflight::cli::_parser()
                                         : core::install_preflight::cli::_resources_parser();
    EXPECT_EQ(r.out, eol(parser.format_help(78)));
  }
  // The usage follows COLUMNS.
  vxl_test::ScopedEnvironment narrow("COLUMNS", "50");
  // The inner setting replaces the 80 of the fixture, so the text wraps at 50 - 2 = 48.
  const auto r = run_process(VXL_PROGRAM_PATH, {"-h"});
  EXPECT_EQ(r.out, eol(core::install_preflight::cli::_parser().format_help(48)));
}

TEST_F(ProgramTest, DescribeTarget) {
  const auto r = run_process(VXL_PROGRAM_PATH, {"describe-target"});
  // Skips only when both the status and the message say that the identity is absent. Any other
  // failure goes on to the assertion below.
  if (r.exit_code == 30 && r.err.find("not available in this build") != std::string::npos) {
    GTEST_SKIP() << "the target identity is not part of this build yet";
  }
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.substr(r.out.size() - eol("\n").size()), eol("\n"));
  const json::Value identity = json::parse(r.out);
  // Writing the parsed value again must give the same bytes, which shows that the output is one
  // line in the program's own JSON form with nothing after it.
  EXPECT_EQ(r.out, eol(json::dump_one_line(identity) + "\n"));
  ASSERT_TRUE(identity.is_object());
  // Exactly three keys: together with the names checked next, this rules out any further one.
  EXPECT_EQ(identity.as_object().size(), 3u);
  EXPECT_TRUE(identity.find("heads") && identity.find("policy_fingerprint") && identity.find("version"));
}

// Follows one valid request through standard output, the result file and the process status, which
// must all agree.
TEST_F(ProgramTest, ResultIsBoundAndItsExitCodeIsTheProcessStatus) {
  test_support::ScratchDir dir;
  const std::string path = dir.path("result.json");
  // The destination has forward slashes, a doubled one and one at the end. The result must show it
  // with single backslashes and no trailing one.
  const auto r = run_process(VXL_PROGRAM_PATH, {"--session-id", "Session-0001", "--destination",
                                                "D:/Program Files//Vexlo/", "--result-file", path});
  // Status 30 is an internal error, which would leave no result to parse, so the test stops here
  // with the error text.
  ASSERT_NE(r.exit_code, 30u) << r.err;
  EXPECT_EQ(r.err, "");
  // The file holds the same bytes as standard output, line ends included.
  EXPECT_EQ(read(path), r.out);
  const json::Value result = json::parse(r.out);
  EXPECT_EQ(r.out, eol(json::dump_indented(result) + "\n"));
  EXPECT_EQ(static_cast<unsigned long>(result.find("exit_code")->as_int()), r.exit_code);
  EXPECT_EQ(result.find("session_id")->as_string(), "Session-0001");
  EXPECT_EQ(result.find("destination")->as_string(), "D:\\Program Files\\Vexlo");
  // Computes the digest again from the parsed result, so a field changed after the program had
  // bound it would show up here.
  EXPECT_EQ(result.find("binding_digest")->as_string(), core::install_preflight::contracts::binding_digest(result));
  if (!vxl_test::running_on_windows()) {
    // No Windows user can be resolved here: the result is "unknown".
    EXPECT_EQ(r.exit_code, 20u);
    EXPECT_EQ(result.find("status")->as_string(), "unknown");
  }
}

// A result that cannot be delivered gives status 30 and one line on standard error, and nothing on
// standard output.
TEST_F(ProgramTest, ResultFileDeliveryErrors) {
  test_support::ScratchDir dir;
  const std::string existing = dir.path("existing.json");
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // program starts.
  std::ofstream(existing, std::ios::binary) << "mine";
  const std::vector<std::string> check = {"--session-id", "abcdefgh", "--destination", "D:\\Vexlo"};

  auto args = check;
  args.insert(args.end(), {"--result-file", existing});
  auto r = run_process(VXL_PROGRAM_PATH, args);
  EXPECT_EQ(r.exit_code, 30u);
  EXPECT_EQ(r.out, "");
  // rfind() with position 0 can match only at the start, so this tests the prefix and leaves the
  // system's own wording open.
  EXPECT_EQ(r.err.rfind("internal error: result not delivered: ", 0), 0u) << r.err;
  // The first line break is also the last character, so there is exactly one line.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
  // An existing result file is refused, not overwritten.
  EXPECT_EQ(read(existing), "mine");

  args = check;
  // The parent folder does not exist, and the program is expected to report that.
  args.insert(args.end(), {"--result-file", dir.path("missing/r.json")});
  r = run_process(VXL_PROGRAM_PATH, args);
  EXPECT_EQ(r.exit_code, 30u);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("internal error: result not delivered: ", 0), 0u) << r.err;

  // A relative result file counts from the current folder; an invalid
  // request creates none.
  vxl_test::ProcessOptions in_dir;
  in_dir.working_directory = dir.path();
  // The session id "x" is shorter than the 8 characters required, so the request fails before a
  // result file is made.
  r = run_process(VXL_PROGRAM_PATH, {"--session-id", "x", "--destination", "D:\\V", "--result-file", "rel.json"},
                  in_dir);
  EXPECT_EQ(r.exit_code, 2u);
  EXPECT_FALSE(core::platform::fs::lstat_if_exists(dir.path("rel.json")).has_value());
  args = check;
  // The same relative name with a valid request: now the file appears in the working folder, with
  // the bytes of standard output.
  args.insert(args.end(), {"--result-file", "rel.json"});
  r = run_process(VXL_PROGRAM_PATH, args, in_dir);
  EXPECT_EQ(read(dir.path("rel.json")), r.out);
}

TEST_F(ProgramTest, StandardOutputNotWritable) {
  if (vxl_test::running_on_windows()) GTEST_SKIP() << "a closed standard output is a POSIX notion";
  test_support::ScratchDir dir;
  const std::string path = dir.path("result.json");
  vxl_test::ProcessOptions closed;
  // The program starts with no standard output at all, so its write fails with "Bad file
  // descriptor".
  closed.close_stdout = true;
  const auto r = run_process(VXL_PROGRAM_PATH,
                             {"--session-id", "abcdefgh", "--destination", "D:\\Vexlo", "--result-file", path}, closed);
  EXPECT_EQ(r.exit_code, 30u);
  EXPECT_EQ(r.err, "internal error: result not delivered: [Errno 9] Bad file descriptor\n");
  // The result file was written although standard output failed. A caller that finds status 30 may
  // therefore still find a file.
  EXPECT_FALSE(read(path).empty());
}

// A relative destination is a usage error with status 2 in the main command. Here it is a refusal
// with status 10, reported as JSON on standard output.
TEST_F(ProgramTest, ResourcesReportIsOneLine) {
  test_support::ScratchDir dir;
  const auto r = run_process(VXL_PROGRAM_PATH, {"resources", "plan", "--destination", "relative", "--manifest",
                                                dir.path("absent.json"), "--expected-manifest-sha256", "x"});
  EXPECT_EQ(r.exit_code, 10u) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const json::Value report = json::parse(r.out);
  EXPECT_EQ(r.out, eol(json::dump_one_line(report) + "\n"));
  EXPECT_EQ(report.find("action")->as_string(), "plan");
  EXPECT_EQ(report.find("status")->as_string(), "refused");
  // A refused report gives its reason in detail and carries no plan.
  EXPECT_TRUE(report.find("detail") && !report.find("plan"));
}

}  // namespace

namespace {

// Checks the manifest in the built executable itself, not in its source.
TEST(ProgramManifestTest, WindowsExecutableRunsAsInvokerAndIsLongPathAware) {
  if (!vxl_test::running_on_windows()) GTEST_SKIP() << "only the Windows executable carries a manifest";
  // The manifest is embedded as plain XML text, so a search through the bytes of the whole file
  // finds it.
  const std::string image = read(VXL_PROGRAM_PATH);
  EXPECT_NE(image.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
  EXPECT_NE(image.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
                       "</longPathAware>"),
            std::string::npos);
}

}  // namespace
