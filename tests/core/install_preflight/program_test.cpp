// The program as the installer runs it on the development platform: the
// check's refusal outside Windows, the target identity, and the binding
// between the two.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/service.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/json.hpp"
#include "support/child_process.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace json = core::utils::json;
namespace fs = core::platform::fs;
namespace ip = core::install_preflight;
using vxl_test::run_process;

const std::vector<std::string> kCheck = {"--session-id", "example-session-0001", "--destination",
                                         "C:\\Program Files\\Vexlo"};

// Whether `text` matches `pattern`, where "9" stands for a decimal digit, "f"
// for a lower-case hexadecimal one, and every other character for itself.
bool shaped(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (pattern[i] == '9' ? !digit : pattern[i] == 'f' ? !(digit || (c >= 'a' && c <= 'f')) : c != pattern[i]) {
      return false;
    }
  }
  return true;
}

// An ISO 8601 time stamp in UTC, with microseconds or without.
bool is_stamp(const std::string& text) {
  return shaped(text, "9999-99-99T99:99:99+00:00") || shaped(text, "9999-99-99T99:99:99.999999+00:00");
}

class LinuxProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    if (vxl_test::running_on_windows()) GTEST_SKIP() << "the initiating user is resolved on Windows";
  }
};

// Outside Windows no initiating user can be resolved: the result is "unknown",
// exit 20, by design, and the program touches no per-user folder.
TEST_F(LinuxProgramTest, CheckEndsWithTheUnresolvedUser) {
  test_support::ScratchDir home;
  vxl_test::ScopedEnvironment home_env("HOME", home.path());
  vxl_test::ScopedEnvironment data_env("XDG_DATA_HOME", home.path("share"));
  vxl_test::ScopedEnvironment config_env("XDG_CONFIG_HOME", home.path("config"));

  const auto r = run_process(VXL_PROGRAM_PATH, kCheck);

  EXPECT_EQ(r.exit_code, 20u);
  EXPECT_EQ(r.err, "");
  const json::Value document = json::parse(r.out);
  EXPECT_EQ(r.out, json::dump_indented(document) + "\n");
  // The digest, computed again over everything but itself.
  EXPECT_EQ(document.find("binding_digest")->as_string(), ip::contracts::binding_digest(document));

  json::Object expected;
  expected["binding_digest"] = document.find("binding_digest")->as_string();
  expected["destination"] = std::string("C:\\Program Files\\Vexlo");
  expected["exit_code"] = 20;
  json::Object finding;
  finding["blocks"] = std::string("unknown");
  finding["code"] = std::string("identity_unresolved");
  finding["detail"] = std::string("The initiating Windows user can only be resolved on Windows.");
  finding["family"] = nullptr;
  finding["location"] = nullptr;
  finding["message"] = std::string(
      "The Windows user who started the installation could not be determined. Start the installer normally from your "
      "own account.");
  finding["revisions"] = json::Array{};
  finding["role"] = nullptr;
  expected["findings"] = json::Array{json::Value(finding)};
  expected["finished_at"] = document.find("finished_at")->as_string();
  expected["format"] = std::string("vxl-install-preflight-result");
  expected["format_version"] = 1;
  expected["session_id"] = std::string("example-session-0001");
  expected["started_at"] = document.find("started_at")->as_string();
  expected["status"] = std::string("unknown");
  expected["target"] = ip::target_identity().to_dict();
  expected["user"] = nullptr;
  EXPECT_EQ(json::dump_indented(document), json::dump_indented(json::Value(expected)));

  EXPECT_TRUE(is_stamp(document.find("started_at")->as_string()));
  EXPECT_TRUE(is_stamp(document.find("finished_at")->as_string()));
  EXPECT_LE(document.find("started_at")->as_string(), document.find("finished_at")->as_string());
  EXPECT_TRUE(fs::list_directory(home.path()).empty());  // no data, no "logs" folder
}

TEST_F(LinuxProgramTest, DescribeTargetIsTheTargetIdentity) {
  const auto r = run_process(VXL_PROGRAM_PATH, {"describe-target"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, json::dump_one_line(ip::target_identity().to_dict()) + "\n");
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
  const json::Value identity = json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : identity.as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"heads", "policy_fingerprint", "version"}));
  EXPECT_TRUE(shaped(identity.find("policy_fingerprint")->as_string(), std::string(64, 'f')));

  // Only the word alone, in this spelling, is the command.
  for (const auto& args : {std::vector<std::string>{"describe-target", "--session-id", "abcdefgh"},
                           std::vector<std::string>{"Describe-Target"}}) {
    SCOPED_TRACE(args.back());
    const auto other = run_process(VXL_PROGRAM_PATH, args);
    EXPECT_EQ(other.exit_code, 2u);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("\nusage error: "), std::string::npos) << other.err;
  }
}

// What the installer's build binds from describe-target passes the binding;
// anything else ends the check with the mismatch.
TEST_F(LinuxProgramTest, BindingFromDescribeTarget) {
  const json::Value identity = json::parse(run_process(VXL_PROGRAM_PATH, {"describe-target"}).out);
  const std::string version = identity.find("version")->as_string();
  const std::string fingerprint = identity.find("policy_fingerprint")->as_string();
  struct Case {
    std::vector<std::string> expected;
    std::string code;
    std::optional<std::string> detail;
  };
  const Case cases[] = {
      {{"--expected-target-version", version, "--expected-policy-fingerprint", fingerprint}, "identity_unresolved",
       "The initiating Windows user can only be resolved on Windows."},
      {{"--expected-target-version=0.0.1", "--expected-policy-fingerprint", fingerprint}, "target_binding_mismatch",
       "expected target 0.0.1, checker is " + version},
      {{"--expected-policy-fingerprint", std::string(64, 'a')}, "target_binding_mismatch",
       "schema policy fingerprint differs from the installer's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    auto args = kCheck;
    args.insert(args.end(), c.expected.begin(), c.expected.end());
    const auto r = run_process(VXL_PROGRAM_PATH, args);
    EXPECT_EQ(r.exit_code, 20u) << r.err;
    const json::Value document = json::parse(r.out);
    EXPECT_EQ(document.find("binding_digest")->as_string(), ip::contracts::binding_digest(document));
    const auto& findings = document.find("findings")->as_array();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].find("code")->as_string(), c.code);
    EXPECT_EQ(findings[0].find("detail")->as_string(), c.detail);
    EXPECT_EQ(json::dump_one_line(*document.find("target")), json::dump_one_line(identity));
  }
}

TEST_F(LinuxProgramTest, DeliveryErrors) {
  test_support::ScratchDir dir;
  fs::make_directory(dir.path("folder"));
  fs::write_file(dir.path("not-a-folder"), "x");
  struct Case {
    const char* name;
    std::string result_file;
  };
  const Case cases[] = {
      {"a folder of that name", dir.path("folder")},
      {"a file on the way", dir.path("not-a-folder/result.json")},
      {"a link of that name, even dangling", dir.path("link.json")},
  };
  fs::create_symlink(dir.path("absent-target.json"), dir.path("link.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = kCheck;
    args.insert(args.end(), {"--result-file", c.result_file});
    const auto r = run_process(VXL_PROGRAM_PATH, args);
    EXPECT_EQ(r.exit_code, 30u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("internal error: result not delivered: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("absent-target.json")));
  EXPECT_EQ(fs::read_file(dir.path("not-a-folder")), "x");
}

}  // namespace

namespace {

// A name that the system opens as a device is no result file: the run is not
// delivered, whatever result the check reached, and standard output stays
// empty. Windows opens "NUL" (also "nul.json" in any folder) as its null
// device; POSIX has its devices under /dev, which exclusive creation refuses.
TEST(ProgramDelivery, ResultFileThatIsADevice) {
  test_support::ScratchDir dir;
  const std::vector<std::string> names =
      vxl_test::running_on_windows()
          ? std::vector<std::string>{"NUL", fs::join(dir.path(), "nul.json")}
          : std::vector<std::string>{"/dev/null"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto args = kCheck;
    args.insert(args.end(), {"--result-file", name});
    const auto r = run_process(VXL_PROGRAM_PATH, args);
    EXPECT_EQ(r.exit_code, 30u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("internal error: result not delivered: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  EXPECT_TRUE(fs::list_directory(dir.path()).empty());
}

}  // namespace
