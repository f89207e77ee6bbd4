#pragma once

// `UidMixin`: the record key `uid`, a `UuidV7Blob` primary key whose value a
// new `uuid7` gives when the row is inserted without one (once per inserted
// row; a record not inserted yet has none). Stateless; the records it is
// part of are used by one thread at a time.

#include "core/database/records/mapper.hpp"

namespace vxl_shared::core::database::mixins::uid_mixin {

class UidMixin {
 public:
  virtual ~UidMixin() = default;

  // Appends `uid` to a declaration with a table of its own; a joined-table
  // child (`inherits` set) shares its parent's column and gets none.
  static void declare_columns(::core::database::records::Declaration& declaration);
};

}  // namespace vxl_shared::core::database::mixins::uid_mixin
