#pragma once

// A small command-line parser whose observable behaviour (refusal texts,
// usage and help layout, abbreviations, "=" values, "--") is that of Python
// 3.11's argparse for the two kinds of argument the program uses: options
// that take exactly one value, and positional arguments that take exactly
// one value, optionally restricted to a list of choices. "-h"/"--help" is
// always the first option.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::install_preflight::argparse {

// Where a parser writes. Writes never fail towards the parser: like
// argparse, a help or usage text that cannot be written is dropped.
class Streams {
 public:
  virtual ~Streams() = default;
  virtual void out(std::string_view text) = 0;
  virtual void err(std::string_view text) = 0;
};

// The end of a command decided inside the parser (help printed, arguments
// refused). A control-flow exit, deliberately no std::exception: guards that
// catch errors let it through.
struct ParserExit {
  int status;
};

struct Argument {
  // "--name" spellings of an option; empty for a positional argument.
  std::vector<std::string> option_strings;
  // The name the value is read under; for an option, the first long name
  // without its dashes, every "-" written "_" (filled in when empty).
  std::string dest;
  bool required = false;
  std::optional<std::vector<std::string>> choices;
  std::optional<std::string> help;
};

// The parsed values by `dest`; an argument that was not given is absent.
class Namespace {
 public:
  const std::optional<std::string>& get(std::string_view dest) const;
  void set(const std::string& dest, std::string value) { values_[dest] = std::move(value); }

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> values_;
};

// The width argparse formats for: COLUMNS when it holds a positive integer,
// else the console width of standard output, else 80; minus 2.
int default_width();

class Parser {
 public:
  Parser(std::string prog, std::string description);
  virtual ~Parser() = default;

  // Adds an argument after those already added.
  void add_argument(Argument argument);

  // Parses the whole list; unknown arguments are refused. Help and refusals
  // end the command with ParserExit.
  Namespace parse_args(const std::vector<std::string>& args, Streams& streams) const;

  // The usage text ("usage: ...\n") and the whole help, at the given width.
  std::string format_usage(int width) const;
  std::string format_help(int width) const;
  std::string format_usage() const { return format_usage(width_()); }
  std::string format_help() const { return format_help(width_()); }

  const std::string& prog() const { return prog_; }

  // The refusal: by default the usage, then "<prog>: error: <message>", and
  // status 2. Never returns.
  [[noreturn]] virtual void error(const std::string& message, Streams& streams) const;
  [[noreturn]] void exit(int status) const { throw ParserExit{status}; }

 private:
  struct Action {
    Argument argument;
    bool is_help = false;
    int nargs() const { return is_help ? 0 : 1; }
  };
  struct OptionTuple {
    const Action* action;  // nullptr: looks like an option, but no such option
    std::string option_string;
    std::optional<std::string> explicit_arg;
  };

  int width_() const { return default_width(); }
  std::optional<OptionTuple> parse_optional(const std::string& arg, Streams& streams) const;
  std::vector<OptionTuple> option_tuples(const std::string& arg) const;
  const Action* find_option(std::string_view option_string) const;
  std::string format_actions_usage(const std::vector<const Action*>& actions) const;
  std::string metavar(const Action& action) const;
  std::string invocation(const Action& action) const;
  // The formatter's usage item: "usage: ...\n\n".
  std::string usage_item(int width) const;

  std::string prog_;
  std::string description_;
  std::vector<Action> actions_;
};

// Python's textwrap.wrap with the defaults argparse uses (hyphens break,
// long words break); exposed for tests.
std::vector<std::string> wrap_text(std::string_view text, int width);

// Python's int() of a text, saturated to the int range; nullopt when it is
// no integer text.
std::optional<long long> parse_python_int(std::string_view text);

}  // namespace core::install_preflight::argparse
