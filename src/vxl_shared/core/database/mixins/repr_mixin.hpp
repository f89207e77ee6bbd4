#pragma once

// `ReprMixin`: the printable form of a record, as logs and diagnostics show
// it: "<Manufacturer uid=UUID('0190...')>". The name is that of the record's
// own, most derived class (its mapper's); the parts are one per primary-key
// column in key order (its column key, "=", the Python repr of the value read
// under that key: None before insert, `<CatalogEntityType.model: 'model'>`
// for an enumeration column), or without a key the first three column
// attributes (a key the record cannot read shows None). "<Name>" for an
// object that is no mapped record, or when a key lookup fails (KeyError).
//
// A record class that takes in the mixin resolves its printable form to it:
// `std::string repr() const override { return ReprMixin::repr(); }`.
// Stateless; a record is used by one thread at a time. Errors: the record
// layer's errors of the reads, other than KeyError (a detached record whose
// key must be loaded raises DetachedInstanceError).

#include <string>

namespace vxl_shared::core::database::mixins::repr_mixin {

class ReprMixin {
 public:
  virtual ~ReprMixin() = default;
  std::string repr() const;
};

}  // namespace vxl_shared::core::database::mixins::repr_mixin
