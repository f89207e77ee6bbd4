#pragma once

// The one writer of JSON text that the system's JSON forms are layouts of: it
// places the separators, the line breaks and the indentation, and quotes
// texts; what a number looks like is the caller's (it hands its text over).
// The layouts are Python's json.dumps: `item` between items and members,
// `key` between a name and its value, and with `indent` each item on its own
// line, indented by that text once per level; an empty container is "[]" or
// "{}" in every layout.
//
// Quoting escapes '"', '\\' and the controls \b \f \n \r \t by name; with
// Escape::ascii every other code point outside U+0020..U+007E becomes \uXXXX
// (lower-case hex; a pair of escapes above U+FFFF, a lone surrogate of WTF-8
// one escape), as json.dumps with ensure_ascii. Escape::controls leaves every
// code point from U+0020 up as it is and escapes only the other controls.
//
// The writer owns its layout and the text it writes; no state outside the
// object, which serves one text at a time. Misuse (an end without its begin)
// is the caller's fault and not checked.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::utils::json_writer {

enum class Escape : unsigned char {
  ascii,     // everything outside U+0020..U+007E escaped
  controls,  // only what JSON requires
};

struct Layout {
  std::string item = ", ";
  std::string key = ": ";
  bool indented = false;
  std::string indent = "  ";  // once per level, when indented
  Escape escape = Escape::ascii;
};

// Appends the quoted, escaped form of `text` (UTF-8, or WTF-8 with lone
// surrogates) to `out`.
void append_quoted(std::string& out, std::string_view text, Escape escape = Escape::ascii);

class Writer {
 public:
  explicit Writer(Layout layout) : layout_(std::move(layout)) {}

  // The text written so far; take() hands it over and leaves the writer empty.
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

  // Scalars, as the caller spells them (a number's text, "null", "true").
  void raw(std::string_view token) {
    before_value();
    out_ += token;
  }
  void string(std::string_view text) {
    before_value();
    append_quoted(out_, text, layout_.escape);
  }
  // A member's name: the next value is its value.
  void name(std::string_view text) {
    before_item();
    append_quoted(out_, text, layout_.escape);
    out_ += layout_.key;
    named_ = true;
  }
  void begin_array() { begin('['); }
  void end_array() { end(']'); }
  void begin_object() { begin('{'); }
  void end_object() { end('}'); }

 private:
  void before_item() {
    if (open_.empty()) return;
    if (open_.back()) out_ += layout_.item;
    open_.back() = true;
    if (layout_.indented) newline(open_.size());
  }
  void before_value() {
    if (named_) {
      named_ = false;
      return;
    }
    before_item();
  }
  void begin(char bracket) {
    before_value();
    out_.push_back(bracket);
    open_.push_back(false);
  }
  void end(char bracket) {
    const bool any = open_.back();
    open_.pop_back();
    if (any && layout_.indented) newline(open_.size());
    out_.push_back(bracket);
  }
  void newline(std::size_t level) {
    out_.push_back('\n');
    for (std::size_t i = 0; i < level; ++i) out_ += layout_.indent;
  }

  Layout layout_;
  std::string out_;
  std::vector<bool> open_;  // per open container: whether it holds an item yet
  bool named_ = false;
};

}  // namespace core::utils::json_writer
