// The URL type replayed against tools/gen_url_fixtures.py, which recorded
// pydantic 2.13.4's AnyUrl on named classes of URLs and on a few thousand
// generated ones: the text AnyUrl writes, or its error's type and message.
// Where that Python is found, a larger generated set is compared live. Every
// text the type writes reads back to itself, and a 10 MiB URL of any shape is
// answered in time linear in its length.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/fs.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/validation.hpp"
#include "core/utils/validation/url.hpp"
#include "support/child_process.hpp"
#include "support/json_fixture.hpp"
#include "support/python311.hpp"

namespace {

namespace v = core::utils::validation;
namespace value = core::utils::value;

constexpr const char* kFixture = "tests/core/utils/validation/fixtures/url.json";

const value::Value& fixture() { return vxl_test::validation_fixture(kFixture); }

const value::Value& at(const value::Value& d, std::string_view key) { return vxl_test::value_at(d, key); }

// What the URL field answers for `input`: "url <text>" or "<type>: <message>".
std::string answer(const std::string& input) {
  try {
    return "url " + v::validate_as(v::UrlSchema{}, value::Value(input)).text();
  } catch (const v::ValidationError& e) {
    return e.errors().at(0).type + ": " + e.errors().at(0).msg;
  }
}

// AnyUrl's answer, or where AnyUrl reads its own text as another URL or
// refuses it, that reading: the type writes texts that read back to
// themselves, here and in AnyUrl.
std::string expected(const value::Value& c) {
  if (const value::Value& again = at(c, "reread"); again.is_text()) return "url " + again.as_text();
  if (const value::Value& again = at(c, "reread"); !again.is_none())
    return at(again, "type").as_text() + ": " + at(again, "msg").as_text();
  if (const value::Value& url = at(c, "url"); !url.is_none()) return "url " + url.as_text();
  return at(c, "type").as_text() + ": " + at(c, "msg").as_text();
}

// The cases of `list` that disagree, each reported, counted by `group_of`.
std::map<std::string, std::size_t> disagreements(const value::Value& list,
                                                 const std::function<std::string(const value::Value&)>& group_of,
                                                 std::size_t report = 20) {
  std::map<std::string, std::size_t> out;
  std::size_t reported = 0;
  for (const value::Value& c : list.as_sequence()) {
    const std::string& input = at(c, "input").as_text();
    const std::string want = expected(c);
    const std::string have = answer(input);
    if (have == want) continue;
    ++out[group_of(c)];
    if (reported++ < report)
      ADD_FAILURE() << group_of(c) << ": " << value::repr(value::Value(input)).substr(0, 200) << "\n  want "
                    << want.substr(0, 200) << "\n  have " << have.substr(0, 200);
  }
  return out;
}

std::string summary(const std::map<std::string, std::size_t>& counts) {
  std::string s;
  for (const auto& [k, n] : counts) s += k + ": " + std::to_string(n) + "; ";
  return s;
}

TEST(UrlFixture, ClassesAgreeWithAnyUrl) {
  const value::Value& classes = at(fixture(), "classes");
  ASSERT_TRUE(classes.is_dict());
  std::size_t cases = 0;
  std::map<std::string, std::size_t> differ;
  for (const auto& [name, list] : classes.as_dict().items()) {
    cases += list.as_sequence().size();
    for (const auto& [k, n] : disagreements(list, [&](const value::Value&) { return name.as_text(); }))
      differ[k] += n;
  }
  EXPECT_GT(cases, 150u);
  EXPECT_TRUE(differ.empty()) << summary(differ);
}

TEST(UrlFixture, GeneratedAgreeWithAnyUrl) {
  const value::Value& generated = at(fixture(), "generated");
  ASSERT_GE(generated.as_sequence().size(), 4000u);
  const auto differ = disagreements(generated, [](const value::Value& c) { return at(c, "kind").as_text(); });
  EXPECT_TRUE(differ.empty()) << summary(differ);
}

// Every text the type writes, parsed again, is the same text.
TEST(UrlFixture, WrittenTextsReadBack) {
  std::size_t checked = 0;
  const auto check = [&](const value::Value& list) {
    for (const value::Value& c : list.as_sequence()) {
      std::string error;
      const auto url = v::Url::parse(at(c, "input").as_text(), error);
      if (!url) continue;
      const auto again = v::Url::parse(url->text(), error);
      EXPECT_TRUE(again && again->text() == url->text())
          << value::repr(value::Value(url->text())).substr(0, 200) << " reads back as "
          << (again ? again->text() : "refusal: " + error).substr(0, 200);
      ++checked;
    }
  };
  for (const auto& [name, list] : at(fixture(), "classes").as_dict().items()) check(list);
  check(at(fixture(), "generated"));
  EXPECT_GT(checked, 2000u);
}

// The parts a refusal or a field reads from the URL.
TEST(Url, SchemeHostAndPort) {
  struct Case {
    const char* input;
    const char* scheme;
    const char* host;
    int port;  // -1: none
  };
  const Case cases[] = {
      {"HTTPS://B\xC3\xBC" "cher.de:443/a", "https", "xn--bcher-kva.de", -1},
      {"http://h:8080/", "http", "h", 8080},
      {"file://h/c|/x", "file", "", -1},
      {"file://1.2.3.4/x", "file", "1.2.3.4", -1},
      {"foo://a\x7f" "b:1/", "foo", "a%7Fb", 1},
      {"x://@", "x", "", -1},
      {"mailto:a@b", "mailto", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string error;
    const auto url = v::Url::parse(c.input, error);
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port() ? int{*url->port()} : -1, c.port);
  }
}

// Inputs of 10 MiB, each of a shape that once cost more than linear time or
// memory (a punycode label walked once per distinct code point, a label or
// segment kept per dot or slash), are answered in about a second.
TEST(Url, LongInputsTakeLinearTime) {
  constexpr std::size_t kSize = 10u << 20;
  // About a second each in an optimised build on a loaded machine (the
  // punycode walk took 6 s on 10 MiB of 1000-letter labels, and 17 s on
  // 1 MiB of one label); the sanitisers run several times slower.
#if defined(__SANITIZE_ADDRESS__)
  constexpr double kSecondsPerShape = 20.0;
#else
  constexpr double kSecondsPerShape = 4.0;
#endif
  const auto repeat = [](std::string_view piece, std::size_t bytes) {
    std::string s;
    s.reserve(bytes + piece.size());
    while (s.size() < bytes) s += piece;
    return s;
  };
  // Varied CJK letters, three bytes each.
  const auto cjk = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      const char32_t c = 0x4E00 + static_cast<char32_t>((i * 7919) % 20000);
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  std::string ace_label;
  {
    std::string error;
    const auto one = v::Url::parse("http://" + cjk(600) + "/", error);
    ASSERT_TRUE(one) << error;
    ace_label = one->host();
  }
  const std::pair<const char*, std::string> shapes[] = {
      {"one label of varied CJK letters", "http://" + cjk(kSize / 3) + "/"},
      {"labels of 600 CJK letters", "http://" + repeat(cjk(600) + ".", kSize) + "/"},
      {"labels of 1000 CJK letters", "http://" + repeat(cjk(1000) + ".", kSize) + "/"},
      {"labels of 600 letters in punycode", "http://" + repeat(ace_label + ".", kSize) + "/"},
      {"labels of 1000 e-acute", "http://" + repeat(repeat("\xC3\xA9", 2000) + ".", kSize) + "/"},
      {"dots", "http://" + repeat("1.", kSize)},
      {"an ASCII label", "http://" + repeat("a", kSize) + "/"},
      {"joiners", "http://" + repeat("\xD8\xA8\xE2\x80\x8C", kSize) + "\xD8\xA8/"},
      {"combining marks", "http://a" + repeat("\xCC\x80", kSize) + "/"},
      {"percent-encoded host", "http://" + repeat("%41", kSize) + "/"},
      {"IPv6 pieces", "http://[" + repeat("1:", kSize) + "]/"},
      {"opaque host", "foo://" + repeat("\x7f", kSize) + "/"},
      {"at signs", "http://" + repeat("u@", kSize) + "h/"},
      {"dot segments", "http://h/" + repeat("a/../", kSize)},
      {"file slashes", "file:" + repeat("/", kSize)},
      {"drive letters", "file:" + repeat("c:/", kSize)},
      {"port digits", "http://h:" + repeat("0", kSize) + "/"},
      {"tabs", "http://h/" + repeat("\t", kSize)},
      {"query", "http://h/?" + repeat("\xC3\xA9", kSize)},
  };
  for (const auto& [name, text] : shapes) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    v::Url::parse(text, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kSecondsPerShape);
  }
}

// ---------------------------------------------------------------------------
// Live: pydantic itself.

std::optional<std::string> pydantic_missing() {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) return py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) return "pydantic is not installed for " + py.program;
  if (probe.out.rfind("2.13.4", 0) != 0) return "pydantic is " + probe.out + ", not 2.13.4";
  return std::nullopt;
}

TEST(UrlLive, CommittedFixtureMatchesLivePydantic) {
  if (const auto why = pydantic_missing()) GTEST_SKIP() << *why;
  const auto r = vxl_test::run_process(vxl_test::find_python311().program,
                                       {vxl_test::source_path("tools/gen_url_fixtures.py"), "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_TRUE(r.out == core::platform::fs::read_file(vxl_test::source_path(kFixture)))
      << "the committed fixture is stale: run python3.11 tools/gen_url_fixtures.py";
}

TEST(UrlLive, CommittedIdnaTableMatchesItsGenerator) {
  if (const auto why = pydantic_missing()) GTEST_SKIP() << *why;
  const auto r = vxl_test::run_process(vxl_test::find_python311().program,
                                       {vxl_test::source_path("tools/gen_idna_table.py"), "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_TRUE(r.out == core::platform::fs::read_file(
                           vxl_test::source_path("src/core/utils/validation/idna_table.inc")))
      << "the committed table is stale: run python3.11 tools/gen_idna_table.py";
}

// 100,000 generated URLs from a seed of their own, compared with AnyUrl.
TEST(UrlLive, GeneratedSetAgreesWithAnyUrl) {
  if (const auto why = pydantic_missing()) GTEST_SKIP() << *why;
  const auto r = vxl_test::run_process(vxl_test::find_python311().program,
                                       {vxl_test::source_path("tools/gen_url_fixtures.py"), "--live", "100000", "3811"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  const value::Value cases = core::utils::pyjson::loads(r.out);
  ASSERT_EQ(cases.as_sequence().size(), 100000u);
  const auto differ = disagreements(cases, [](const value::Value& c) { return at(c, "kind").as_text(); });
  EXPECT_TRUE(differ.empty()) << summary(differ);
  std::size_t rereads = 0;
  for (const value::Value& c : cases.as_sequence()) rereads += at(c, "reread").is_none() ? 0 : 1;
  std::cout << cases.as_sequence().size() << " URLs compared; " << rereads
            << " where AnyUrl reads its own text as another URL, answered with that reading\n";
}

// Every code point in a host, between Latin letters and alone, as AnyUrl
// reads it: the mapping table and the rules over it (joiners, marks, the
// bidi rule) give AnyUrl's host or its refusal.
TEST(UrlLive, EveryCodePointAgreesWithAnyUrl) {
  if (const auto why = pydantic_missing()) GTEST_SKIP() << *why;
  const std::string script = R"(
import sys
from pydantic_core import SchemaValidator, ValidationError, core_schema
url = SchemaValidator(core_schema.url_schema())
def host(text):
    try:
        return url.validate_python(text).host
    except ValidationError:
        return "-"
out = []
for cp in range(0x80, 0x110000):
    if 0xD800 <= cp <= 0xDFFF:
        continue
    c = chr(cp)
    out.append("%X %s %s" % (cp, host("http://a" + c + "b/"), host("http://" + c + "/")))
sys.stdout.write("\n".join(out) + "\n")
)";
  const std::string answers = vxl_test::run_python311(script);
  const auto host = [](const std::string& text) {
    std::string error;
    const auto url = v::Url::parse(text, error);
    return url ? url->host() : std::string("-");
  };
  const auto utf8 = [](char32_t c) {
    std::string s;
    if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
  };
  std::size_t lines = 0, differ = 0;
  std::size_t pos = 0;
  while (pos < answers.size()) {
    const std::size_t end = answers.find('\n', pos);
    const std::string line = answers.substr(pos, end - pos);
    pos = end == std::string::npos ? answers.size() : end + 1;
    const auto cp = static_cast<char32_t>(std::stoul(line, nullptr, 16));
    const std::string c = utf8(cp);
    const std::string have = line.substr(0, line.find(' ')) + " " + host("http://a" + c + "b/") + " " + host("http://" + c + "/");
    ++lines;
    if (have != line && differ++ < 20) ADD_FAILURE() << "want " << line << "\n  have " << have;
  }
  EXPECT_EQ(lines, 0x110000u - 0x80u - 0x800u);
  EXPECT_EQ(differ, 0u) << "code points that disagree";
}

}  // namespace
