#include "core/install_preflight/resources/document.hpp"

#include <string>

#include "core/utils/json_reader.hpp"

namespace core::install_preflight::resources::document {

namespace json_reader = core::utils::json_reader;

// The reader's policy: Python's numbers, lone surrogates refused, at most
// 512 open containers; ValueError "<what> at byte <n>", n the offending
// byte (a number's first one). Every value fills the node its event names.
struct Document::Reading : json_reader::Options {
  static constexpr json_reader::Numbers numbers = json_reader::Numbers::any;
  static constexpr json_reader::Surrogates surrogates = json_reader::Surrogates::refuse;
  static constexpr json_reader::Depth depth = json_reader::Depth::containers;
  static constexpr std::size_t max_depth = kMaxDepth;

  Document& d;
  std::vector<std::uint32_t> open{};  // the open containers' nodes
  std::uint32_t member = 0;            // the node of the member just named

  [[noreturn]] void fail(json_reader::Fault fault, json_reader::Where where) const {
    using F = json_reader::Fault;
    if (fault == F::too_deep) {
      throw core::utils::ValueError("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    const std::size_t at = fault == F::expecting_value ? where.token : where.at;
    throw core::utils::ValueError(std::string(json_reader::message(fault)) + " at byte " + std::to_string(at));
  }
  std::string& text() { return d.buffer_; }
  Node& slot() {
    std::uint32_t at = 0;
    if (!open.empty()) at = d.nodes_[open.back()].kind == Kind::array ? d.append_child(open.back()) : member;
    last = at;
    return d.nodes_[at];
  }
  void null_value() { slot().kind = Kind::null; }
  void boolean(bool b) {
    Node& n = slot();
    n.kind = Kind::boolean;
    n.boolean = b;
  }
  void number(std::string_view token, json_reader::Where) { d.number(slot(), token); }
  void string_value(std::size_t from) {
    Node& n = slot();
    n.kind = Kind::string;
    n.text_at = static_cast<std::uint32_t>(from);
    n.text_size = static_cast<std::uint32_t>(d.buffer_.size() - from);
  }
  void begin_array() { begin(Kind::array); }
  void begin_object() { begin(Kind::object); }
  void begin(Kind kind) {
    slot().kind = kind;
    open.push_back(last);
  }
  void end_array() { open.pop_back(); }
  void end_object() { open.pop_back(); }
  void name(std::size_t from) {
    member = d.member(open.back(), static_cast<std::uint32_t>(from),
                      static_cast<std::uint32_t>(d.buffer_.size() - from));
  }
  std::uint32_t last = 0;  // the node the last slot() named
};

Document::Document(std::string_view text) {
  if (text.size() >= kNone) throw core::utils::ValueError("document too large");
  // Decoded texts are never longer than the JSON text.
  buffer_.reserve(text.size());
  nodes_.reserve(text.size() / 48 + 16);
  nodes_.emplace_back();
  Reading reading{{}, *this};
  json_reader::read(text, reading);
}

}  // namespace core::install_preflight::resources::document
