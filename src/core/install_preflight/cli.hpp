#pragma once

// The command line: the default eligibility check, `describe-target` and
// `resources`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install_preflight/argparse.hpp"
#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/request.hpp"
#include "core/utils/json.hpp"

namespace core::install_preflight::cli {

// Where the commands write. `out` and `flush` throw the OSError of a failed
// write; `err` never fails towards the caller.
class Console : public argparse::Streams {
 public:
  virtual void flush() = 0;
};

// The process's standard output and standard error, in the platform's text
// form (CR LF on Windows).
class StandardConsole : public Console {
 public:
  void out(std::string_view text) override;
  void err(std::string_view text) override;
  void flush() override;
};

// The services the commands call; `production()` gives the real ones.
struct Services {
  std::function<contracts::EligibilityResult(const PreflightRequest&)> assess;
  std::function<contracts::TargetIdentity()> target_identity;
  // Loads the manifest, then plans, reconciles or verifies the destination;
  // returns the plan's mapping for "plan" and "reconcile", none for "verify".
  std::function<std::optional<core::utils::json::Value>(
      const std::string& action, const std::string& destination, const std::string& manifest,
      const std::string& expected_manifest_sha256)>
      resources;
  // Creates the result file exclusively with the given text.
  std::function<void(const std::string& path, std::string_view content)> create_result_file;

  static Services production();
};

// The parser kind of both commands: a refusal writes the usage and
// "usage error: <message>" on standard error and ends with status 2.
class Parser : public argparse::Parser {
 public:
  using argparse::Parser::Parser;
  [[noreturn]] void error(const std::string& message, argparse::Streams& streams) const override;
};

Parser _parser();
Parser _resources_parser();

int _describe_target(Console& console, const Services& services);
int _resources(const std::vector<std::string>& args, Console& console, const Services& services);

// Runs one command with the arguments after the program name and returns the
// exit status. The parser's exit and an interrupt end the command here; an
// error that escapes every guard is reported and gives status 1.
int run(const std::vector<std::string>& args, Console& console, const Services& services);

// The program: run() on the standard streams with the production services.
int main(const std::vector<std::string>& args);

}  // namespace core::install_preflight::cli
