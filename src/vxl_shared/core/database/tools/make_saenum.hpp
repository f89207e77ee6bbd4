#pragma once

// `make_saenum`: the column type of an enumeration column that stores its
// members' values (never their names), over the record layer's enumeration
// type: VARCHAR of the longest value (13 for ComponentType's
// "point_adapter"), no CHECK constraint, the type's name only when given.
// Writing takes a member (as its value) or a text equal to a value; reading
// gives the stored value text, which `member` turns into the member where
// the application wants members (record dictionaries and printable forms).
// A type is immutable; any number of threads may share one.
//
// Throws: LookupError "'POINT' is not among the defined enum values. Enum
// name: component_type. Possible values: fletching, point, ..." (the value,
// the type's name or None, the values) for any other value written or any
// other text read; NULL passes both ways.

#include <optional>
#include <string>
#include <vector>

#include "core/database/records/types.hpp"
#include "core/utils/value.hpp"

// The module bears the name of its operation, so its names live in the
// package's namespace (a namespace `make_saenum` would hide the function).
namespace vxl_shared::core::database::tools {

class SaEnum final : public ::core::database::records::ColumnType {
 public:
  SaEnum(const ::core::utils::value::EnumType& enum_cls, std::optional<std::string> name, bool native_enum);

  const ::core::utils::value::EnumType& enum_class() const noexcept { return *enum_cls_; }
  // The stored texts, in member order (aliases excluded).
  const std::vector<std::string>& values() const noexcept { return values_; }
  const std::optional<std::string>& name() const noexcept { return name_; }
  bool native_enum() const noexcept { return native_enum_; }
  // The member of a stored value text; any other value is returned as given.
  ::core::utils::value::Value member(const ::core::utils::value::Value& stored) const;

  // ColumnType
  std::string ddl() const override { return inner_->ddl(); }
  ::core::database::records::SqlValue bind(const ::core::database::records::Datum& value) const override {
    return inner_->bind(value);
  }
  ::core::database::records::Datum result(const ::core::database::records::SqlValue& stored) const override {
    return inner_->result(stored);
  }

 private:
  const ::core::utils::value::EnumType* enum_cls_;
  std::vector<std::size_t> indexes_;  // of the members of values_
  std::vector<std::string> values_;
  std::optional<std::string> name_;
  bool native_enum_;
  ::core::database::records::ColumnTypePtr inner_;
};

struct SaEnumOptions {
  std::optional<std::string> name{};
  bool native_enum = false;
};

std::shared_ptr<const SaEnum> make_saenum(const ::core::utils::value::EnumType& enum_cls, SaEnumOptions options = {});

// For a C++ enumeration whose description `describe(E{})` is found by
// argument-dependent lookup (ComponentType).
template <class E>
std::shared_ptr<const SaEnum> make_saenum(SaEnumOptions options = {}) {
  return make_saenum(describe(E{}), std::move(options));
}

}  // namespace vxl_shared::core::database::tools
