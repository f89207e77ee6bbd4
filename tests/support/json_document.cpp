/*
 * Edits a JSON tree by path. A Member holds its document and a list of names; reads walk that path
 * from the root with place(), and writes go through edited(), which returns a new root with the
 * objects along the path rebuilt. Since a Member keeps no pointer into the tree, replacing the
 * root does not leave it dangling, but the document itself must outlive it.
 */
#include "support/json_document.hpp"

#include <span>

#include "core/utils/pyjson.hpp"

namespace vxl_test {

using core::utils::value::Dict;
using core::utils::value::Value;

namespace {

// `node` with the place at `path` below it set to `value`, or removed
// without one (the place is there). Null on the way becomes an object. As
// deep as the path the test wrote.
Value edited(const Value& node, std::span<const std::string> path, const Value* value) {
  // The path must hold at least one name, since its front is taken on the next line.
  Dict members = node.is_none() ? Dict{} : node.as_dict();
  const Value name(path.front());
  if (path.size() > 1) {
    const Value* child = members.find(path.front());
    // Setting a.b to 1 in a null document finds no child a, recurses with null and the path b,
    // gets {"b":1} back and returns {"a":{"b":1}}.
    members.set(name, edited(child ? *child : Value(), path.subspan(1), value));
  } else if (value) {
    members.set(name, *value);
  } else {
    members.erase(name);
  }
  return Value::dict(std::move(members));
}

// The value at `path` below `node`, or nullptr when a member on the way is
// absent.
const Value* place(const Value& node, std::span<const std::string> path) {
  const Value* at = &node;
  for (const auto& name : path) {
    // A list or a number on the way counts as absent.
    at = at->is_dict() ? at->as_dict().find(name) : nullptr;
    if (!at) return nullptr;
  }
  return at;
}

}  // namespace

JsonDocument::JsonDocument(const Member& member) : root_(member.value()) {}

JsonDocument JsonDocument::object() { return JsonDocument(Value::dict(Dict{})); }

JsonDocument JsonDocument::array(std::initializer_list<JsonDocument> items) {
  std::vector<Value> values;
  values.reserve(items.size());
  for (const auto& item : items) values.push_back(item.root_);
  return JsonDocument(Value::list(std::move(values)));
}

JsonDocument JsonDocument::parse(std::string_view text) { return JsonDocument(core::utils::pyjson::loads(text)); }

JsonDocument::Member JsonDocument::operator[](std::string name) { return Member(*this, {std::move(name)}); }

// The empty path stands for the root, to which Member::erase appends the name.
bool JsonDocument::erase(std::string_view name) { return Member(*this, {}).erase(name); }

std::size_t JsonDocument::size() const {
  if (root_.is_none()) return 0;
  return root_.is_dict() ? root_.as_dict().size() : root_.as_sequence().size();
}

std::string JsonDocument::dump() const {
  core::utils::pyjson::DumpOptions options;
  options.separators = {",", ":"};
  options.ensure_ascii = false;
  return core::utils::pyjson::dumps(root_, options);
}

std::string JsonDocument::dump_indented() const {
  core::utils::pyjson::DumpOptions options;
  options.indent = "  ";
  options.ensure_ascii = false;
  return core::utils::pyjson::dumps(root_, options);
}

void JsonDocument::edit(const std::vector<std::string>& path, const Value* value) {
  root_ = edited(root_, path, value);
}

JsonDocument::Member JsonDocument::Member::operator[](std::string name) const {
  std::vector<std::string> path = path_;
  path.push_back(std::move(name));
  return Member(*document_, std::move(path));
}

JsonDocument::Member& JsonDocument::Member::operator=(const JsonDocument& value) {
  // edited() cannot take an empty path, so the root is replaced directly.
  if (path_.empty()) {
    document_->root_ = value.root_;
  } else {
    document_->edit(path_, &value.root_);
  }
  return *this;
}

bool JsonDocument::Member::erase(std::string_view name) const {
  std::vector<std::string> path = path_;
  path.emplace_back(name);
  // Checked first because edited() would create the missing objects on its way to a place that is
  // not there.
  if (!place(document_->root_, path)) return false;
  document_->edit(path, nullptr);
  return true;
}

Dict JsonDocument::Member::items() const { return value().as_dict(); }

Value JsonDocument::Member::value() const {
  const Value* at = place(document_->root_, path_);
  // An absent member and one that is null both read as None.
  return at ? *at : Value();
}

}  // namespace vxl_test
