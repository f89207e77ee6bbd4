#pragma once

// Test records built on the shared record mixins, column types and NAMING:
// manufacturer and model shaped like the catalog's, a joined spec_base /
// fletch_spec pair with scaled measurements, a link table keyed by two
// columns, and a note without updated_at. One registry, built once.

#include <memory>
#include <string>

#include "core/database/records.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/database.hpp"

namespace shared_records {

namespace rec = core::database::records;
namespace mx = vxl_shared::core::database;

// The record base of the catalog's records: printable form, dict, soft
// deletion and the change time.
class Base : public rec::Record, public mx::ReprMixin, public mx::AsDictMixin, public mx::SoftDeleteMixin,
             public mx::UpdatedAtMixin {
 public:
  using rec::Record::Record;
  std::string repr() const override { return ReprMixin::repr(); }
};
class Keyed : public Base, public mx::UidMixin {
 public:
  using Base::Base;
};
// Soft deletion without updated_at.
class Note : public rec::Record, public mx::ReprMixin, public mx::SoftDeleteMixin {
 public:
  using rec::Record::Record;
  std::string repr() const override { return ReprMixin::repr(); }
};

const rec::Registry& registry();
const rec::Mapper& mapper(const char* class_name);
// A str-mixin enumeration "CatalogEntityType" (manufacturer, model, spec).
const core::utils::value::EnumType& entity_type_enum();

template <class R = Keyed>
std::shared_ptr<R> make(const char* class_name, std::vector<std::pair<std::string, rec::Datum>> keywords = {}) {
  return rec::Record::make<R>(mapper(class_name), std::move(keywords));
}

// A new file with every table of the registry.
void create_file(const std::string& path);
std::shared_ptr<core::database::sqlite::Connection> connect(const std::string& path);

}  // namespace shared_records
