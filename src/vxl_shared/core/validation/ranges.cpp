/*
 * Presents the plain range structs as records of the dynamic model. Both conversions copy the
 * limits into the same record class, so a record does not depend on the struct it came from.
 */
#include "vxl_shared/core/validation/ranges.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vxl_shared::core::validation::ranges {

namespace value = ::core::utils::value;

namespace {
// Serves both range types; the name given at construction is what tells them apart.
class RangeRecord final : public value::Object {
 public:
  RangeRecord(std::string name, value::Value minimum, value::Value maximum)
      : name_(std::move(name)), minimum_(std::move(minimum)), maximum_(std::move(maximum)) {}
  std::string type_name() const override { return name_; }
  value::ObjectKind object_kind() const override { return value::ObjectKind::value_record; }
  // Minimum comes first, as in the structs and in the printed form.
  std::vector<std::pair<std::string, value::Value>> field_items() const override {
    return {{"minimum", minimum_}, {"maximum", maximum_}};
  }
  // Hashing a tuple makes the order of the limits count. The type name is left out, so records of
  // the two range types may share a hash.
  std::optional<std::size_t> hash() const override { return value::hash(value::Value::tuple({minimum_, maximum_})); }

 private:
  std::string name_;
  value::Value minimum_;
  value::Value maximum_;
};
}  // namespace

value::Value to_value(const FloatRange& range) {
  return value::Value(std::shared_ptr<const value::Object>(
      std::make_shared<RangeRecord>("FloatRange", value::Value(range.minimum), value::Value(range.maximum))));
}

value::Value to_value(const IntRange& range) {
  return value::Value(std::shared_ptr<const value::Object>(
      std::make_shared<RangeRecord>("IntRange", value::Value(range.minimum), value::Value(range.maximum))));
}

}  // namespace vxl_shared::core::validation::ranges
