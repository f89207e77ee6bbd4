/*
 * Turns an enumeration into a text column type and maps stored texts back to members. Construction
 * collects the distinct value texts and, at the same positions, their member indexes; the inner
 * type built from the texts does the binding and reading, while `member` searches the two lists.
 */
#include "vxl_shared/core/database/tools/make_saenum.hpp"

#include <utility>

namespace vxl_shared::core::database::tools {

namespace value = ::core::utils::value;

namespace {

// The value texts of the members, aliases (a value met before) excluded.
std::vector<std::string> member_values(const value::EnumType& enum_cls, std::vector<std::size_t>& indexes) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < enum_cls.size(); ++i) {
    if (enum_cls.find_value(enum_cls.member_value(i)) != i) continue;
    out.push_back(value::str(enum_cls.member_value(i)));
    indexes.push_back(i);
  }
  return out;
}

}  // namespace

// Members initialise in the header's order: `indexes_` must exist before `member_values` fills it,
// and `inner_` needs `values_` and `name_` ready. Only the address of `enum_cls` is kept, so the
// enumeration must outlive this type.
SaEnum::SaEnum(const value::EnumType& enum_cls, std::optional<std::string> name, bool native_enum)
    : enum_cls_(&enum_cls),
      values_(member_values(enum_cls, indexes_)),
      name_(std::move(name)),
      native_enum_(native_enum),
      inner_(::core::database::records::types::enumeration(values_, name_)) {}

value::Value SaEnum::member(const value::Value& stored) const {
  if (!stored.is_text()) return stored;
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (values_[i] == stored.as_text()) return value::Value(value::EnumMember{enum_cls_, indexes_[i]});
  return stored;
}

std::shared_ptr<const SaEnum> make_saenum(const value::EnumType& enum_cls, SaEnumOptions options) {
  return std::make_shared<const SaEnum>(enum_cls, std::move(options.name), options.native_enum);
}

}  // namespace vxl_shared::core::database::tools
