/*
 * Checks configure_logging() by the files it leaves: path, level, line format, rotation at exact
 * byte limits, and the state of the root logger after a failure. That logger is shared by the
 * whole process, so the fixture pairs a scratch folder with a RootLoggerRestorer, and a test
 * configures logging, logs, then reads the folder back. Times differ from run to run, so the text
 * is compared after masked_times() has replaced them. Rotation is also compared with Python's own
 * handler, and the console switch is tried by starting this test program again as a child.
 */
#include "core/logging/config.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "core/logging/logger.hpp"
#include "core/platform/console.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/child_process.hpp"
#include "support/log_capture.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace config = core::logging::config;
namespace facility = core::logging::facility;
namespace fs = core::platform::fs;
using core::logging::logger::get_logger;
using test_support::ScratchDir;

namespace {

// The line end expected in log files, which follows the platform's text mode.
constexpr const char* kNewline = test_support::kWindowsBuild ? "\r\n" : "\n";

// The lines of a log file with each record's time ("YYYY-MM-DD HH:MM:SS",
// checked for its shape) replaced by "<time>".
std::string masked_times(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  // Each round takes one line with its '\n'; a last line without one runs to the end of the text.
  // Every byte goes to the output, so line ends and missing ones stay visible in a comparison.
  while (i < text.size()) {
    std::size_t end = text.find('\n', i);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(i, end - i);
    // The size test comes first because line[19] is read. Only the separators are checked, not the
    // digits. Continuation lines of a record have no time and pass unchanged.
    const bool timed = line.size() > 19 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
                       line[13] == ':' && line[16] == ':' && line[19] == ' ';
    out += timed ? "<time>" + line.substr(19) : line;
    i = end;
  }
  return out;
}

std::string read(const std::string& path) { return fs::read_file(path); }

// `restore` is declared after `dir` and so destroyed first, while the scratch folder still exists.
class ConfigureLogging : public testing::Test {
 protected:
  ScratchDir dir;
  vxl_test::RootLoggerRestorer restore;
};

// The name is fixed: a test program built under another name would not be found for the child
// runs.
std::string test_executable() {
  return fs::join(fs::executable_directory(), test_support::kWindowsBuild ? "vxl_tests.exe" : "vxl_tests");
}

}  // namespace

TEST_F(ConfigureLogging, DefaultLayoutLevelAndOneFile) {
  const std::string path = config::configure_logging({.base_dir = dir.path("base"), .include_console = false});
  EXPECT_EQ(path, fs::join(fs::join(dir.path("base"), "logs"), "app.log"));
  EXPECT_EQ(read(path), "");  // created before anything is logged
  EXPECT_EQ(facility::root().level(), facility::INFO);
  ASSERT_EQ(facility::root().handlers().size(), 1u);

  auto& log = get_logger("core.database.tools.ensure_master_schema");
  // Below the default level INFO, so it must be missing from the text compared below.
  log.debug("not written");
  log.info("db.schema.upgraded family=ComponentInventory");
  log.warning("two\nlines");
  const std::string text = read(path);
  // A line break inside a message becomes the platform's line end, and the second line gets no
  // time or level of its own.
  EXPECT_EQ(masked_times(text), std::string("<time> INFO vxl.core.database.tools.ensure_master_schema: "
                                            "db.schema.upgraded family=ComponentInventory") +
                                    kNewline + "<time> WARNING vxl.core.database.tools.ensure_master_schema: two" +
                                    kNewline + "lines" + kNewline);
  EXPECT_NE(text, masked_times(text));  // the times were there

  // A second call replaces the handlers: still one file handler, appending.
  const std::string again = config::configure_logging({.level = facility::DEBUG, .base_dir = dir.path("base"),
                                                       .include_console = true});
  EXPECT_EQ(again, path);
  // One handler for the file and one for the console; handlers of the earlier call would make it
  // more.
  EXPECT_EQ(facility::root().handlers().size(), 2u);
  config::configure_logging({.base_dir = dir.path("base"), .include_console = false});
  ASSERT_EQ(facility::root().handlers().size(), 1u);
  log.info("third");
  // The earlier text must still be the start of the file: configuring again appends and does not
  // truncate.
  EXPECT_EQ(read(path).substr(0, text.size()), text);
  EXPECT_EQ(masked_times(read(path).substr(text.size())),
            std::string("<time> INFO vxl.core.database.tools.ensure_master_schema: third") + kNewline);
}

TEST_F(ConfigureLogging, OtherFileNameAndLogDir) {
  // Creates the folder as well as naming it, along with the missing parents "new" and "base".
  const std::string logs = config::get_log_dir(dir.path("new/base"));
  EXPECT_EQ(logs, fs::join(dir.path("new/base"), "logs"));
  EXPECT_TRUE(fs::stat(logs).is_directory());
  const std::string path = config::configure_logging(
      {.base_dir = dir.path("new/base"), .include_console = false, .file_name = "other.log", .max_bytes = 1});
  EXPECT_EQ(path, fs::join(logs, "other.log"));
  get_logger().info("a");
  get_logger().info("b");
  // With a limit of 1 byte, "a" goes into the empty file and "b" then finds it non-empty, so "a"
  // moves to other.log.1.
  EXPECT_TRUE(fs::stat_if_exists(path + ".1"));
}

// Fixes the order of the steps inside configure_logging(): make the folder, set the level and drop
// the old handlers, then open the file. Each failure shows how far it got.
TEST_F(ConfigureLogging, FailureOrder) {
  for (const auto& h : facility::root().handlers()) facility::root().remove_handler(h.get());
  // A level and a handler that differ from what the calls ask for, so any change to them shows.
  facility::root().set_level(facility::ERROR);
  auto keep = std::make_shared<vxl_test::CapturingHandler>();
  facility::root().add_handler(keep);
  // No log folder: nothing changes.
  fs::write_file(dir.path("file"), "x");
  // The base is a regular file, so no "logs" folder can be made in it, and the root logger must
  // stay as it was.
  EXPECT_THROW(config::configure_logging({.level = facility::DEBUG, .base_dir = dir.path("file")}),
               core::utils::OSError);
  EXPECT_EQ(facility::root().level(), facility::ERROR);
  ASSERT_EQ(facility::root().handlers().size(), 1u);
  EXPECT_EQ(facility::root().handlers()[0], keep);
  // A file that cannot be opened: the new level, no handler at all.
  fs::make_directories(dir.path("base/logs/app.log"));
  // A folder occupies the name app.log, so opening it as a file fails after the level and handlers
  // have already changed.
  EXPECT_THROW(config::configure_logging({.level = facility::DEBUG, .base_dir = dir.path("base")}),
               core::utils::OSError);
  EXPECT_EQ(facility::root().level(), facility::DEBUG);
  EXPECT_TRUE(facility::root().handlers().empty());
}

namespace {

// One record's line as the file handler writes it, for a message of `n`
// characters on the logger "vxl.rot".
std::size_t line_size(std::size_t n) { return 19 + std::string(" INFO vxl.rot: ").size() + n + (test_support::kWindowsBuild ? 2 : 1); }

// Maps each file name to its masked text. Comparing whole maps also catches files too many, such
// as a sixth backup.
std::map<std::string, std::string> logs_of(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : test_support::file_tree(folder)) out[name] = masked_times(bytes);
  return out;
}

std::string line(const std::string& message) { return "<time> INFO vxl.rot: " + message + kNewline; }

}  // namespace

TEST_F(ConfigureLogging, RotationAtTheByteBoundary) {
  // Four message characters make a line of 19 + 15 + 4 + 1 = 39 bytes, or 40 with CR LF. A record
  // rotates the file when current size plus record reaches the limit: with 117, 78 + 39 is enough
  // for the third record; with 118 the third still fits and the fourth rotates.
  const std::size_t size = line_size(4);  // messages "m000" ...
  struct Case {
    std::int64_t max_bytes;
    int records;
    std::map<std::string, std::string> expected;
  };
  const Case cases[] = {
      // Three lines reach the limit exactly: the third goes to a fresh file.
      {static_cast<std::int64_t>(3 * size), 3,
       {{"app.log", line("m002")}, {"app.log.1", line("m000") + line("m001")}}},
      // One byte more: three lines fit, the fourth rotates.
      {static_cast<std::int64_t>(3 * size + 1), 4,
       {{"app.log", line("m003")}, {"app.log.1", line("m000") + line("m001") + line("m002")}}},
      // Every record rotates a non-empty file; the sixth rotation drops the oldest.
      {1, 7,
       {{"app.log", line("m006")}, {"app.log.1", line("m005")}, {"app.log.2", line("m004")},
        {"app.log.3", line("m003")}, {"app.log.4", line("m002")}, {"app.log.5", line("m001")}}},
      // 0 never rotates.
      {0, 3, {{"app.log", line("m000") + line("m001") + line("m002")}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_bytes);
    // A folder for each case, so that backups of one case cannot show up in the next.
    const std::string base = dir.path("case" + std::to_string(n++));
    config::configure_logging({.base_dir = base, .include_console = false, .max_bytes = c.max_bytes});
    for (int i = 0; i < c.records; ++i) {
      char message[16];
      // Three digits keep all messages at four characters, which the limits above are computed
      // from.
      std::snprintf(message, sizeof message, "m%03d", i);
      get_logger("rot").info(message);
    }
    EXPECT_EQ(logs_of(fs::join(base, "logs")), c.expected);
  }
  // No backups kept: never rotates either.
  config::configure_logging({.base_dir = dir.path("zero"), .include_console = false, .max_bytes = 1,
                             .backup_count = 0});
  // The limit of 1 byte would rotate before the second record, but without backups both stay in
  // app.log.
  get_logger("rot").info("m000");
  get_logger("rot").info("m001");
  EXPECT_EQ(logs_of(dir.path("zero/logs")), (std::map<std::string, std::string>{{"app.log", line("m000") + line("m001")}}));
  // An empty file takes a record bigger than the limit without rotating.
  config::configure_logging({.base_dir = dir.path("big"), .include_console = false, .max_bytes = 10});
  get_logger("rot").info("a record far longer than ten bytes");
  EXPECT_EQ(logs_of(dir.path("big/logs")),
            (std::map<std::string, std::string>{{"app.log", line("a record far longer than ten bytes")}}));
}

TEST_F(ConfigureLogging, TextModeAndLoneSurrogates) {
  const std::string path = config::configure_logging({.base_dir = dir.path("b"), .include_console = false});
  // ED A0 80 is a surrogate half written in UTF-8 form, which is not valid UTF-8. It comes out as
  // EF BF BD, the replacement character, while the backslash stays as it is.
  get_logger("rot").info("path C:\\x\xED\xA0\x80y\nnext");
  // The exception follows the message on a line of its own as type and text; the line break inside
  // its text is converted like the others.
  get_logger("rot").error("failed", std::make_exception_ptr(core::utils::ValueError("bad\nvalue")));
  EXPECT_EQ(masked_times(read(path)), std::string("<time> INFO vxl.rot: path C:\\x\xEF\xBF\xBDy") + kNewline +
                                          "next" + kNewline + "<time> ERROR vxl.rot: failed" + kNewline +
                                          "ValueError: bad" + kNewline + "value" + kNewline);
}

// The same ASCII records through Python 3.11's RotatingFileHandler with the
// same settings, into a log file that already holds a line.
TEST_F(ConfigureLogging, BytesEqualPythonsLogging) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  const std::string seed = "an earlier line\n";
  // Both sides must append to the existing line and count its bytes towards the first rotation.
  for (const char* side : {"py", "cpp"}) {
    fs::make_directories(dir.path(std::string(side) + "/logs"));
    fs::write_file(dir.path(std::string(side) + "/logs/app.log"), seed);
  }
  const int records = 60;
  const std::int64_t max_bytes = 700;
  // This loop and the C++ loop below must stay in step: logger name by i % 3, level by i % 4, key
  // length by i % 17, second line by i % 5. The periods differ so that line lengths vary and
  // rotations fall at different points within a file.
  const std::string script = R"(
import logging, logging.handlers, sys
path, count, max_bytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
h = logging.handlers.RotatingFileHandler(path, maxBytes=max_bytes, backupCount=5, encoding="utf-8")
h.setFormatter(logging.Formatter("%(asctime)s %(levelname)s %(name)s: %(message)s", "%Y-%m-%d %H:%M:%S"))
root = logging.getLogger()
root.handlers[:] = [h]
root.setLevel(logging.INFO)
for i in range(count):
    name = "vxl.core.database.workspace" if i % 3 else "vxl"
    level = [logging.INFO, logging.WARNING, logging.ERROR, logging.DEBUG][i % 4]
    logging.getLogger(name).log(level, "event.%d key=%s" % (i, "v" * (i % 17)) + ("\nmore" if i % 5 == 0 else ""))
)";
  vxl_test::run_python311(script, {dir.path("py/logs/app.log"), std::to_string(records), std::to_string(max_bytes)});
  config::configure_logging({.base_dir = dir.path("cpp"), .include_console = false, .max_bytes = max_bytes});
  for (int i = 0; i < records; ++i) {
    auto& log = i % 3 ? get_logger("core.database.workspace") : get_logger();
    // Every fourth record is DEBUG and is dropped on both sides, so 45 of the 60 are written.
    const int level = std::array{facility::INFO, facility::WARNING, facility::ERROR, facility::DEBUG}[i % 4];
    log.log(level, "event." + std::to_string(i) + " key=" + std::string(i % 17, 'v') + (i % 5 == 0 ? "\nmore" : ""));
  }
  const auto py = logs_of(dir.path("py/logs"));
  // Makes sure that Python really rotated; without backups the comparison would say nothing about
  // rotation.
  EXPECT_GE(py.size(), 3u);
  EXPECT_EQ(logs_of(dir.path("cpp/logs")), py);
}

// The console switch in child processes: each child configures logging with
// the variable as given and logs one record.
TEST(ConfigureLoggingChild, DISABLED_LogOneRecord) {
  // Disabled so that an ordinary run skips it: it is the body of the child process and fails
  // without the two variables read below.
  core::platform::prepare_standard_streams();  // as a program does at its start
  const char* base = std::getenv("VXL_TEST_LOG_BASE");
  const char* mode = std::getenv("VXL_TEST_CONSOLE_MODE");
  ASSERT_TRUE(base && mode);
  // In mode "absent" include_console is left unset, which is the state in which VXL_CONSOLE_LOG
  // decides.
  config::LoggingOptions options{.base_dir = std::string(base)};
  if (std::string(mode) == "on") options.include_console = true;
  if (std::string(mode) == "off") options.include_console = false;
  config::configure_logging(options);
  get_logger("console").info("console.check");
}

TEST(ConfigureLoggingConsole, EnvironmentSwitchInChildProcesses) {
  struct Case {
    std::optional<std::string> variable;
    const char* mode;  // "absent", "on", "off"
    bool console;
  };
  // "1", "true" and "yes" switch the console on, in any mix of case shown here, but without
  // trimming: " true" counts as off. The last two cases show that an explicit option wins over the
  // variable in both directions.
  const Case cases[] = {
      {std::nullopt, "absent", false}, {"", "absent", false},      {"1", "absent", true},
      {"true", "absent", true},        {"TRUE", "absent", true},   {"Yes", "absent", true},
      {" true", "absent", false},      {"on", "absent", false},    {"y", "absent", false},
      {"2", "absent", false},          {"1", "off", false},        {std::nullopt, "on", true},
  };
  ScratchDir dir;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable.value_or("<unset>")) + " " + c.mode);
    const std::string base = dir.path("c" + std::to_string(n++));
    // Set in this process for one round of the loop and inherited by the child started below.
    vxl_test::ScopedEnvironment var("VXL_CONSOLE_LOG", c.variable);
    vxl_test::ScopedEnvironment where("VXL_TEST_LOG_BASE", base);
    vxl_test::ScopedEnvironment mode("VXL_TEST_CONSOLE_MODE", std::string(c.mode));
    // The filter picks the one disabled test, so the child does not run the rest of the suite or
    // start children itself.
    const auto r = vxl_test::run_process(
        test_executable(), {"--gtest_also_run_disabled_tests", "--gtest_filter=ConfigureLoggingChild.DISABLED_LogOneRecord"});
    // Asserted with the child's output, since without a good exit the log file read next may not
    // exist.
    ASSERT_EQ(r.exit_code, 0u) << r.out << r.err;
    const std::string file = read(fs::join(base, "logs/app.log"));
    EXPECT_EQ(masked_times(file), std::string("<time> INFO vxl.console: console.check") + kNewline);
    if (c.console) {
      // The console line is the file's line, CR LF on Windows too.
      EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    } else {
      // Looks for the message alone, so a console line in any other format would be noticed too.
      EXPECT_EQ(r.err.find("console.check"), std::string::npos) << r.err;
    }
  }
}
