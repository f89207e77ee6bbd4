/*
 * Checks which manifests load_manifest accepts and the exact message with which it refuses the
 * others. Most tests take the sound document from Target, alter it as JSON or as raw text, write
 * it to a temporary folder and load it with a digest. The helpers pass the digest of the very
 * bytes written, so a refusal there comes from the content and not from the binding. Together the
 * cases fix the order of checks: form of the expected digest, reading, binding, JSON syntax,
 * scope, then the entries in document order.
 */
#include "core/install_preflight/resources/manifest.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/utils/repr.hpp"
#include "support/child_process.hpp"
#include "support/json_fixture.hpp"
#include "core/utils/text.hpp"
#include "resource_fixture.hpp"

namespace resources_test {
namespace {

using res::load_manifest;

// GoogleTest builds a new fixture object for each test, so files in tmp and changes to target do
// not carry over.
class ManifestTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  Target target;

  // Loads the document (dumped compactly) with its own digest.
  std::string refusal_for(const Json& document) {
    const auto [path, digest] = write_manifest(tmp, document.dump());
    // refusal_of gives the refusal's message, or "<no refusal>" when the call returns, so this
    // helper also serves documents that must load.
    return refusal_of([&] { load_manifest(path, digest); });
  }
  // Takes raw text for what a Json value cannot express: repeated names, broken encodings,
  // trailing text.
  std::string refusal_for_text(const std::string& text) {
    const auto [path, digest] = write_manifest(tmp, text);
    return refusal_of([&] { load_manifest(path, digest); });
  }
};

TEST_F(ManifestTest, LoadsTheBoundManifest) {
  const Json doc = target.document();
  // Indented here, compact in most other tests: layout is free as long as the digest is taken from
  // the same bytes.
  const auto [path, digest] = write_manifest(tmp, doc.dump_indented());
  const res::ResourceManifest manifest = load_manifest(path, digest);
  EXPECT_EQ(manifest.target_version, "2.1.0");
  EXPECT_EQ(manifest.sha256, digest);
  ASSERT_EQ(manifest.trees.size(), 2u);
  const auto& alembic = manifest.trees.at(kAlembic);
  EXPECT_EQ(alembic.head, "0002");
  EXPECT_EQ(alembic.files.at("env.py"), sha("# alembic env\n"));
  // Known contents are a set per path, since one path may have carried different contents over
  // time. Here it holds the target's own script and one older text. They are owned() digests,
  // while files and payload hold plain sha() digests.
  EXPECT_EQ(alembic.known.at("versions/0001_base.py"),
            (std::set<std::string>{owned(script("0001", "")), owned("# older 0001\n")}));
  EXPECT_TRUE(alembic.known.contains("versions/zz_old.py"));
  EXPECT_EQ(manifest.payload.at("lib/runtime.dll"), sha("MZ runtime\n"));
  EXPECT_EQ(manifest.payload.size(), 2u + 4u + 2u);
}

// The file named here does not exist, so an attempt to read it would give "Manifest unreadable".
// Getting the digest message instead proves that the form is checked first.
TEST_F(ManifestTest, ExpectedDigestMustBeWellFormedBeforeAnythingIsRead) {
  const std::string good = sha("x");
  std::string upper = good;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Near misses of a 64-digit lowercase digest: uppercase, 63 digits, 65 digits, a trailing
  // newline, and empty.
  for (const std::string& expected : {upper, good.substr(1), good + "0", good + "\n", std::string()}) {
    EXPECT_EQ(refusal_of([&] { load_manifest(tmp.path("absent.json"), expected); }),
              "Expected manifest digest is malformed");
  }
}

TEST_F(ManifestTest, UnreadableManifests) {
  const std::string missing = refusal_of([&] { load_manifest(tmp.path("absent.json"), sha("x")); });
  // Only the prefix is compared, because the rest of the message depends on the reason for the
  // failure.
  EXPECT_EQ(missing.rfind("Manifest unreadable: ", 0), 0u) << missing;
  tmp.folder("a-folder");
  const std::string folder = refusal_of([&] { load_manifest(tmp.path("a-folder"), sha("x")); });
  EXPECT_EQ(folder.rfind("Manifest unreadable: ", 0), 0u) << folder;
  // The first load in this test already showed that this call refuses; here only the attached
  // cause is examined.
  try {
    load_manifest(tmp.path("absent.json"), sha("x"));
  } catch (const res::ResourceManifestError& e) {
    EXPECT_TRUE(e.cause());
  }
}

TEST_F(ManifestTest, LinkedManifestRefusesEvenWhenItsTargetIsBound) {
  // Path and digest belong together and would load directly, which leaves the link itself as the
  // sole reason to refuse.
  const auto [path, digest] = write_manifest(tmp, target.document().dump());
  if (!make_file_link(path, tmp.path("link.json"))) GTEST_SKIP() << "no file links here";
  EXPECT_EQ(refusal_of([&] { load_manifest(tmp.path("link.json"), digest); }), "Linked manifest");
}

TEST_F(ManifestTest, OtherBytesAreNotBound) {
  const std::string text = target.document().dump_indented() + "\n";
  const std::string digest = sha(text);
  // The digest is that of the LF text. Line endings are not normalized for the manifest, so a CRLF
  // copy counts as other bytes.
  const std::string crlf = core::utils::replace_all(text, "\n", "\r\n");
  // The text with a byte-order mark would also fail as JSON, as BoundButNotJson shows. The binding
  // message here proves that the digest is compared before parsing.
  for (const std::string& other : {crlf, "\xEF\xBB\xBF" + text}) {
    const auto [path, unused] = write_manifest(tmp, other);
    EXPECT_EQ(refusal_of([&] { load_manifest(path, digest); }), "Manifest is not bound to this installer");
  }
}

TEST_F(ManifestTest, BoundButNotJson) {
  const std::string valid = target.document().dump();
  const std::vector<std::string> texts = {
      "\xEF\xBB\xBF" + valid,                           // byte-order mark
      "{\"format\": \"\xC3\x28\"}",                     // invalid UTF-8
      "{\"format\": \"\xED\xA0\x80\"}",                 // an encoded surrogate
      "not json",
      valid + " x",
      "{\"a\": NaN}",
      "{\"a\": Infinity}",
      "{\"a\": -Infinity}",
      "{\"a\": \"\\ud800\"}",                           // lone surrogate escape
      "{\"a\": \"\\udc00x\"}",
      "",
  };
  for (const auto& text : texts) {
    EXPECT_EQ(refusal_for_text(text), "Manifest is not valid JSON") << text;
  }
}

TEST_F(ManifestTest, Scope) {
  using Mutation = std::function<void(Json&)>;
  // All scope faults share one message, so a failing case can be told only by its index. The set
  // of trees must match exactly: a third tree is refused just like a missing one. The version must
  // be the number 2, so neither the string "2" nor true will do, and an empty payload is as bad as
  // none.
  const std::vector<Mutation> refused = {
      [](Json& d) { d = Json::array({d}); },
      [](Json& d) { d.erase("format"); },
      [](Json& d) { d["format"] = "vxl-installer-migration-resources-x"; },
      [](Json& d) { d["format_version"] = 1; },
      [](Json& d) { d["format_version"] = "2"; },
      [](Json& d) { d["format_version"] = true; },
      [](Json& d) { d.erase("format_version"); },
      [](Json& d) { d["target_version"] = 2; },
      [](Json& d) { d.erase("target_version"); },
      [](Json& d) { d["trees"] = Json::array(); },
      [](Json& d) { d["trees"]["third/tree"] = d["trees"][kAlembic]; },
      [](Json& d) { d["trees"].erase(kCatalog); },
      [](Json& d) { d["payload"] = Json::object(); },
      [](Json& d) { d["payload"] = Json::array(); },
      [](Json& d) { d.erase("payload"); },
  };
  for (std::size_t i = 0; i < refused.size(); ++i) {
    // A new document for each case keeps one mutation from hiding behind an earlier one.
    Json doc = target.document();
    refused[i](doc);
    EXPECT_EQ(refusal_for(doc), "Unexpected manifest format or scope") << "case " << i;
  }
  // Accepted variations.
  const std::vector<Mutation> accepted = {
      [](Json& d) { d["target_version"] = ""; },
      [](Json& d) { d["extra"] = Json::array({1, 2}); },
      [](Json& d) { d["format_version"] = 2.0; },
  };
  // The version is compared by value, so 2.0 passes as 2. An empty target_version is still a
  // string. Unknown members are tolerated at the top level, whereas TreeEntries shows that a tree
  // entry with an extra member is malformed.
  for (const auto& mutate : accepted) {
    Json doc = target.document();
    mutate(doc);
    EXPECT_EQ(refusal_for(doc), "<no refusal>");
  }
}

TEST_F(ManifestTest, TreeEntries) {
  const std::string a = kAlembic;
  // Right length and hexadecimal letters, but uppercase, so only a check for lowercase digits
  // catches it.
  const std::string bad_digest = std::string(64, 'A');
  struct Case {
    std::function<void(Json&)> mutate;
    std::string message;
  };
  // Some pairs fix the order of checks within an entry. The path a//b with a sound digest is
  // refused for its path, but with "zz" for its digest, so the digest is looked at first. Paths in
  // the unsafe-path message are printed in Python's repr form, which is why the single backslash
  // of ..\x appears doubled.
  const std::vector<Case> cases = {
      {[](Json& d) { d["trees"][kAlembic]["extra"] = 1; }, "Malformed manifest entry for " + a},
      {[](Json& d) { d["trees"][kAlembic] = Json::array(); }, "Malformed manifest entry for " + a},
      {[](Json& d) { d["trees"][kAlembic].erase("known"); }, "Malformed manifest entry for " + a},
      {[](Json& d) { d["trees"][kAlembic]["head"] = ""; }, "Malformed head for " + a},
      {[](Json& d) { d["trees"][kAlembic]["head"] = 7; }, "Malformed head for " + a},
      {[](Json& d) { d["trees"][kAlembic]["files"] = Json::array(); }, "Target files for " + a + " lack env.py"},
      {[](Json& d) { d["trees"][kAlembic]["files"].erase("env.py"); }, "Target files for " + a + " lack env.py"},
      {[](Json& d) { d["trees"][kAlembic]["known"] = Json::array(); }, "Malformed ownership list for " + a},
      {[&](Json& d) { d["trees"][kAlembic]["files"]["env.py"] = bad_digest; }, "Malformed digest for " + a + "/env.py"},
      {[&](Json& d) { d["trees"][kAlembic]["known"]["versions/zz_old.py"] = Json::array(); },
       "Malformed ownership for " + a + "/versions/zz_old.py"},
      {[&](Json& d) { d["trees"][kAlembic]["known"]["versions/zz_old.py"] = Json::array({bad_digest}); },
       "Malformed ownership for " + a + "/versions/zz_old.py"},
      {[&](Json& d) { d["trees"][kAlembic]["known"]["versions/zz_old.py"] = sha("x"); },
       "Malformed ownership for " + a + "/versions/zz_old.py"},
      {[](Json& d) { d["trees"][kAlembic]["known"].erase("script.py.mako"); }, "Target files of " + a + " are not owned"},
      {[](Json& d) { d["trees"][kAlembic]["files"]["a//b"] = sha("x"); },
       "Unsafe resource path in manifest: 'a//b'"},
      {[&](Json& d) { d["trees"][kAlembic]["files"]["a//b"] = "zz"; }, "Malformed digest for " + a + "/a//b"},
      {[](Json& d) { d["trees"][kAlembic]["known"]["..\\x"] = Json::array({sha("x")}); },
       "Unsafe resource path in manifest: '..\\\\x'"},
      // The first tree's fault wins over the second's and the payload's.
      {[](Json& d) {
         // The second tree is damaged before the first, so the expected message cannot come from
         // the order of the edits.
         d["trees"][kCatalog]["head"] = "";
         d["trees"][kAlembic]["head"] = "";
         d["payload"]["x"] = "bad";
       },
       "Malformed head for " + a},
      {[](Json& d) { d["payload"]["lib/runtime.dll"] = "bad"; }, "Malformed payload digest for lib/runtime.dll"},
      {[](Json& d) { d["payload"]["C:/x"] = sha("x"); }, "Unsafe resource path in manifest: 'C:/x'"},
      {[](Json& d) { d["payload"].erase(std::string(kAlembic) + "/env.py"); },
       "Payload and tree differ for " + a + "/env.py"},
      {[](Json& d) { d["payload"][std::string(kAlembic) + "/env.py"] = sha("other"); },
       "Payload and tree differ for " + a + "/env.py"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    Json doc = target.document();
    cases[i].mutate(doc);
    EXPECT_EQ(refusal_for(doc), cases[i].message) << "case " << i;
  }
}

TEST_F(ManifestTest, FirstFaultInDocumentOrder) {
  Json doc = target.document();
  Json files = Json::object();
  // zz.py goes in ahead of env.py and both are bad. A loader that walked the names in sorted order
  // would report env.py instead.
  files["zz.py"] = "bad";
  files["env.py"] = "also bad";
  for (const auto& [k, v] : doc["trees"][kAlembic]["files"].items()) {
    // Skipping env.py keeps the sound digest from overwriting the bad one set above.
    if (k.as_text() != "env.py") files[k.as_text()] = v;
  }
  doc["trees"][kAlembic]["files"] = files;
  EXPECT_EQ(refusal_for(doc), std::string("Malformed digest for ") + kAlembic + "/zz.py");
}

TEST_F(ManifestTest, RepeatedOwnershipDigestsAreOneSet) {
  Json doc = target.document();
  // The same digest listed twice is not a fault; the two entries collapse into one.
  doc["trees"][kAlembic]["known"]["versions/zz_old.py"] = Json::array({owned("# zz\n"), owned("# zz\n")});
  const auto [path, digest] = write_manifest(tmp, doc.dump());
  EXPECT_EQ(load_manifest(path, digest).trees.at(kAlembic).known.at("versions/zz_old.py").size(), 1u);
}

// A name that occurs twice keeps its first place and takes its last value,
// as in a Python dict; also in objects large enough to be indexed.
TEST_F(ManifestTest, RepeatedNamesKeepTheirFirstPlaceAndTheirLastValue) {
  const std::string text = target.document().dump();
  // Spelled exactly as the compact dump writes it, without a space after the colon. The opening
  // quote keeps it from matching payload names that merely end in /env.py.
  const std::string env_key = "\"env.py\":\"" + sha("# alembic env\n") + "\"";
  ASSERT_NE(text.find(env_key), std::string::npos);
  {
    // A bad first value of env.py is replaced by the good one after it.
    std::string edited = text;
    // The text becomes "env.py":"bad","env.py":"<good digest>". It has to be edited as text
    // because assigning to a Json member twice just replaces the value.
    edited.replace(edited.find(env_key), env_key.size(), "\"env.py\":\"bad\"," + env_key);
    const auto [path, digest] = write_manifest(tmp, edited, "last-value.json");
    const res::ResourceManifest repeated = load_manifest(path, digest);
    const res::ResourceManifest plain = load_manifest(write_manifest(tmp, text).first, sha(text));
    // The two manifests have different digests, so trees and payload are compared and not the
    // whole objects.
    EXPECT_EQ(repeated.trees, plain.trees);
    EXPECT_EQ(repeated.payload, plain.payload);
  }
  {
    // The repeated member stays before a later fault: its own fault is found first.
    std::string edited = text;
    // The order is a.py, a//b, env.py, a.py. Both values of a.py are bad digests and a//b is an
    // unsafe path. If the repeat moved a.py to the end, the fault of a//b would be reported first.
    edited.replace(edited.find(env_key), env_key.size(),
                   "\"a.py\":\"first\",\"a//b\":\"" + sha("x") + "\"," + env_key + ",\"a.py\":\"last\"");
    EXPECT_EQ(refusal_for_text(edited), std::string("Malformed digest for ") + kAlembic + "/a.py");
  }
  {
    // Forty payload files, the third repeated at the end with another digest.
    Json doc = target.document();
    // Names run from extra/100 to extra/139, so the third is extra/102 with the digest of "2".
    for (int i = 0; i < 40; ++i) doc["payload"]["extra/" + std::to_string(100 + i)] = sha(std::to_string(i));
    std::string edited = doc.dump();
    // The last "}}" closes the payload and then the document, so the insertion lands at the end of
    // the payload. This relies on payload being the last member of the dump.
    edited.insert(edited.rfind("}}"), ",\"extra/102\":\"" + sha("later") + "\"");
    const auto [path, digest] = write_manifest(tmp, edited, "indexed.json");
    const res::ResourceManifest manifest = load_manifest(path, digest);
    EXPECT_EQ(manifest.payload.at("extra/102"), sha("later"));
    // The neighbour keeps its own digest, so the late value was stored under the right name.
    EXPECT_EQ(manifest.payload.at("extra/103"), sha("3"));
    // doc already contains the forty extra files, so the expected count is simply its payload
    // size: the repeated name adds no entry.
    EXPECT_EQ(manifest.payload.size(), 40 + doc["payload"].size() - 40);
  }
}

TEST_F(ManifestTest, ManifestThatIsNoRegularFileOrTooLarge) {
  tmp.folder("a-folder");
  EXPECT_EQ(refusal_of([&] { load_manifest(tmp.path("a-folder"), sha("x")); }),
            "Manifest unreadable: Not a regular file: " + core::utils::py_repr(tmp.path("a-folder")));
  // One byte over the bound: refused before it is read.
  const std::string big(64u * 1024 * 1024 + 1, ' ');
  const std::string path = tmp.write("big.json", big);
  try {
    // The digest is correct for these bytes, which leaves the size as the only reason to refuse.
    load_manifest(path, sha(big));
    FAIL() << "a manifest over the bound was read";
  } catch (const res::ResourceManifestError& e) {
    EXPECT_EQ(e.message(), "Manifest unreadable: File larger than 67108864 bytes: " + core::utils::py_repr(path));
    EXPECT_TRUE(e.cause());
  }
}

TEST_F(ManifestTest, NestingFarDeeperThanAManifestIsNoJson) {
  Json doc = target.document();
  // Balanced and well formed, but 100000 levels deep. A recursive parser without a depth limit
  // could run out of stack here, so the nesting has to end in an ordinary refusal.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string text = doc.dump();
  // Inserted before the final brace, which makes it an extra top-level member; such members are
  // otherwise accepted.
  text.insert(text.size() - 1, ",\"extra\":" + deep);
  EXPECT_EQ(refusal_for_text(text), "Manifest is not valid JSON");
  // A few levels of extra members are fine.
  doc["extra"] = Json::parse("[[[[{\"a\": [1, 2.5, -3, 18446744073709551615, true, null]}]]]]");
  EXPECT_EQ(refusal_for(doc), "<no refusal>");
}

// JSON texts as Python's json module reads them (tools/gen_manifest_json_cases.py),
// each in place of one member's value of a sound manifest.
TEST_F(ManifestTest, JsonTextsAsPythonReadsThem) {
  const auto& cases = vxl_test::json_fixture("tests/core/install_preflight/resources/fixtures/manifest_json_cases.json")
                          .find("cases")
                          ->as_sequence();
  const std::string sound = target.document().dump();
  // The exact text of each replaceable member in the compact dump. A fixture case naming another
  // member makes slots.at throw, so a new member needs a slot here.
  const std::map<std::string, std::string> slots = {{"format_version", "\"format_version\":2"},
                                                    {"target_version", "\"target_version\":\"2.1.0\""}};
  // Guards against an empty or cut-down fixture, with which the loop would pass without testing
  // much.
  ASSERT_GT(cases.size(), 50u);
  for (const auto& entry : cases) {
    const core::utils::value::Dict& c = entry.as_dict();
    const std::string& member = vxl_test::text_at(c, "member");
    const std::string& text = vxl_test::text_at(c, "text");
    SCOPED_TRACE(member + " = " + text);
    const std::string slot = slots.at(member);
    std::string edited = sound;
    ASSERT_NE(edited.find(slot), std::string::npos);
    // For member format_version and text 2.0, "format_version":2 becomes "format_version":2.0 and
    // the rest of the document stays sound.
    edited.replace(edited.find(slot), slot.size(), "\"" + member + "\":" + text);
    const auto [path, digest] = write_manifest(tmp, edited, "case.json");
    std::string verdict = vxl_test::text_at(c, "verdict");
    // Where the loader deliberately differs from Python, the case carries a deviation and must be
    // refused as JSON, whatever Python's verdict was.
    if (c.contains("deviation")) verdict = "json";  // refused on purpose
    if (verdict == "json") {
      EXPECT_EQ(refusal_of([&] { load_manifest(path, digest); }), "Manifest is not valid JSON");
    } else if (verdict == "scope") {
      EXPECT_EQ(refusal_of([&] { load_manifest(path, digest); }), "Unexpected manifest format or scope");
    } else {
      // With any other verdict the document must load. An exception here fails the test.
      const res::ResourceManifest manifest = load_manifest(path, digest);
      if (c.contains("value")) {
        EXPECT_EQ(manifest.target_version, vxl_test::text_at(c, "value"));
      }
    }
  }
}

// The committed verdicts are still Python's (where Python 3.11 is at hand).
TEST_F(ManifestTest, JsonCaseFixtureIsCurrent) {
  if (vxl_test::running_on_windows()) GTEST_SKIP() << "the generator runs on the build host (Linux)";
  const std::string source = VXL_SOURCE_DIR;
  const std::string out = tmp.path("cases.json");
  // env looks python3 up on the PATH. The generator writes its result to a temporary file, so the
  // committed fixture is not touched.
  const auto run = vxl_test::run_process(
      "/usr/bin/env", {"python3", source + "/tools/gen_manifest_json_cases.py", out});
  if (run.exit_code != 0) GTEST_SKIP() << "no Python 3.11 to compare with: " << run.err;
  // Compared byte for byte: a change to the generator that alters its output, even just the
  // layout, needs the fixture to be regenerated.
  EXPECT_EQ(core::platform::fs::read_file(out),
            core::platform::fs::read_file(source +
                                          "/tests/core/install_preflight/resources/fixtures/manifest_json_cases.json"));
}

TEST_F(ManifestTest, ManifestRefusalsAreRefusals) {
  try {
    load_manifest(tmp.path("absent.json"), "bad");
    FAIL();
  } catch (const res::ResourceRefusedError& e) {
    EXPECT_STREQ(e.type_name(), "ResourceManifestError");
    EXPECT_NE(dynamic_cast<const core::utils::RuntimeError*>(&e), nullptr);
  }
}

}  // namespace
}  // namespace resources_test
