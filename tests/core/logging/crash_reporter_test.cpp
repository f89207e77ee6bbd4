/*
 * Drives the crash reporter in two ways: by direct calls that write into a scratch folder, and by
 * running this same test program as a child process that dies of an uncaught error. The direct
 * tests compare the text report and the JSON context byte for byte, and ask a Python 3.11
 * interpreter for the same JSON when one is found. The process test hands a folder and a kind of
 * crash to a disabled test through two environment variables, then reads the exit status, standard
 * error and the files left behind. chained() and kChainReport serve both halves, so the same error
 * must give the same report either way.
 */
#include "core/logging/crash_reporter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/platform/console.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "support/child_process.hpp"
#include "support/json_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace crash = core::logging::crash_reporter;
namespace fs = core::platform::fs;
namespace value = core::utils::value;
using core::utils::RuntimeError;
using core::utils::ValueError;
using test_support::ScratchDir;

namespace {

// The cause has to be set before make_exception_ptr, which copies outer; a cause set later would
// not be in the copy. The texts hold a non-ASCII letter, quotes and a line feed because the report
// prints them raw while the JSON has to escape the quotes.
std::exception_ptr chained() {
  RuntimeError outer("outer \xC3\xA9 \"quoted\"");
  outer.set_cause(std::make_exception_ptr(ValueError("inner\nsecond line")));
  return std::make_exception_ptr(outer);
}

// The cause comes first and the outer error last, and a line feed inside a message is kept without
// indentation. Keep this in step with chained() and with the Python script in the process test,
// which builds the same pair of errors.
constexpr const char* kChainReport =
    "ValueError: inner\nsecond line\n\nThe above exception was the direct cause of the following exception:\n\n"
    "RuntimeError: outer \xC3\xA9 \"quoted\"\n";

// The path starts from the executable's own folder, so starting the child does not depend on the
// working directory. The file name is fixed here and has to follow the name the test program is
// built under.
std::string test_executable() {
  return fs::join(fs::executable_directory(), test_support::kWindowsBuild ? "vxl_tests.exe" : "vxl_tests");
}

// The context file's keys, in the file's order, and its values.
std::vector<std::string> keys_of(const value::Value& doc) {
  std::vector<std::string> out;
  for (const auto& [k, v] : doc.as_dict()) out.push_back(k.as_text());
  return out;
}

// Checks the length and the separators only, not that the rest are digits.
bool timestamp_shape(const std::string& t) {
  // 2025-08-12T14:03:27Z or 2025-08-12T14:03:27.004512Z
  if (t.size() != 20 && t.size() != 27) return false;
  // The length test above has to come first, since these indexes assume at least 20 characters.
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t.back() != 'Z') return false;
  // In the short form index 19 is the final Z, already checked; in the long form it is the dot
  // before six digits.
  return t.size() == 20 || t[19] == '.';
}

}  // namespace

TEST(CrashReporter, TimestampsInUtc) {
  using namespace std::chrono;
  // sys_days counts in UTC, so the expected texts do not depend on the machine's time zone.
  const auto base = sys_days{year{2025} / 8 / 12} + hours{14} + minutes{3} + seconds{27};
  EXPECT_EQ(crash::detail::timestamp_utc(base), "2025-08-12T14:03:27Z");
  // 4512 microseconds are padded to six digits, giving .004512.
  EXPECT_EQ(crash::detail::timestamp_utc(base + microseconds{4512}), "2025-08-12T14:03:27.004512Z");
  // 999 nanoseconds are cut to 0 microseconds, not rounded up to 1, and a zero fraction is left
  // out together with its dot.
  EXPECT_EQ(crash::detail::timestamp_utc(base + nanoseconds{999}), "2025-08-12T14:03:27Z");
}

TEST(CrashReporter, BothFilesForAChainedError) {
  ScratchDir dir;
  // path() only names the folder, so the call has to create both base and logs itself.
  const std::string path = crash::write_crash_artifact(chained(), dir.path("base"));
  const std::string logs = fs::join(dir.path("base"), "logs");
  EXPECT_EQ(path, fs::join(logs, "last_crash.txt"));
  EXPECT_EQ(fs::read_file(path), kChainReport);
  const std::string json = fs::read_file(fs::join(logs, "last_crash_context.json"));
  const value::Value doc = core::utils::pyjson::loads(json);
  // Comparing vectors checks the order too: the keys are written sorted by name.
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"app_build", "app_version", "context_schema_version",
                                                    "exception_message", "exception_type", "platform",
                                                    "runtime_version", "timestamp_utc"}));
  const auto& d = doc.as_dict();
  // An unknown build is written as null, so the key is still there for a reader.
  EXPECT_TRUE(d.find("app_build")->is_none());
  EXPECT_EQ(d.find("app_version")->as_text(), "2.1.0");
  EXPECT_EQ(d.find("context_schema_version")->as_int(), 1);
  EXPECT_EQ(d.find("exception_type")->as_text(), "RuntimeError");
  EXPECT_EQ(d.find("exception_message")->as_text(), "outer \xC3\xA9 \"quoted\"");
  // The time is that of the call, so only its shape can be compared.
  EXPECT_TRUE(timestamp_shape(d.find("timestamp_utc")->as_text())) << json;
  // Two blanks per level, non-ASCII raw, one final line feed, no CR.
  EXPECT_NE(json.find("\n  \"exception_message\": \"outer \xC3\xA9 \\\"quoted\\\"\",\n"), std::string::npos) << json;
  EXPECT_EQ(json.substr(0, 2), "{\n");
  // The last two bytes also rule out a second line feed at the end.
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
  EXPECT_EQ(json.find('\r'), std::string::npos);

  // A second crash replaces both; an empty message gives the type alone.
  crash::write_crash_artifact(std::make_exception_ptr(ValueError("")), dir.path("base"));
  // This report is shorter than the first, so bytes left over from the old one would show here.
  EXPECT_EQ(fs::read_file(path), "ValueError\n");
  const value::Value second = core::utils::pyjson::loads(fs::read_file(fs::join(logs, "last_crash_context.json")));
  // In the context an empty message stays an empty text; it is neither dropped nor turned into
  // null.
  EXPECT_EQ(second.as_dict().find("exception_message")->as_text(), "");
  EXPECT_EQ(second.as_dict().find("exception_type")->as_text(), "ValueError");
}

// The report and the context print an error as Python's str() does: a
// KeyError's message in quotes, as the repr of its key (the model of
// tools/gen_logging_fixtures.py).
TEST(CrashReporter, ErrorsPrintedAsPythonsStr) {
  const auto& rows = vxl_test::json_fixture("tests/core/logging/fixtures/reference_cases.json").find("raised")->as_sequence();
  // An empty or shortened fixture would let the loop pass while checking little or nothing.
  ASSERT_GE(rows.size(), 5u);
  for (const value::Value& row : rows) {
    const auto& c = row.as_dict();
    const std::string& type = vxl_test::text_at(c, "type");
    const std::string& message = vxl_test::text_at(c, "message");
    SCOPED_TRACE(type + " " + message);
    std::exception_ptr error;
    // Rows of other types are built as RuntimeError, so a new type in the fixture needs its own
    // branch here.
    if (type == "KeyError") error = std::make_exception_ptr(core::utils::KeyError(message));
    else if (type == "ValueError") error = std::make_exception_ptr(ValueError(message));
    else error = std::make_exception_ptr(RuntimeError(message));
    // A fresh folder for each row keeps a failed write from being hidden by the files of the row
    // before.
    ScratchDir dir;
    const std::string path = crash::write_crash_artifact(error, dir.path("base"));
    EXPECT_EQ(fs::read_file(path), vxl_test::text_at(c, "report"));
    const std::string json = fs::read_file(fs::join(fs::join(dir.path("base"), "logs"), "last_crash_context.json"));
    // The "context" text is the JSON literal with its quotes and escapes, matched raw. The comma
    // belongs to the match because exception_message is not the last key.
    EXPECT_NE(json.find("\"exception_message\": " + vxl_test::text_at(c, "context") + ",\n"), std::string::npos) << json;
    // Once decoded, the same literal has to give back what str() prints.
    EXPECT_EQ(core::utils::pyjson::loads(json).as_dict().find("exception_message")->as_text(), vxl_test::text_at(c, "str"));
  }
}

TEST(CrashReporter, ContextControlCharactersAndPythonsLayout) {
  crash::CrashContext c;
  c.timestamp_utc = "2025-08-12T14:03:27Z";
  c.exception_type = "ValueError";
  c.exception_message = "tab\there \x1f del\x7f \xE2\x82\xAC";
  c.runtime_version = "12.2.0";
  c.platform = "Linux";
  ScratchDir dir;
  const std::string path = crash::detail::write_crash_context_artifact(c, dir.path());
  const std::string expected =
      "{\n  \"app_build\": null,\n  \"app_version\": null,\n  \"context_schema_version\": 1,\n"
      "  \"exception_message\": \"tab\\there \\u001f del\x7f \xE2\x82\xAC\",\n  \"exception_type\": \"ValueError\",\n"
      "  \"platform\": \"Linux\",\n  \"runtime_version\": \"12.2.0\",\n  \"timestamp_utc\": \"2025-08-12T14:03:27Z\"\n}\n";
  // app_version and app_build were never set and come out as null. This check stands before the
  // skip, so the layout is tested even where Python is not found.
  EXPECT_EQ(fs::read_file(path), expected);
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  // In the raw string the backslashes reach Python unchanged. The script writes bytes to
  // stdout.buffer, which avoids the line end translation of text output on Windows.
  const std::string script = R"(
import json, sys
d = {"context_schema_version": 1, "timestamp_utc": "2025-08-12T14:03:27Z", "exception_type": "ValueError",
     "exception_message": "tab\there \x1f del\x7f \u20ac", "runtime_version": "12.2.0", "platform": "Linux",
     "app_version": None, "app_build": None}
sys.stdout.buffer.write((json.dumps(d, indent=2, sort_keys=True, ensure_ascii=False) + "\n").encode())
)";
  EXPECT_EQ(vxl_test::run_python311(script), expected);
}

TEST(CrashReporter, AFolderInPlaceOfTheContextFile) {
  ScratchDir dir;
  // A folder with the file's name makes the write fail without changing permissions.
  fs::make_directories(dir.path("logs/last_crash_context.json"));
  vxl_test::ScopedLogCapture capture;
  const std::string path = crash::write_crash_artifact(std::make_exception_ptr(ValueError("v")), dir.path());
  // Failing to write the context is logged, not thrown, and the text report's path is still
  // returned.
  EXPECT_EQ(path, fs::join(dir.path("logs"), "last_crash.txt"));
  EXPECT_EQ(fs::read_file(path), "ValueError: v\n");
  const auto records = capture.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "vxl.crash");
  EXPECT_EQ(records[0].level, core::logging::facility::WARNING);
  EXPECT_EQ(records[0].message, "Failed to write crash context artifact.");
  // The message itself does not contain "Error", so finding it shows that the failure was attached
  // to the record. The rest of its text is left open.
  EXPECT_NE(records[0].formatted.find("Error"), std::string::npos) << records[0].formatted;
}

// A child that installs the reporter and lets an error escape.
TEST(CrashReporterChild, DISABLED_Crash) {
  core::platform::prepare_standard_streams();  // as a program does at its start
  const char* base = std::getenv("VXL_TEST_CRASH_BASE");
  const char* kind = std::getenv("VXL_TEST_CRASH_KIND");
  // Stops here when a variable is missing, since building a std::string from a null pointer is
  // undefined.
  ASSERT_TRUE(base && kind);
  crash::install_crash_reporter(std::string(base));
  const std::string k = kind;
  if (k == "interrupt") throw core::platform::Interrupted{};
  if (k == "thread") {
    // Another thread's error is not the hook's: the runtime's own handler ends the process.
    std::thread other([] { throw ValueError("from another thread"); });
    // Waiting here keeps the main thread from throwing an error of its own before the other thread
    // has ended the process.
    other.join();
  }
  if (k == "chained") std::rethrow_exception(chained());
  // This kind only prepares the obstacle and falls through to the throw below, so its report reads
  // "ValueError: folder".
  if (k == "folder") fs::make_directories(fs::join(fs::join(base, "logs"), "last_crash_context.json"));
  throw ValueError(k);
}

namespace {

// Both variables are set before the child starts, so it inherits them, and the two objects live
// until the child has ended.
vxl_test::ProcessResult crash_child(const std::string& base, const std::string& kind) {
  vxl_test::ScopedEnvironment where("VXL_TEST_CRASH_BASE", base);
  vxl_test::ScopedEnvironment what("VXL_TEST_CRASH_KIND", kind);
  // The first flag is needed because the child test is disabled, which keeps it out of normal
  // runs. With gtest's own catching left on, the error would become a plain test failure and never
  // reach the installed hook.
  return vxl_test::run_process(test_executable(), {"--gtest_also_run_disabled_tests", "--gtest_catch_exceptions=0",
                                                   "--gtest_filter=CrashReporterChild.DISABLED_Crash"});
}

// Turns expected text into what a child's standard error holds: on Windows "a\n" becomes "a\r\n".
// The crash files are compared without it, since they have bare line feeds on both platforms.
std::string text_mode(std::string text) {
  if (!test_support::kWindowsBuild) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

TEST(CrashReporterProcess, UncaughtErrorsInChildProcesses) {
  ScratchDir dir;
  const std::string logs = fs::join(dir.path("b"), "logs");
  const std::string crash_file = fs::join(logs, "last_crash.txt");

  auto r = crash_child(dir.path("b"), "chained");
  // Status 1 marks an error that went through the hook; the thread case below relies on that
  // difference.
  EXPECT_EQ(r.exit_code, 1u) << r.err;
  EXPECT_EQ(fs::read_file(crash_file), kChainReport);
  // With no handler configured the record reaches standard error through the last resort.
  EXPECT_NE(r.err.find(text_mode("Unhandled exception captured. crash_file=" + crash_file + "\n" + kChainReport)),
            std::string::npos)
      << r.err;
  const value::Value first = core::utils::pyjson::loads(fs::read_file(fs::join(logs, "last_crash_context.json")));
  // The context names the outer error, not its cause.
  EXPECT_EQ(first.as_dict().find("exception_type")->as_text(), "RuntimeError");

  const auto& python = vxl_test::find_python311();
  // A condition instead of a skip, because the child runs below do not need Python.
  if (!python.program.empty()) {
    // Python's own report of the same chain, raised nowhere (no traceback).
    const std::string script = R"(
import sys, traceback
inner = ValueError("inner\nsecond line")
outer = RuntimeError("outer \u00e9 \"quoted\"")
outer.__cause__ = inner
sys.stdout.buffer.write("".join(traceback.format_exception(outer)).encode())
)";
    EXPECT_EQ(vxl_test::run_python311(script), fs::read_file(crash_file));
  }

  // A second crash leaves only its own report.
  r = crash_child(dir.path("b"), "second");
  EXPECT_EQ(r.exit_code, 1u) << r.err;
  EXPECT_EQ(fs::read_file(crash_file), "ValueError: second\n");

  // A folder in place of the context file: the warning, and the crash file's path still logged.
  r = crash_child(dir.path("f"), "folder");
  // A failed context file does not change the exit status.
  EXPECT_EQ(r.exit_code, 1u) << r.err;
  EXPECT_NE(r.err.find(text_mode("Failed to write crash context artifact.\n")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Unhandled exception captured. crash_file=" + fs::join(dir.path("f/logs"), "last_crash.txt")),
            std::string::npos)
      << r.err;
  EXPECT_EQ(fs::read_file(dir.path("f/logs/last_crash.txt")), "ValueError: folder\n");

  // An interruption takes the default path: nothing written, nothing logged.
  r = crash_child(dir.path("i"), "interrupt");
  // Going through unsigned first keeps a negative status at 32 bits: -1 becomes 4294967295 even
  // where unsigned long has 64.
  EXPECT_EQ(r.exit_code, static_cast<unsigned long>(static_cast<unsigned>(core::platform::interrupt_exit_status())));
  EXPECT_NE(r.err.find(text_mode("KeyboardInterrupt\n")), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Unhandled exception"), std::string::npos) << r.err;
  // The missing base folder also shows that installing the reporter creates nothing; folders
  // appear only with a report.
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("i")));

  r = crash_child(dir.path("t"), "thread");
  // The exact status of an aborted process differs by platform, so the test only excludes success
  // and the hook's 1.
  EXPECT_NE(r.exit_code, 0u);
  EXPECT_NE(r.exit_code, 1u);
  EXPECT_EQ(r.err.find("Unhandled exception"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("t")));
}
