/*
 * Turns an argument list into one command and a process exit status. `main` prepares the process's
 * streams and interrupt handling, then `run` picks the command from the first argument and turns
 * parser exits, interrupts and escaped errors into a status. A command takes its work from the
 * `Services` it is given and writes its JSON document through the `Console`, so standard output
 * carries results and standard error carries diagnostics. `Services::production` binds those
 * services to the real functions.
 */
#include "core/install_preflight/cli.hpp"

#include <exception>
#include <utility>

#include "core/install_preflight/resources/services.hpp"
#include "core/install_preflight/service.hpp"
#include "core/platform/console.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/errors.hpp"

namespace core::install_preflight::cli {

namespace json = core::utils::json;
using contracts::ExitCode;

namespace {

// Puts the error's type before its message, because a message alone may not tell which kind of
// failure it was.
std::string describe_error(const std::exception& e) {
  return core::utils::type_name_of(e) + ": " + core::utils::message_of(e);
}

// `dest` stays empty, so the parser derives it from the name: "--session-id" is read back as
// "session_id".
argparse::Argument option(std::string name, bool required,
                          std::optional<std::string> help = std::nullopt) {
  argparse::Argument a;
  a.option_strings = {std::move(name)};
  a.required = required;
  a.help = std::move(help);
  return a;
}

// Parses, assesses, then delivers. A PreflightRequestError gives 2 and any other std::exception
// from the assessment gives 30; an OSError during delivery also gives 30, even when the verdict
// was eligible. Otherwise the result decides the status.
int check(const std::vector<std::string>& args, Console& console, const Services& services) {
  const Parser parser = _parser();
  const argparse::Namespace ns = parser.parse_args(args, console);

  // Both required options are present once parse_args has returned, so value_or merely unwraps
  // them. The expected values stay optional, which keeps "not given" distinct from an empty text.
  PreflightRequest request{
      ns.get("session_id").value_or(""),
      ns.get("destination").value_or(""),
      ns.get("expected_target_version"),
      ns.get("expected_policy_fingerprint"),
  };
  // Stands outside the try blocks, so that an interrupt goes to `run` and is not reported as an
  // internal error.
  core::platform::check_interrupt();

  std::optional<contracts::EligibilityResult> result;
  try {
    result = services.assess(request);
  } catch (const PreflightRequestError& e) {
    console.err("usage error: " + core::utils::message_of(e) + "\n");
    return ExitCode::USAGE_ERROR;
  } catch (const std::exception& e) {
    console.err("internal error: " + describe_error(e) + "\n");
    return ExitCode::INTERNAL_ERROR;
  }

  // Both handlers above return, so `result` holds a value here. The text is made once and serves
  // the file and standard output alike.
  const std::string payload = result->to_json() + "\n";
  // The last check before anything is delivered; an interrupt noticed here leaves neither a result
  // file nor output.
  core::platform::check_interrupt();
  try {
    // The result file is complete and closed before standard output gets
    // anything; when it cannot be made, standard output stays empty.
    if (const auto& path = ns.get("result_file")) {
      // Uses the same text conversion as StandardConsole::out, so the file and standard output get
      // the same line ends.
      services.create_result_file(*path, core::platform::to_text_mode(payload));
    }
    console.out(payload);
    // Flushing inside the try makes a write error that shows up this late count as an undelivered
    // result too.
    console.flush();
  } catch (const core::utils::OSError& e) {
    console.err("internal error: result not delivered: " + core::utils::message_of(e) + "\n");
    return ExitCode::INTERNAL_ERROR;
  }
  return result->exit_code();
}

}  // namespace

void StandardConsole::out(std::string_view text) {
  core::platform::write_stdout(core::platform::to_text_mode(text));
}

// Swallows the failure so that it cannot replace the status a command is about to return.
void StandardConsole::err(std::string_view text) {
  try {
    core::platform::write_stderr(core::platform::to_text_mode(text));
  } catch (const std::exception&) {
    // Nothing is left to report a failing standard error on.
  }
}

void StandardConsole::flush() { core::platform::flush_stdout(); }

Services Services::production() {
  Services s;
  s.assess = [](const PreflightRequest& request) { return assess_eligibility(request); };
  s.target_identity = [] { return core::install_preflight::target_identity(); };
  s.resources = [](const std::string& action, const std::string& destination,
                   const std::string& manifest_path,
                   const std::string& expected_sha256) -> std::optional<json::Value> {
    namespace res = core::install_preflight::resources;
    // Loading comes first for all three actions, so a manifest that fails to load stops the
    // command before the destination is examined or changed.
    const res::ResourceManifest manifest = res::load_manifest(manifest_path, expected_sha256);
    if (action == "plan") return res::plan_reconciliation(destination, manifest).to_dict();
    if (action == "reconcile") return res::reconcile(destination, manifest).to_dict();
    // Reached for any action but the two above; the parser's choices leave "verify". Success is
    // shown by the absence of an exception, so there is no plan to return.
    res::verify_installed(destination, manifest);
    return std::nullopt;
  };
  s.create_result_file = [](const std::string& path, std::string_view content) {
    core::platform::fs::create_exclusive(path, content);
  };
  return s;
}

void Parser::error(const std::string& message, argparse::Streams& streams) const {
  streams.err(format_usage());
  streams.err("usage error: " + message + "\n");
  // Throws ParserExit, which `run` turns into the returned status; this keeps the [[noreturn]]
  // promise.
  exit(ExitCode::USAGE_ERROR);
}

Parser _parser() {
  Parser parser("vxl-install-preflight", "Read-only Vexlo upgrade eligibility check.");
  parser.add_argument(option("--session-id", true));
  parser.add_argument(option("--destination", true));
  parser.add_argument(option("--expected-target-version", false));
  parser.add_argument(option("--expected-policy-fingerprint", false));
  parser.add_argument(option("--result-file", false,
                             "Also write the JSON result to this new file (must not exist)."));
  return parser;
}

Parser _resources_parser() {
  Parser parser("vxl-install-preflight resources",
                "Plan, reconcile or verify installer-owned migration resources.");
  // Without option strings the argument is positional, so `dest` has to be set by hand: there is
  // no option name to derive it from.
  argparse::Argument action;
  action.dest = "action";
  action.required = true;
  action.choices = std::vector<std::string>{"plan", "reconcile", "verify"};
  parser.add_argument(std::move(action));
  parser.add_argument(option("--destination", true));
  parser.add_argument(option("--manifest", true));
  parser.add_argument(option("--expected-manifest-sha256", true));
  return parser;
}

// A failing identity service gives 30. Writing happens outside the try, so an output error goes on
// to `run` and gives 1.
int _describe_target(Console& console, const Services& services) {
  contracts::TargetIdentity identity;
  try {
    identity = services.target_identity();
  } catch (const std::exception& e) {
    console.err("internal error: " + describe_error(e) + "\n");
    return ExitCode::INTERNAL_ERROR;
  }
  console.out(json::dump_one_line(identity.to_dict()) + "\n");
  console.flush();
  return ExitCode::ELIGIBLE;
}

// Writes a report whether the service succeeds, refuses or fails, with status 0, 10 or 30. A
// successful "verify" reports its action and "ok" without a "plan" member.
int _resources(const std::vector<std::string>& args, Console& console, const Services& services) {
  const Parser parser = _resources_parser();
  const argparse::Namespace ns = parser.parse_args(args, console);
  const std::string action = ns.get("action").value_or("");
  const std::string destination =
      core::platform::fs::normalize_text(ns.get("destination").value_or(""));
  const std::string manifest =
      core::platform::fs::normalize_text(ns.get("manifest").value_or(""));

  json::Object report{{"action", action}, {"status", "refused"}};
  int code = ExitCode::INELIGIBLE;
  try {
    auto plan = services.resources(action, destination, manifest,
                                   ns.get("expected_manifest_sha256").value_or(""));
    if (plan) report["plan"] = std::move(*plan);
    // Set only after the service has returned and its plan is stored, so an exception cannot leave
    // a report that says "ok".
    report["status"] = "ok";
    code = ExitCode::ELIGIBLE;
  } catch (const resources::ResourceRefusedError& e) {
    report["status"] = "refused";
    report["detail"] = core::utils::message_of(e);
    code = ExitCode::INELIGIBLE;
  } catch (const std::exception& e) {
    report["status"] = "error";
    report["detail"] = describe_error(e);
    code = ExitCode::INTERNAL_ERROR;
  }
  console.out(json::dump_one_line(report) + "\n");
  console.flush();
  return code;
}

// "describe-target" counts only as the sole argument; with anything after it, the list goes to the
// parser of `check`. "resources" is removed before its own parser sees the rest.
int run(const std::vector<std::string>& args, Console& console, const Services& services) {
  try {
    if (args.size() == 1 && args[0] == "describe-target") return _describe_target(console, services);
    if (!args.empty() && args[0] == "resources") {
      return _resources(std::vector<std::string>(args.begin() + 1, args.end()), console, services);
    }
    return check(args, console, services);
  } catch (const argparse::ParserExit& exit) {
    return exit.status;
  } catch (const core::platform::Interrupted&) {
    return core::platform::interrupt_exit_status();
  } catch (const std::exception& e) {
    console.err(describe_error(e) + "\n");
    return 1;
  } catch (...) {
    console.err("unexpected failure\n");
    return 1;
  }
}

int main(const std::vector<std::string>& args) {
  core::platform::prepare_standard_streams();
  core::platform::install_interrupt_handler();
  StandardConsole console;
  const int status = run(args, console, Services::production());
  // Called after `run` has returned, when the command's local objects are already destroyed,
  // including after an interrupt.
  core::platform::interrupt_cleanup_done();
  return status;
}

}  // namespace core::install_preflight::cli
