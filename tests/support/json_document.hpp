#pragma once

// JSON documents that tests build and then edit member by member, held as
// Python values (tests; one thread per document).
//
// Members keep the order they were added in; setting a member that is there
// keeps its place, and one erased and set again goes to the end, as in a
// Python dict. Naming a member of null makes it an object. The texts are
// json.dumps's with non-ASCII text left as it is: dump() with "," and ":",
// dump_indented() two blanks per level with "," and ": " (no line feed at
// the end); numbers as Python writes them (2.0 stays "2.0").
//
// A Member names a place in its document for the expression that made it:
// reading it copies the value there (absent: None), assigning or erasing
// rebuilds the objects on its way from the root. Keep the document, not the
// Member.

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/value.hpp"

namespace vxl_test {

class JsonDocument {
 public:
  class Member;

  JsonDocument() = default;  // null
  template <typename T>
    requires std::constructible_from<core::utils::value::Value, T&&>
  JsonDocument(T&& value) : root_(std::forward<T>(value)) {}
  JsonDocument(const Member& member);

  static JsonDocument object();
  static JsonDocument array(std::initializer_list<JsonDocument> items = {});
  // The document of a JSON text, as json.loads reads it.
  static JsonDocument parse(std::string_view text);

  Member operator[](std::string name);
  // Removes the member `name` of this object; false when absent.
  bool erase(std::string_view name);
  // The number of members or items.
  std::size_t size() const;

  const core::utils::value::Value& value() const { return root_; }
  std::string dump() const;
  std::string dump_indented() const;

 private:
  // The root with the place at `path` set to `value` (or removed, without one).
  void edit(const std::vector<std::string>& path, const core::utils::value::Value* value);

  core::utils::value::Value root_;
};

class JsonDocument::Member {
 public:
  Member operator[](std::string name) const;
  Member& operator=(const JsonDocument& value);
  Member& operator=(const Member& other) { return *this = JsonDocument(other); }
  template <typename T>
    requires std::constructible_from<core::utils::value::Value, T&&>
  Member& operator=(T&& value) {
    return *this = JsonDocument(std::forward<T>(value));
  }

  bool erase(std::string_view name) const;
  std::size_t size() const { return JsonDocument(*this).size(); }
  // A copy of the members of this object, in their order.
  core::utils::value::Dict items() const;
  core::utils::value::Value value() const;

 private:
  friend class JsonDocument;
  Member(JsonDocument& document, std::vector<std::string> path) : document_(&document), path_(std::move(path)) {}

  JsonDocument* document_;
  std::vector<std::string> path_;
};

}  // namespace vxl_test
