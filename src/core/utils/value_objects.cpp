// Enumerations and records: the kinds a value holds by reference to a type.

#include "core/utils/value.hpp"

#include "core/utils/value_detail.hpp"

namespace core::utils::value {

using namespace detail;

// --- enumerations --------------------------------------------------------------

struct EnumType::Members {
  // Names and values run in parallel: position i in both is one member, and EnumMember::index is
  // that position.
  std::vector<std::string> names;
  std::vector<Value> values;
};

EnumType::EnumType(std::string name, EnumBase base, std::vector<std::pair<std::string, Value>> members,
                   std::string description)
    : name_(std::move(name)), base_(base), description_(std::move(description)),
      members_(std::make_unique<Members>()) {
  members_->names.reserve(members.size());
  members_->values.reserve(members.size());
  for (auto& [member_name, value] : members) {
    members_->names.push_back(std::move(member_name));
    members_->values.push_back(std::move(value));
  }
}

EnumType::~EnumType() = default;

std::size_t EnumType::size() const noexcept { return members_->names.size(); }

// An index past the end throws std::out_of_range.
const std::string& EnumType::member_name(std::size_t index) const { return members_->names.at(index); }

const Value& EnumType::member_value(std::size_t index) const { return members_->values.at(index); }

std::optional<std::size_t> EnumType::find_value(const Value& value) const {
  // A member of this very type already carries its position, so no values are compared.
  if (value.is_enum() && value.as_enum().type == this) return value.as_enum().index;
  for (std::size_t i = 0; i < members_->values.size(); ++i) {
    // The first match wins: where two members share a value, the earlier one is found.
    if (members_->values[i] == value) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> EnumType::find_name(std::string_view name) const {
  for (std::size_t i = 0; i < members_->names.size(); ++i) {
    if (members_->names[i] == name) return i;
  }
  return std::nullopt;
}

// The reference leads into the type's own storage, so it lives no longer than the type.
const Value& EnumMember::value() const { return type->member_value(index); }

// --- records -------------------------------------------------------------------

std::vector<std::pair<std::string, Value>> Object::field_items() const { return {}; }

std::optional<Value> Object::get_attribute(std::string_view name) const {
  for (auto& [field, value] : field_items()) {
    // The value is copied out, because the list from field_items lasts only for this loop.
    if (field == name) return value;
  }
  return std::nullopt;
}

// Prints the fields in the order of field_items, as in Point(x=1, y=2). The depth is counted by
// the caller in append_repr, not here.
std::string Object::repr() const {
  std::string out = type_name();
  out.push_back('(');
  bool first = true;
  for (const auto& [field, value] : field_items()) {
    if (!first) out += ", ";
    first = false;
    out += field;
    out.push_back('=');
    append_repr(out, value);
  }
  out.push_back(')');
  return out;
}

std::string Object::str() const { return repr(); }

bool Object::equals(const Object& other) const {
  // A record equals itself without a look at its fields, even if one holds a NaN.
  if (this == &other) return true;
  // Types are told apart by name alone.
  if (type_name() != other.type_name()) return false;
  const auto mine = field_items();
  const auto theirs = other.field_items();
  if (mine.size() != theirs.size()) return false;
  // Fields may hold further records, so each level counts towards the depth bound.
  DepthGuard guard(kInComparison);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    // Names are compared position by position: the same fields in another order make the records
    // unequal.
    if (mine[i].first != theirs[i].first || !same_or_equal(mine[i].second, theirs[i].second)) return false;
  }
  return true;
}

// Throws whatever the options are, with the message Python gives for a missing method.
Value Object::dump(const DumpOptions&) const {
  throw TypeError("'" + type_name() + "' object has no attribute 'model_dump'");
}

}  // namespace core::utils::value
