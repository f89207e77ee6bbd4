/*
 * Checks that the C++ argument parser accepts, refuses and words things as Python's argparse does.
 * Most tests send a command line through parse(), which picks a parser, catches its exit and
 * returns status, captured text and parsed values as one Outcome. Tables then cover refusals and
 * accepted values, while the help tests compare whole texts. Usage and help are wrapped to a width
 * taken from COLUMNS, so tests of exact layout set that variable before they parse. The last tests
 * call the width, integer and text wrapping helpers directly.
 */
#include "core/install_preflight/argparse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/install_preflight/cli.hpp"
#include "support/child_process.hpp"

namespace core::install_preflight {
namespace {

// Stands in for the process streams. Pieces are appended, so the tests see the joined text however
// many writes the parser makes.
struct Capture : argparse::Streams {
  std::string out_text, err_text;
  void out(std::string_view t) override { out_text += t; }
  void err(std::string_view t) override { err_text += t; }
};

// Result of one parse. The values in ns mean something only while status is empty; after a parser
// exit ns is still default-constructed, because the exception comes before the assignment.
struct Outcome {
  std::optional<int> status;  // none: parsed
  std::string out, err;
  argparse::Namespace ns;
};

// Parses as main does: "resources" first selects the resources parser.
Outcome parse(std::vector<std::string> args) {
  Outcome o;
  // Lives outside the try block because its text is needed after a ParserExit has been caught.
  Capture cap;
  try {
    // Only the exact word in first place selects the other parser. After "--destination", for
    // example, "resources" is an ordinary value.
    if (!args.empty() && args[0] == "resources") {
      // The resources parser does not know its own selecting word: {"resources", "plan"} must
      // arrive as {"plan"}, or "resources" would be taken for the action and refused as an invalid
      // choice.
      args.erase(args.begin());
      o.ns = cli::_resources_parser().parse_args(args, cap);
    } else {
      o.ns = cli::_parser().parse_args(args, cap);
    }
  } catch (const argparse::ParserExit& e) {
    // Help and refusals both end in ParserExit, with 0 and 2 in these tests. An exception of
    // another type is not caught and fails the running test.
    o.status = e.status;
  }
  o.out = cap.out_text;
  o.err = cap.err_text;
  return o;
}

// Drops one closing newline, then returns what follows the last newline left: "a\nb\n" becomes
// "a\nb" and gives "b". Text without a newline comes back whole, and empty text stays empty.
std::string last_line(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  const auto nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// One refused command line. args still holds a leading "resources", from which both parse() and
// the test choose the parser.
struct RefusalCase {
  std::vector<std::string> args;
  const char* line;  // the "usage error: " line
};

// Texts of Python 3.11's argparse for the same parsers and arguments.
const RefusalCase kRefusals[] = {
    {{}, "usage error: the following arguments are required: --session-id, --destination"},
    {{"--session-id"}, "usage error: argument --session-id: expected one argument"},
    {{"--session-id", "abcdefgh"}, "usage error: the following arguments are required: --destination"},
    {{"--destination", "D:\\x"}, "usage error: the following arguments are required: --session-id"},
    {{"--session-id", "abcdefgh", "--destination", "D:\\x", "--bogus"}, "usage error: unrecognized arguments: --bogus"},
    {{"--bogus"}, "usage error: the following arguments are required: --session-id, --destination"},
    {{"--session-id", "abcdefgh", "--destination", "D:\\x", "extra", "more"}, "usage error: unrecognized arguments: extra more"},
    {{"--e", "1", "--session-id", "abcdefgh", "--destination", "D:\\x"}, "usage error: ambiguous option: --e could match --expected-target-version, --expected-policy-fingerprint"},
    {{"--e=1"}, "usage error: ambiguous option: --e=1 could match --expected-target-version, --expected-policy-fingerprint"},
    {{"--expected", "1"}, "usage error: ambiguous option: --expected could match --expected-target-version, --expected-policy-fingerprint"},
    {{"--session-id", "--destination", "D:\\x"}, "usage error: argument --session-id: expected one argument"},
    {{"--session-id", "-x", "--destination", "D:\\x"}, "usage error: argument --session-id: expected one argument"},
    {{"--session-id", "abcdefgh", "--destination"}, "usage error: argument --destination: expected one argument"},
    {{"--session-id", "abcdefgh", "--destination", "D:\\x", "--", "y"}, "usage error: unrecognized arguments: -- y"},
    {{"--session-id", "abcdefgh", "--destination", "D:\\x", "-h=1"}, "usage error: argument -h/--help: ignored explicit argument '1'"},
    {{"--help=x"}, "usage error: argument -h/--help: ignored explicit argument 'x'"},
    {{"-hx"}, "usage error: argument -h/--help: ignored explicit argument 'x'"},
    {{"-s"}, "usage error: the following arguments are required: --session-id, --destination"},
    {{"describe-target", "--session-id", "abcdefgh"}, "usage error: the following arguments are required: --destination"},
    {{"Describe-Target"}, "usage error: the following arguments are required: --session-id, --destination"},
    {{"--session-id", "abcdefgh", "--destination", "D:\\x", "--result-file"}, "usage error: argument --result-file: expected one argument"},
    {{"resources"}, "usage error: the following arguments are required: action, --destination, --manifest, --expected-manifest-sha256"},
    {{"resources", "x"}, "usage error: argument action: invalid choice: 'x' (choose from 'plan', 'reconcile', 'verify')"},
    {{"resources", "Plan", "--destination", "d", "--manifest", "m", "--expected-manifest-sha256", "s"}, "usage error: argument action: invalid choice: 'Plan' (choose from 'plan', 'reconcile', 'verify')"},
    {{"resources", "plan"}, "usage error: the following arguments are required: --destination, --manifest, --expected-manifest-sha256"},
    {{"resources", "plan", "--d", "x"}, "usage error: the following arguments are required: --manifest, --expected-manifest-sha256"},
    {{"resources", "plan", "--destination", "d", "--manifest", "m", "--expected-manifest-sha256", "s", "verify"}, "usage error: unrecognized arguments: verify"},
    {{"resources", "plan", "--destination", "d", "--manifest", "m", "--expected-manifest-sha256"}, "usage error: argument --expected-manifest-sha256: expected one argument"},
    {{"resources", "--session-id", "abcdefgh"}, "usage error: argument action: invalid choice: 'abcdefgh' (choose from 'plan', 'reconcile', 'verify')"},
    {{"resources", "plan", "--e", "x"}, "usage error: the following arguments are required: --destination, --manifest"},
    {{"resources", "-h=", "plan"}, "usage error: argument -h/--help: ignored explicit argument ''"},
    {{"resources", "--", "--destination"}, "usage error: argument action: invalid choice: '--destination' (choose from 'plan', 'reconcile', 'verify')"},
};

// The table also fixes which complaint wins. A lone "--bogus" is reported as missing required
// options, and becomes "unrecognized arguments" only once those are present. In "resources
// --session-id abcdefgh" the unknown option is set aside, so "abcdefgh" falls to the positional
// action and is refused as a choice.
TEST(ArgparseTest, RefusalsWriteTheUsageAndOneUsageErrorLineAndExit2) {
  // The first usage line compared below breaks where it does only at this width.
  vxl_test::ScopedEnvironment columns("COLUMNS", "80");
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = parse(c.args);
    // Fatal on purpose: the later checks read the error text, which means little if the parse did
    // not end with 2. It also ends the whole test, so the table's remaining cases do not run.
    ASSERT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(last_line(o.err), c.line);
    const bool resources = !c.args.empty() && c.args[0] == "resources";
    const std::string usage =
        resources ? cli::_resources_parser().format_usage() : cli::_parser().format_usage();
    // Exact equality shows that nothing stands between the usage and the error line, and nothing
    // after it but one newline.
    EXPECT_EQ(o.err, usage + c.line + "\n");
    // The check above takes its usage from the parser under test, so this one compares with a
    // literal. For the check parser the line ends after 71 characters; " DESTINATION" would make
    // 83, beyond the 78 usable ones.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')),
              resources ? "usage: vxl-install-preflight resources [-h] --destination DESTINATION"
                        : "usage: vxl-install-preflight [-h] --session-id SESSION_ID --destination");
  }
}

// Expected values by attribute name. An empty optional means the option was not given, which
// differs from an empty string; names left out of the list are not checked.
struct ValueCase {
  std::vector<std::string> args;
  std::vector<std::pair<const char*, std::optional<std::string>>> values;
};

// An argument starting with "-" can still be a value: a lone "-", a negative number, or text with
// a space such as "-a b". "-5\n" counts as a number because the "$" in Python's pattern also
// matches before a final newline. "--exp" works for resources, where one option starts so, but
// would be ambiguous for the check parser. After "--", "verify" is read as a positional.
TEST(ArgparseTest, ValuesFollowArgparsesRules) {
  const ValueCase cases[] = {
      // unambiguous prefixes, "=" values
      {{"--sess", "abcdefgh", "--dest=D:\\x"}, {{"session_id", "abcdefgh"}, {"destination", "D:\\x"}}},
      // a value beginning with "-" after "=", or looking like a negative number
      {{"--session-id=-x", "--destination", "-5"}, {{"session_id", "-x"}, {"destination", "-5"}}},
      {{"--session-id", "-5.5", "--destination", "-a b"}, {{"session_id", "-5.5"}, {"destination", "-a b"}}},
      {{"--session-id", "-", "--destination", "-.5"}, {{"session_id", "-"}, {"destination", "-.5"}}},
      {{"--session-id", "-5\n", "--destination", "x=y"}, {{"session_id", "-5\n"}, {"destination", "x=y"}}},
      // the last value counts; nothing is trimmed
      {{"--session-id", "a", "--session-id", "b", "--destination", "", "--destination", " d "},
       {{"session_id", "b"}, {"destination", " d "}, {"result_file", std::nullopt}}},
      {{"--result-file", "r", "--expected-t", "1.0", "--expected-p=", "--session-id", "s", "--destination", "d"},
       {{"expected_target_version", "1.0"}, {"expected_policy_fingerprint", ""}, {"result_file", "r"}}},
      {{"resources", "--destination", "d", "reconcile", "--manifest", "m", "--expected-manifest-sha256=-h"},
       {{"action", "reconcile"}, {"destination", "d"}, {"manifest", "m"}, {"expected_manifest_sha256", "-h"}}},
      {{"resources", "--destination", "d", "--manifest", "m", "--exp", "s", "--", "verify"},
       {{"action", "verify"}, {"expected_manifest_sha256", "s"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = parse(c.args);
    // Prints the parser's own message when a case is refused unexpectedly, since there are no
    // values to compare then.
    ASSERT_FALSE(o.status.has_value()) << o.err;
    for (const auto& [name, value] : c.values) EXPECT_EQ(o.ns.get(name), value) << name;
  }
}

TEST(ArgparseTest, HelpAtEightyColumns) {
  vxl_test::ScopedEnvironment columns("COLUMNS", "80");
  // "-h" acts as soon as it is reached, so neither the missing --destination nor the unknown
  // --bogus is reported.
  Outcome o = parse({"--session-id", "x", "-h", "--bogus"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  // Required options wrap as separate words, so --destination can be parted from DESTINATION, but
  // a bracketed optional stays in one piece even when too long: 29 columns of indent plus 51
  // characters give 80, over the limit of 78. Help texts start at column 24, and on a line of
  // their own when the option's name reaches that far.
  EXPECT_EQ(o.out,
            "usage: vxl-install-preflight [-h] --session-id SESSION_ID --destination\n"
            "                             DESTINATION\n"
            "                             [--expected-target-version EXPECTED_TARGET_VERSION]\n"
            "                             [--expected-policy-fingerprint EXPECTED_POLICY_FINGERPRINT]\n"
            "                             [--result-file RESULT_FILE]\n"
            "\n"
            "Read-only Vexlo upgrade eligibility check.\n"
            "\n"
            "options:\n"
            "  -h, --help            show this help message and exit\n"
            "  --session-id SESSION_ID\n"
            "  --destination DESTINATION\n"
            "  --expected-target-version EXPECTED_TARGET_VERSION\n"
            "  --expected-policy-fingerprint EXPECTED_POLICY_FINGERPRINT\n"
            "  --result-file RESULT_FILE\n"
            "                        Also write the JSON result to this new file (must not\n"
            "                        exist).\n");

  // "--he" is an unambiguous prefix of --help, so abbreviations work for this option too, and
  // missing required arguments do not matter.
  o = parse({"resources", "--he"});
  EXPECT_EQ(o.status, 0);
  // The positional comes last in the usage but has its section before the options. Its choices
  // stand in for a name.
  EXPECT_EQ(o.out,
            "usage: vxl-install-preflight resources [-h] --destination DESTINATION\n"
            "                                       --manifest MANIFEST\n"
            "                                       --expected-manifest-sha256\n"
            "                                       EXPECTED_MANIFEST_SHA256\n"
            "                                       {plan,reconcile,verify}\n"
            "\n"
            "Plan, reconcile or verify installer-owned migration resources.\n"
            "\n"
            "positional arguments:\n"
            "  {plan,reconcile,verify}\n"
            "\n"
            "options:\n"
            "  -h, --help            show this help message and exit\n"
            "  --destination DESTINATION\n"
            "  --manifest MANIFEST\n"
            "  --expected-manifest-sha256 EXPECTED_MANIFEST_SHA256\n");
}

// With 40 columns, 38 are usable. The help column moves from 24 to 18, that is 38 minus 20, which
// leaves 20 for the text: "show this help" fits, but adding "message" would need 22. The
// description is wrapped as well, while long option names run over unbroken.
TEST(ArgparseTest, HelpWrapsAtTheWidthOfColumns) {
  vxl_test::ScopedEnvironment columns("COLUMNS", "40");
  Outcome o = parse({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "usage: vxl-install-preflight [-h]\n"
            "                             --session-id\n"
            "                             SESSION_ID\n"
            "                             --destination\n"
            "                             DESTINATION\n"
            "                             [--expected-target-version EXPECTED_TARGET_VERSION]\n"
            "                             [--expected-policy-fingerprint EXPECTED_POLICY_FINGERPRINT]\n"
            "                             [--result-file RESULT_FILE]\n"
            "\n"
            "Read-only Vexlo upgrade eligibility\n"
            "check.\n"
            "\n"
            "options:\n"
            "  -h, --help      show this help\n"
            "                  message and exit\n"
            "  --session-id SESSION_ID\n"
            "  --destination DESTINATION\n"
            "  --expected-target-version EXPECTED_TARGET_VERSION\n"
            "  --expected-policy-fingerprint EXPECTED_POLICY_FINGERPRINT\n"
            "  --result-file RESULT_FILE\n"
            "                  Also write the JSON\n"
            "                  result to this new\n"
            "                  file (must not\n"
            "                  exist).\n");
}

// argparse keeps the program name and the options on one line only while "usage: " and the name
// fill at most three quarters of the width. Here they take 38 characters and the limit is 21, so
// the options start below, indented by the 7 characters of "usage: ". At 40 columns the shorter
// name passes narrowly, with 28 against 28.5. The error line is not wrapped.
TEST(ArgparseTest, UsageOfALongProgramNameStartsOnItsOwnLine) {
  vxl_test::ScopedEnvironment columns("COLUMNS", "30");
  const Outcome o = parse({"resources"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err,
            "usage: vxl-install-preflight resources\n"
            "       [-h] --destination\n"
            "       DESTINATION\n"
            "       --manifest MANIFEST\n"
            "       --expected-manifest-sha256\n"
            "       EXPECTED_MANIFEST_SHA256\n"
            "       {plan,reconcile,verify}\n"
            "usage error: the following arguments are required: action, --destination, --manifest, "
            "--expected-manifest-sha256\n");
}

TEST(ArgparseTest, WidthComesFromColumnsWhenItIsAPositiveInteger) {
  // The width is the number minus 2, and the number is read as Python's int() would: spaces around
  // it, a plus sign and single underscores are fine, so "1_00" is 100 and gives 98. The result is
  // not clamped: "1" gives -1.
  const std::pair<std::optional<std::string>, int> cases[] = {
      {"80", 78}, {" 120 ", 118}, {"1_00", 98}, {"+50", 48}, {"1", -1},
  };
  for (const auto& [value, width] : cases) {
    vxl_test::ScopedEnvironment columns("COLUMNS", value);
    EXPECT_EQ(argparse::default_width(), width) << *value;
  }
  // Not an integer, zero or negative: the console of standard output, else 80.
  for (const char* value : {"abc", "0", "-5", "", "8__0"}) {
    vxl_test::ScopedEnvironment columns("COLUMNS", std::string(value));
    const int width = argparse::default_width();
    // The exact width depends on where the test runs, so only its sign is checked. That is enough
    // to show the value was not used: "0" would give -2 and "-5" would give -7.
    EXPECT_GT(width, 0) << value;
  }
}

// Follows Python's int() for base 10. Whitespace is allowed around the number but not inside it,
// and an underscore only between two digits. Refusal is an empty optional, so it cannot be
// mistaken for a zero.
TEST(ArgparseTest, PythonIntegerTexts) {
  EXPECT_EQ(argparse::parse_python_int("42"), 42);
  EXPECT_EQ(argparse::parse_python_int("\t-7\n"), -7);
  EXPECT_EQ(argparse::parse_python_int("1_000"), 1000);
  // The four bytes are two UTF-8 characters, the digits 3 and 0, so decimal digits outside ASCII
  // count by their value.
  EXPECT_EQ(argparse::parse_python_int("\xd9\xa3\xd9\xa0"), 30);  // Arabic-Indic digits
  // A number too large for int is held at the largest int instead of being refused or wrapping
  // around.
  EXPECT_EQ(argparse::parse_python_int("99999999999999999999999"), 2147483647);
  for (const char* bad : {"", " ", "_1", "1_", "1__0", "0x10", "1.0", "+", "4 2"}) {
    EXPECT_EQ(argparse::parse_python_int(bad), std::nullopt) << bad;
  }
}

TEST(ArgparseTest, TextWrapBreaksAfterHyphensOfWords) {
  using V = std::vector<std::string>;
  // "Read-only" has 9 characters and fits, so its hyphen is not used for a break; "eligibility"
  // fills the 11 columns exactly.
  EXPECT_EQ(argparse::wrap_text("Read-only Vexlo upgrade eligibility check.", 11),
            (V{"Read-only", "Vexlo", "upgrade", "eligibility", "check."}));
  // "installer-owned" has 15 characters, so it breaks after the hyphen, which stays on the first
  // line. "owned migration" would also need 15.
  EXPECT_EQ(argparse::wrap_text("installer-owned migration", 11), (V{"installer-", "owned", "migration"}));
  // Runs of whitespace, newlines and tabs included, shrink to one space, and those at the ends
  // vanish.
  EXPECT_EQ(argparse::wrap_text("  a\n\tb  ", 11), (V{"a b"}));
  // A word with no place to break is cut at the width: 16 letters become 11 and 5.
  EXPECT_EQ(argparse::wrap_text("abcdefghijklmnop", 11), (V{"abcdefghijk", "lmnop"}));
}

}  // namespace
}  // namespace core::install_preflight
