#include "core/install_preflight/resources/manifest.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/install_preflight/resources/constants.hpp"
#include "core/install_preflight/resources/errors.hpp"
#include "core/install_preflight/resources/inventory.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::resources {

namespace fs = core::platform::fs;

namespace {

// Far above any real manifest (one of 200,000 payload files is about 25 MiB).
constexpr std::uint64_t kMaxManifestBytes = 64ull * 1024 * 1024;
// Deeper nesting than any manifest has is no manifest.
constexpr std::size_t kMaxDepth = 512;
// Objects with more members than this find a name through an index.
constexpr std::size_t kIndexFrom = 16;

[[noreturn]] void refuse(std::string message) { throw ResourceManifestError(std::move(message)); }

// A JSON value as Python's reader makes it: an object keeps its members in
// document order, and a name that occurs again keeps its first place and
// takes the last value. Finding a member costs constant time on average, so
// reading a document is linear in its size.
struct Node {
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };
  using Member = std::pair<std::string, Node>;

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string text;
  std::vector<Node> items;                                           // an array's
  std::vector<Member> members;                                       // an object's
  std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;  // name -> member

  bool is_object() const { return kind == Kind::object; }
  bool is_array() const { return kind == Kind::array; }
  bool is_string() const { return kind == Kind::string; }

  const Node* find(std::string_view name) const {
    if (index) {
      const auto it = index->find(std::string(name));
      return it == index->end() ? nullptr : &members[it->second].second;
    }
    for (const auto& [key, value] : members) {
      if (key == name) return &value;
    }
    return nullptr;
  }

  // The slot of the member `name`: a new one at the end, or the earlier one
  // emptied for its new value.
  Node& slot(std::string name) {
    std::size_t at = members.size();
    if (index) {
      at = index->try_emplace(name, members.size()).first->second;
    } else {
      for (std::size_t i = 0; i < members.size(); ++i) {
        if (members[i].first == name) {
          at = i;
          break;
        }
      }
    }
    if (at < members.size()) {
      members[at].second = Node{};
      return members[at].second;
    }
    members.emplace_back(std::move(name), Node{});
    if (!index && members.size() > kIndexFrom) {
      index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      index->reserve(members.size() * 2);
      for (std::size_t i = 0; i < members.size(); ++i) index->emplace(members[i].first, i);
    }
    return members.back().second;
  }
};

// Builds the tree from the events of nlohmann's reader, which is iterative
// and linear; its own object type is not, for many members.
class TreeBuilder {
 public:
  using Json = nlohmann::json;

  bool null() { return place(Node::Kind::null), true; }
  bool boolean(bool value) { return place(Node::Kind::boolean).boolean = value, true; }
  bool number_integer(Json::number_integer_t value) {
    return place(Node::Kind::integer).integer = value, true;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return place(Node::Kind::unsigned_integer).unsigned_integer = value, true;
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return place(Node::Kind::floating).floating = value, true;
  }
  bool string(Json::string_t& value) { return place(Node::Kind::string).text = std::move(value), true; }
  bool binary(Json::binary_t&) { return false; }  // never in JSON text
  bool start_object(std::size_t) { return open(Node::Kind::object); }
  bool key(Json::string_t& name) {
    next_ = &stack_.back()->slot(std::move(name));
    return true;
  }
  bool end_object() { return stack_.pop_back(), true; }
  bool start_array(std::size_t) { return open(Node::Kind::array); }
  bool end_array() { return stack_.pop_back(), true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    throw core::utils::ValueError(e.what());
  }

  Node take() { return std::move(root_); }

 private:
  // The node that the next value fills. Only the open containers are on the
  // stack, and only the innermost one grows, so their addresses stay valid.
  Node& place(Node::Kind kind) {
    Node* node = &root_;
    if (!stack_.empty()) {
      Node& top = *stack_.back();
      if (top.is_array()) {
        top.items.emplace_back();
        node = &top.items.back();
      } else {
        node = next_;
      }
    }
    node->kind = kind;
    return *node;
  }

  bool open(Node::Kind kind) {
    if (stack_.size() >= kMaxDepth) {
      throw core::utils::ValueError("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    stack_.push_back(&place(kind));
    return true;
  }

  Node root_;
  std::vector<Node*> stack_;
  Node* next_ = nullptr;
};

bool is_digest(const Node& value) { return value.is_string() && is_sha256_text(value.text); }

// Python's == 2: an integer 2 or a float 2.0, never a truth value or a text.
bool equals_format_version(const Node& value) {
  switch (value.kind) {
    case Node::Kind::integer: return value.integer == MANIFEST_FORMAT_VERSION;
    case Node::Kind::unsigned_integer:
      return value.unsigned_integer == static_cast<std::uint64_t>(MANIFEST_FORMAT_VERSION);
    case Node::Kind::floating: return value.floating == MANIFEST_FORMAT_VERSION;
    default: return false;
  }
}

bool has_exactly_tree_names(const Node& trees) {
  if (trees.members.size() != RESOURCE_TREES.size()) return false;
  return std::all_of(RESOURCE_TREES.begin(), RESOURCE_TREES.end(),
                     [&](std::string_view name) { return trees.find(name) != nullptr; });
}

struct ParsedTree {
  TreeManifest manifest;
  std::vector<std::pair<std::string, std::string>> files_in_order;
};

ParsedTree parse_tree(std::string_view name_view, const Node& raw) {
  const std::string name(name_view);
  const bool shaped = raw.is_object() && raw.members.size() == 3 && raw.find("head") &&
                      raw.find("files") && raw.find("known");
  if (!shaped) refuse("Malformed manifest entry for " + name);
  const Node& head = *raw.find("head");
  if (!head.is_string() || head.text.empty()) refuse("Malformed head for " + name);
  const Node& files = *raw.find("files");
  if (!files.is_object() || !files.find("env.py")) refuse("Target files for " + name + " lack env.py");
  const Node& known = *raw.find("known");
  if (!known.is_object()) refuse("Malformed ownership list for " + name);

  ParsedTree tree;
  tree.manifest.head = head.text;
  for (const auto& [path, digest] : files.members) {
    if (!is_digest(digest)) refuse("Malformed digest for " + name + "/" + path);
    safe_relative(path);
    tree.manifest.files.emplace(path, digest.text);
    tree.files_in_order.emplace_back(path, digest.text);
  }
  for (const auto& [path, digests] : known.members) {
    const bool valid = digests.is_array() && !digests.items.empty() &&
                       std::all_of(digests.items.begin(), digests.items.end(), is_digest);
    if (!valid) refuse("Malformed ownership for " + name + "/" + path);
    safe_relative(path);
    auto& owned = tree.manifest.known[path];
    for (const Node& digest : digests.items) owned.insert(digest.text);
  }
  for (const auto& [path, digest] : tree.manifest.files) {
    if (!tree.manifest.known.contains(path)) refuse("Target files of " + name + " are not owned");
  }
  return tree;
}

[[noreturn]] void refuse_as_not_json(std::exception_ptr cause) {
  ResourceManifestError error("Manifest is not valid JSON");
  error.set_cause(std::move(cause));
  throw error;
}

}  // namespace

ResourceManifest parse_manifest(const std::string& bytes, const std::string& sha256) {
  // Strict UTF-8 without a byte-order mark (the JSON reader would skip one).
  const bool bom = core::utils::starts_with(bytes, "\xEF\xBB\xBF");
  if (bom || !core::utils::is_valid_utf8(bytes)) {
    refuse_as_not_json(std::make_exception_ptr(
        core::utils::ValueError(bom ? "Unexpected UTF-8 BOM" : "invalid UTF-8 byte sequence")));
  }
  Node document;
  try {
    TreeBuilder builder;
    nlohmann::json::sax_parse(bytes, &builder);
    document = builder.take();
  } catch (const core::utils::ValueError&) {
    refuse_as_not_json(std::current_exception());
  } catch (const nlohmann::json::exception& e) {
    refuse_as_not_json(std::make_exception_ptr(core::utils::ValueError(e.what())));
  }

  const auto scope_ok = [&] {
    if (!document.is_object()) return false;
    const Node* format = document.find("format");
    if (!format || !format->is_string() || format->text != MANIFEST_FORMAT) return false;
    const Node* version = document.find("format_version");
    if (!version || !equals_format_version(*version)) return false;
    const Node* target = document.find("target_version");
    if (!target || !target->is_string()) return false;
    const Node* trees = document.find("trees");
    if (!trees || !trees->is_object() || !has_exactly_tree_names(*trees)) return false;
    const Node* payload = document.find("payload");
    return payload && payload->is_object() && !payload->members.empty();
  };
  if (!scope_ok()) refuse("Unexpected manifest format or scope");

  ResourceManifest manifest;
  manifest.target_version = document.find("target_version")->text;
  manifest.sha256 = sha256;
  const Node& trees_node = *document.find("trees");
  std::vector<std::pair<std::string, ParsedTree>> trees;
  for (const std::string_view name : RESOURCE_TREES) {
    trees.emplace_back(std::string(name), parse_tree(name, *trees_node.find(name)));
  }
  for (const auto& [path, digest] : document.find("payload")->members) {
    if (!is_digest(digest)) refuse("Malformed payload digest for " + path);
    safe_relative(path);
    manifest.payload.emplace_hint(manifest.payload.end(), path, digest.text);
  }
  for (const auto& [name, tree] : trees) {
    for (const auto& [path, digest] : tree.files_in_order) {
      const auto it = manifest.payload.find(name + "/" + path);
      if (it == manifest.payload.end() || it->second != digest) {
        refuse("Payload and tree differ for " + name + "/" + path);
      }
    }
    manifest.trees.emplace(name, tree.manifest);
  }
  return manifest;
}

ResourceManifest load_manifest(const std::string& path_text, const std::string& expected_sha256) {
  if (!is_sha256_text(expected_sha256)) refuse("Expected manifest digest is malformed");
  const std::string path = fs::normalize_text(path_text);
  if (is_link(path)) refuse("Linked manifest");
  std::string bytes;
  try {
    bytes = fs::read_regular_file(path, kMaxManifestBytes);
  } catch (const core::utils::OSError& e) {
    ResourceManifestError error("Manifest unreadable: " + e.message());
    error.set_cause(std::current_exception());
    throw error;
  }
  const std::string digest = sha256_bytes(bytes);
  if (digest != expected_sha256) refuse("Manifest is not bound to this installer");
  return parse_manifest(bytes, digest);
}

}  // namespace core::install_preflight::resources
