// The writer core in every layout json.dumps has, on one document with
// nesting, empty containers and texts that need escapes.
#include "core/utils/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace jw = core::utils::json_writer;

// {"a": [1, [], {}, "é\n😀\x7f\x01"], "b": {"c": null}}
std::string write(const jw::Layout& layout) {
  // The calls below give structure and values alone; commas, line breaks and indentation come from
  // the writer, so the same calls serve all layouts.
  jw::Writer w(layout);
  w.begin_object();
  w.name("a");
  w.begin_array();
  // raw takes text that is already valid JSON and adds no quotes, unlike string.
  w.raw("1");
  // A container closed right after opening must stay "[]" or "{}", even in an indented layout.
  w.begin_array();
  w.end_array();
  w.begin_object();
  w.end_object();
  w.string("\xC3\xA9\n\xF0\x9F\x98\x80\x7F\x01");
  w.end_array();
  w.name("b");
  w.begin_object();
  w.name("c");
  w.raw("null");
  w.end_object();
  w.end_object();
  return w.take();
}

TEST(JsonWriter, LayoutsOfPythonsDumps) {
  struct Case {
    const char* python;  // the json.dumps call that writes `expected`
    jw::Layout layout;
    std::string expected;
  };
  const std::string escaped = R"("\u00e9\n\ud83d\ude00\u007f\u0001")";
  // With Escape::controls the newline and 0x01 are still escaped, but 0x7F and the non-ASCII
  // characters stay as bytes.
  const std::string raw = "\"\xC3\xA9\\n\xF0\x9F\x98\x80\x7F\\u0001\"";
  // The line break follows the item separator as given, so ", " with indentation leaves a space at
  // the end of the line.
  const std::vector<Case> cases = {
      {"indent=2, separators=(',', ': ')", {",", ": ", true, "  "},
       "{\n  \"a\": [\n    1,\n    [],\n    {},\n    " + escaped + "\n  ],\n  \"b\": {\n    \"c\": null\n  }\n}"},
      {"separators=(',', ':')", {",", ":"}, "{\"a\":[1,[],{}," + escaped + "],\"b\":{\"c\":null}}"},
      {"(defaults)", {}, "{\"a\": [1, [], {}, " + escaped + "], \"b\": {\"c\": null}}"},
      {"indent='\\t', separators=(', ', ' = ')", {", ", " = ", true, "\t"},
       "{\n\t\"a\" = [\n\t\t1, \n\t\t[], \n\t\t{}, \n\t\t" + escaped + "\n\t], \n\t\"b\" = {\n\t\t\"c\" = null\n\t}\n}"},
      {"ensure_ascii=False, separators=(',', ':')", {",", ":", false, "", jw::Escape::controls},
       "{\"a\":[1,[],{}," + raw + "],\"b\":{\"c\":null}}"},
      {"indent=1, ensure_ascii=False", {",", ": ", true, " ", jw::Escape::controls},
       "{\n \"a\": [\n  1,\n  [],\n  {},\n  " + raw + "\n ],\n \"b\": {\n  \"c\": null\n }\n}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.python);
    EXPECT_EQ(write(c.layout), c.expected);
  }
}

TEST(JsonWriter, ScalarDocumentsAndLoneSurrogates) {
  // Indentation is on, yet a document that is a single string gets no line break.
  jw::Writer w(jw::Layout{",", ":", true});
  w.string("\xED\xA0\x80");  // a lone high surrogate, as WTF-8
  EXPECT_EQ(w.take(), R"("\ud800")");
  std::string quoted;
  // The slash is left as it is, while the quote, the backslash and the control characters get
  // short escapes.
  jw::append_quoted(quoted, "q\"b\\s/\b\f\r\t");
  EXPECT_EQ(quoted, R"("q\"b\\s/\b\f\r\t")");
}

}  // namespace
