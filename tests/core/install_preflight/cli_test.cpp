/*
 * Drives the command line's run() from arguments to exit status with a fake console and
 * replaceable services. run() either describes the target, hands a resources action to its
 * service, or assesses a request and delivers the result. The tests pin which status, which stream
 * and which text each ending produces. Delivery writes the result file before standard output, and
 * the failure tests rely on that order. Interrupts have a status of their own and must not be
 * reported as errors.
 */
#include "core/install_preflight/cli.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/install_preflight/resources/errors.hpp"
#include "core/platform/console.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/errors.hpp"
#include "core/platform/fs.hpp"
#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace core::install_preflight::cli {
namespace {

namespace json = core::utils::json;
using contracts::EligibilityResult;
using contracts::Finding;
using contracts::FindingCode;

// Console kept in memory. Text adds up over several run() calls on the same object, so tests that
// reuse one can check at the end that nothing was written at all.
class FakeConsole : public Console {
 public:
  std::string out_text, err_text;
  bool fail_out = false;
  int flushes = 0;
  void out(std::string_view t) override {
    // Thrown before the text is stored, so a failed write leaves out_text unchanged. Error output
    // keeps working, which lets a test read what run() says about the failure.
    if (fail_out) core::utils::throw_errno(32);
    out_text += t;
  }
  void err(std::string_view t) override { err_text += t; }
  void flush() override { ++flushes; }
};


// Opened as binary so that line ends are compared as they are on disk. A file that cannot be
// opened reads as an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The overall status is derived from the findings by the real aggregate_status, so tests choose
// codes and not a status. The other fields are fixed, including both times, which makes the JSON
// the same on each call.
EligibilityResult make_result(std::vector<FindingCode> codes) {
  std::vector<Finding> findings;
  for (FindingCode code : codes) findings.push_back({code, "m", std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt});
  return EligibilityResult{contracts::aggregate_status(findings), "abcdefgh", "D:\\Vexlo", std::nullopt,
                           std::nullopt, findings, "2026-01-01T00:00:00+00:00",
                           "2026-01-01T00:00:01+00:00"};
}

// assess and target_identity throw until a test replaces them, so reaching one by mistake shows up
// as status 30. The other services remain those of production: a test that gives --result-file
// really creates the file unless it replaces create_result_file.
Services fake_services() {
  Services s = Services::production();
  s.assess = [](const PreflightRequest&) -> EligibilityResult { throw core::utils::RuntimeError("no assess"); };
  s.target_identity = []() -> contracts::TargetIdentity { throw core::utils::RuntimeError("no identity"); };
  return s;
}

// The shortest command line the check accepts. Tests that need more options copy it first.
const std::vector<std::string> kCheck = {"--session-id", "abcdefgh", "--destination", "D:\\Vexlo"};

TEST(CliTest, DescribeTargetPrintsOneSortedLine) {
  Services s = fake_services();
  s.target_identity = [] {
    return contracts::TargetIdentity{"2.1.0", std::string(64, 'a'),
                                     {{"ComponentCatalog", "c1"}, {"ComponentInventory", "i1"}, {"ArrowInventory", "a1"}}};
  };
  FakeConsole console;
  EXPECT_EQ(run({"describe-target"}, console, s), 0);
  EXPECT_EQ(console.err_text, "");
  const json::Value line = json::parse(console.out_text);
  // Parsing the output and dumping it again must reproduce it, which shows one line of JSON in the
  // project's own format with a single newline after it.
  EXPECT_EQ(console.out_text, json::dump_one_line(line) + "\n");
  // The first 10 characters show that "heads" comes first, as it does when the keys are sorted.
  EXPECT_EQ(console.out_text.substr(0, 10), "{\"heads\": ");
  EXPECT_NE(console.out_text.find("\"policy_fingerprint\": "), std::string::npos);
  EXPECT_EQ(line.find("version")->as_string(), "2.1.0");
}

TEST(CliTest, DescribeTargetFailure) {
  FakeConsole console;
  EXPECT_EQ(run({"describe-target"}, console, fake_services()), 30);
  EXPECT_EQ(console.out_text, "");
  EXPECT_EQ(console.err_text, "internal error: RuntimeError: no identity\n");
  // Only the word alone, in this spelling, is the command.
  FakeConsole other;
  // With more arguments the word no longer selects the command. The ordinary parser takes over and
  // refuses the missing --destination with 2; had the identity service been called, the status
  // would be 30.
  EXPECT_EQ(run({"describe-target", "--session-id", "abcdefgh"}, other, fake_services()), 2);
  EXPECT_EQ(other.out_text, "");
}

// Every outcome here yields one JSON line on standard output and leaves the error stream empty. No
// value means "ok" without a plan, and a value appears under "plan". The two resource errors are
// refusals with status 10 and their bare message, while another error gives 30 and puts its type's
// name before the message.
TEST(CliTest, ResourcesReports) {
  struct Case {
    std::string action;
    std::function<std::optional<json::Value>()> outcome;
    int code;
    std::string line;
  };
  const Case cases[] = {
      {"verify", [] { return std::optional<json::Value>(); }, 0, R"({"action": "verify", "status": "ok"})"},
      {"reconcile", [] { return std::optional<json::Value>(json::Object{{"obsolete", json::Array{"t/a.py"}}}); }, 0,
       R"({"action": "reconcile", "plan": {"obsolete": ["t/a.py"]}, "status": "ok"})"},
      {"plan",
       []() -> std::optional<json::Value> {
         throw resources::ResourceManifestError("Manifest is not bound to this installer \xc3\xa9");
       },
       10, R"({"action": "plan", "detail": "Manifest is not bound to this installer \u00e9", "status": "refused"})"},
      {"verify", []() -> std::optional<json::Value> { throw resources::ResourceRefusedError("Installed x is missing"); },
       10, R"({"action": "verify", "detail": "Installed x is missing", "status": "refused"})"},
      {"plan", []() -> std::optional<json::Value> { throw core::utils::ValueError("odd"); }, 30,
       R"({"action": "plan", "detail": "ValueError: odd", "status": "error"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Services s = fake_services();
    std::vector<std::string> seen;
    s.resources = [&](const std::string& action, const std::string& destination, const std::string& manifest,
                      const std::string& sha) {
      seen = {action, destination, manifest, sha};
      return c.outcome();
    };
    FakeConsole console;
    // "NOT-HEX" reaches the service as it is: judging the digest's form is not the work of the
    // argument parser or of run().
    EXPECT_EQ(run({"resources", c.action, "--destination", "inst", "--manifest", "m.json",
                   "--expected-manifest-sha256", "NOT-HEX"},
                  console, s),
              c.code);
    EXPECT_EQ(console.out_text, c.line + "\n");
    EXPECT_EQ(console.err_text, "");
    EXPECT_EQ(seen, (std::vector<std::string>{c.action, "inst", "m.json", "NOT-HEX"}));
  }
}

// A failed write of the help text changes neither the status nor the error stream, for both
// parsers.
TEST(CliTest, HelpThatCannotBeWrittenStillEndsWithZero) {
  FakeConsole console;
  console.fail_out = true;
  EXPECT_EQ(run({"--help"}, console, fake_services()), 0);
  EXPECT_EQ(run({"resources", "-h"}, console, fake_services()), 0);
  EXPECT_EQ(console.err_text, "");
}

TEST(CliTest, ResourcesParserRefusalHasNoReport) {
  FakeConsole console;
  bool called = false;
  Services s = fake_services();
  // The generic lambda fits the service's signature without naming its parameters. A call would
  // set the flag, so the check below shows that the refusal came first.
  s.resources = [&](auto&&...) -> std::optional<json::Value> {
    called = true;
    return std::nullopt;
  };
  EXPECT_EQ(run({"resources"}, console, s), 2);
  EXPECT_FALSE(called);
  EXPECT_EQ(console.out_text, "");
}

TEST(CliTest, InvalidRequestIsAUsageErrorWithoutUsage) {
  Services s = fake_services();
  s.assess = [](const PreflightRequest& request) -> EligibilityResult {
    // The real validation runs inside the fake service and throws, because "short" has 5
    // characters and 8 are needed. run() turns that into status 2 with the message alone, where a
    // refusal by the parser would print the usage too.
    request.validate();
    return make_result({});
  };
  FakeConsole console;
  EXPECT_EQ(run({"--session-id", "short", "--destination", "D:\\x"}, console, s), 2);
  EXPECT_EQ(console.err_text, "usage error: session_id must be 8-128 characters of [A-Za-z0-9._-].\n");
  EXPECT_EQ(console.out_text, "");
}

TEST(CliTest, RequestCarriesTheOptionTextsUnchanged) {
  Services s = fake_services();
  std::optional<PreflightRequest> got;
  s.assess = [&](const PreflightRequest& request) {
    // Keeps a copy, since the reference is only good during the call.
    got = request;
    return make_result({FindingCode::CURRENT});
  };
  FakeConsole console;
  EXPECT_EQ(run({"--destination", " D:/x/ ", "--session-id", "abcdefgh", "--expected-target-version", ""}, console, s),
            0);
  ASSERT_TRUE(got);
  // The spaces around the destination survive. The target version given as "" is an empty string,
  // while the fingerprint that was not given is an empty optional; the two must not be merged.
  EXPECT_EQ(*got, (PreflightRequest{"abcdefgh", " D:/x/ ", std::string(), std::nullopt}));
}

TEST(CliTest, UnexpectedErrorOfTheCheck) {
  FakeConsole console;
  EXPECT_EQ(run(kCheck, console, fake_services()), 30);
  EXPECT_EQ(console.err_text, "internal error: RuntimeError: no assess\n");
  EXPECT_EQ(console.out_text, "");
}

TEST(CliTest, DeliversTheResultToTheFileFirstThenStandardOutput) {
  // One finding is enough to change the outcome: CURRENT alone gives 0, but together with
  // CORRUPT_DATABASE it gives 10.
  const std::pair<std::vector<FindingCode>, int> cases[] = {
      {{FindingCode::CURRENT}, 0},
      {{FindingCode::CURRENT, FindingCode::CORRUPT_DATABASE}, 10},
      {{FindingCode::IDENTITY_UNRESOLVED}, 20},
  };
  for (const auto& [codes, exit_code] : cases) {
    // A new directory for each case, because a result file that already exists makes the delivery
    // fail.
    test_support::ScratchDir dir;
    const std::string path = dir.path("result.json");
    Services s = fake_services();
    const EligibilityResult result = make_result(codes);
    s.assess = [&](const PreflightRequest&) { return result; };
    FakeConsole console;
    std::vector<std::string> args = kCheck;
    args.insert(args.end(), {"--result-file", path});
    EXPECT_EQ(run(args, console, s), exit_code);
    EXPECT_EQ(console.out_text, result.to_json() + "\n");
    EXPECT_EQ(console.flushes, 1);
    // The file holds the same text as the console, with its line ends converted as text mode does
    // on the platform.
    EXPECT_EQ(read(path), core::platform::to_text_mode(result.to_json() + "\n"));
  }
}

TEST(CliTest, ExistingResultFileIsNotTouchedAndNothingIsPrinted) {
  test_support::ScratchDir dir;
  const std::string path = dir.path("result.json");
  // The temporary stream closes at the end of this statement, so the content is on disk before
  // run() looks at the path.
  std::ofstream(path, std::ios::binary) << "keep";
  Services s = fake_services();
  s.assess = [](const PreflightRequest&) { return make_result({FindingCode::CURRENT}); };
  FakeConsole console;
  std::vector<std::string> args = kCheck;
  args.insert(args.end(), {"--res", path});
  EXPECT_EQ(run(args, console, s), 30);
  // Nothing on standard output shows that the file is tried first and that its failure stops the
  // delivery.
  EXPECT_EQ(console.out_text, "");
  // The middle of the message comes from the system, so only its beginning and the file's name are
  // compared.
  EXPECT_EQ(console.err_text.rfind("internal error: result not delivered: ", 0), 0u) << console.err_text;
  EXPECT_NE(console.err_text.find("result.json"), std::string::npos);
  EXPECT_EQ(read(path), "keep");
}

TEST(CliTest, StandardOutputFailureAfterTheFileKeepsTheFile) {
  test_support::ScratchDir dir;
  const std::string path = dir.path("result.json");
  Services s = fake_services();
  s.assess = [](const PreflightRequest&) { return make_result({FindingCode::CURRENT}); };
  FakeConsole console;
  console.fail_out = true;
  std::vector<std::string> args = kCheck;
  args.insert(args.end(), {"--result-file", path});
  EXPECT_EQ(run(args, console, s), 30);
  // The expected text is built from an OSError with number 32, the one FakeConsole throws, so the
  // message is worded by the same code on both sides.
  EXPECT_EQ(console.err_text, "internal error: result not delivered: " +
                                  core::utils::message_of(core::utils::OSError(32, std::nullopt, "Broken pipe")) +
                                  "\n");
  // The file was complete before standard output failed, and it is not taken back.
  EXPECT_TRUE(core::platform::fs::lstat_if_exists(path).has_value());
}

TEST(CliTest, OtherErrorsWhileDeliveringEscapeWithStatusOne) {
  Services s = fake_services();
  s.assess = [](const PreflightRequest&) { return make_result({FindingCode::CURRENT}); };
  // A ValueError, unlike the system errors above, is not reported as a failed delivery: the status
  // is 1, not 30. Replacing the service also keeps a file named "r" from being created.
  s.create_result_file = [](const std::string&, std::string_view) { throw core::utils::ValueError("odd path"); };
  FakeConsole console;
  std::vector<std::string> args = kCheck;
  args.insert(args.end(), {"--result-file", "r"});
  EXPECT_EQ(run(args, console, s), 1);
  EXPECT_EQ(console.out_text, "");
  EXPECT_NE(console.err_text.find("ValueError: odd path"), std::string::npos);
}

// Each of the three commands turns ordinary exceptions into a status and a message. An Interrupted
// has to get past those handlers and end with its own status, with no output.
TEST(CliTest, AnInterruptPassesEveryGuard) {
  Services s = fake_services();
  s.assess = [](const PreflightRequest&) -> EligibilityResult { throw core::platform::Interrupted{}; };
  FakeConsole console;
  EXPECT_EQ(run(kCheck, console, s), core::platform::interrupt_exit_status());
  EXPECT_EQ(console.out_text, "");
  EXPECT_EQ(console.err_text, "");

  s.target_identity = []() -> contracts::TargetIdentity { throw core::platform::Interrupted{}; };
  EXPECT_EQ(run({"describe-target"}, console, s), core::platform::interrupt_exit_status());
  s.resources = [](auto&&...) -> std::optional<json::Value> { throw core::platform::Interrupted{}; };
  EXPECT_EQ(run({"resources", "plan", "--destination", "d", "--manifest", "m", "--expected-manifest-sha256", "s"},
                console, s),
            core::platform::interrupt_exit_status());
  EXPECT_EQ(console.out_text, "");

  // The flag set by the handler is seen between steps.
  bool assessed = false;
  s.assess = [&](const PreflightRequest&) {
    assessed = true;
    return make_result({FindingCode::CURRENT});
  };
  // Set before run() starts, so the check has to notice the flag before it calls assess, without
  // an exception from a service.
  core::platform::request_interrupt();
  const int status = run(kCheck, console, s);
  // The flag outlives run(), so it is cleared before the expectations; left set, it would end the
  // runs of later tests in this process.
  core::platform::clear_interrupt();
  EXPECT_EQ(status, core::platform::interrupt_exit_status());
  EXPECT_FALSE(assessed);
  // 130 is the shell convention of 128 plus signal number 2, SIGINT. The Windows value is too
  // large for a positive int, so the cast gives a negative number with the same 32 bits.
  EXPECT_EQ(core::platform::interrupt_exit_status(),
            vxl_test::running_on_windows() ? static_cast<int>(0xC000013AUL) : 130);
}

}  // namespace
}  // namespace core::install_preflight::cli
