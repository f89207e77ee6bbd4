/*
 * Maps six record classes, built from the shared mixins and column types, into one registry and
 * gives tests that registry, its mappers and SQLite files with its tables. The first call of
 * registry() builds it. mapper() and create_file() go through registry(), so tests need no set-up
 * call of their own. For work on a database, create_file() comes before connect(), since connect()
 * opens without the create mode.
 */
#include "support/shared_records.hpp"

#include "core/database/sqlite.hpp"
#include "vxl_shared/core/enums.hpp"

namespace shared_records {

namespace value = core::utils::value;
namespace sqlite = core::database::sqlite;
using namespace core::database::records;

namespace {

// The callable captures nothing and makes a new R from the mapper it is given, so R needs a
// constructor taking a Mapper, which the record classes here inherit from Record.
template <class R>
std::function<RecordPtr(const Mapper&)> factory() {
  return [](const Mapper& m) { return std::make_shared<R>(m); };
}

// The mixin columns in the order of the catalog's bases.
void mixin_columns(Declaration& d, bool keyed) {
  // These two match the mixins of Base, so a declaration passed here needs a factory of Base or a
  // class derived from it.
  mx::SoftDeleteMixin::declare_columns(d);
  mx::UpdatedAtMixin::declare_columns(d);
  // Only records made as Keyed have UidMixin. CommunityLink passes false because it is made as
  // Base and has a primary key of two columns.
  if (keyed) mx::UidMixin::declare_columns(d);
}

Registry& build() {
  // Both are static because build() returns a reference that must outlive the call. The registry
  // is constructed from the metadata, so the metadata comes first and, as statics are destroyed in
  // reverse order, goes last.
  static Metadata metadata(vxl_shared::core::database::naming_conventions::naming_convention());
  static Registry registry(metadata);
  // One type object serves the uid columns declared here and the foreign keys to them, so both
  // ends of a reference store their values alike.
  const auto uid_type = std::make_shared<const mx::UuidV7Blob>();
  const auto kinds = mx::make_saenum<vxl_shared::core::enums::ComponentType>();
  {
    // Uniqueness rests on normalized_name, so two rows may share a name but not its normalized
    // form. The second index names updated_at and uid, which are not in the list: mixin_columns()
    // adds them.
    Declaration d{
        .class_name = "Manufacturer",
        .table = "manufacturer",
        .columns = {{.name = "name", .type = types::string(), .nullable = false, .index = true},
                    {.name = "normalized_name", .type = types::string(), .nullable = false, .index = true}},
        .table_args = {UniqueConstraint{{"normalized_name"}}, Index{{"updated_at", "uid"}}},
        .relationships = {{.key = "catalog_items", .target = "Model", .back_populates = "manufacturer",
                           .passive_deletes = true}},
        .factory = factory<Keyed>(),
    };
    // Has to precede map(), which is handed the declaration by move.
    mixin_columns(d, true);
    registry.map(std::move(d));
  }
  {
    // The first unique constraint includes component_type, so one manufacturer may have the same
    // normalized_model once per component type. RESTRICT keeps a manufacturer from being deleted
    // while a model refers to it.
    Declaration d{
        .class_name = "Model",
        .table = "model",
        .columns = {{.name = "mfr_uid", .type = uid_type, .nullable = false, .index = true,
                     .foreign_key = ForeignKey{"manufacturer.uid", "RESTRICT"}},
                    {.name = "component_type", .type = kinds, .nullable = false, .index = true},
                    {.name = "model", .type = types::string(), .nullable = false},
                    {.name = "normalized_model", .type = types::string(), .nullable = false, .index = true}},
        .table_args = {UniqueConstraint{{"component_type", "mfr_uid", "normalized_model"}},
                       UniqueConstraint{{"uid", "component_type"}}, Index{{"mfr_uid", "model"}},
                       Index{{"mfr_uid", "normalized_model"}}, Index{{"uid", "updated_at"}},
                       Index{{"component_type", "updated_at", "uid"}}, Index{{"mfr_uid", "updated_at", "uid"}}},
        .relationships = {{.key = "manufacturer", .target = "Manufacturer", .back_populates = "catalog_items"},
                          {.key = "variants", .target = "SpecBase", .back_populates = "model",
                           .passive_deletes = true}},
        .factory = factory<Keyed>(),
    };
    mixin_columns(d, true);
    registry.map(std::move(d));
  }
  {
    // The unique pair (uid, mdl_uid) is there for FletchSpec: SQLite accepts a composite foreign
    // key only when the parent columns are together a primary key or unique.
    Declaration d{
        .class_name = "SpecBase",
        .table = "spec_base",
        .columns = {{.name = "mdl_uid", .type = uid_type, .nullable = false, .index = true,
                     .foreign_key = ForeignKey{"model.uid", "RESTRICT"}},
                    {.name = "component_type", .type = kinds, .nullable = false, .index = true}},
        .table_args = {UniqueConstraint{{"uid", "mdl_uid"}}},
        .relationships = {{.key = "model", .target = "Model", .back_populates = "variants"}},
        .discriminator = "component_type",
        .factory = factory<Keyed>(),
    };
    mixin_columns(d, true);
    registry.map(std::move(d));
  }
  {
    // A joined child: its uid is both its primary key and a reference to the spec_base row. The
    // composite foreign key keeps the repeated mdl_uid equal to the parent's: with a parent (u1,
    // m1), a row (u1, m1) is accepted and (u1, m2) refused. A weight_gr of 0 passes the check, -1
    // does not.
    Declaration d{
        .class_name = "FletchSpec",
        .table = "fletch_spec",
        .columns = {{.name = "uid", .type = uid_type, .primary_key = true,
                     .foreign_key = ForeignKey{"spec_base.uid", "RESTRICT"}},
                    {.name = "mdl_uid", .type = uid_type, .nullable = false, .index = true},
                    {.name = "length_in", .type = std::make_shared<const mx::ScaledIntFloat>(mx::LENGTH_MULTIPLIER)},
                    {.name = "weight_gr", .type = std::make_shared<const mx::ScaledIntFloat>(mx::WEIGHT_MULTIPLIER),
                     .nullable = false}},
        .table_args = {ForeignKeyConstraint{{"uid", "mdl_uid"}, "spec_base", {"uid", "mdl_uid"}, "RESTRICT"},
                       CheckConstraint{"weight_gr >= 0", "weight_non_negative"}},
        .inherits = "SpecBase",
        .polymorphic_identity = "fletching",
        .factory = factory<Keyed>(),
    };
    mixin_columns(d, true);  // a joined child: adds nothing
    registry.map(std::move(d));
  }
  {
    // The key is the pair, so one local_uid may occur under "model" and again under "spec".
    // Neither uid column declares a foreign key.
    Declaration d{
        .class_name = "CommunityLink",
        .table = "community_link",
        .columns = {{.name = "entity_type", .type = mx::make_saenum(entity_type_enum()), .primary_key = true},
                    {.name = "local_uid", .type = uid_type, .primary_key = true},
                    {.name = "community_uid", .type = uid_type}},
        .factory = factory<Base>(),
    };
    mixin_columns(d, false);
    registry.map(std::move(d));
  }
  {
    Declaration d{
        .class_name = "Note",
        .table = "note",
        .columns = {{.name = "id", .type = types::integer(), .primary_key = true},
                    {.name = "body", .type = types::string()}},
        .factory = factory<Note>(),
    };
    // Called directly, since mixin_columns() would also add updated_at, and Note lacks
    // UpdatedAtMixin.
    mx::SoftDeleteMixin::declare_columns(d);
    registry.map(std::move(d));
  }
  // Comes after the last map(): relationships name their targets as strings, and Manufacturer
  // names Model before Model is mapped.
  registry.configure();
  return registry;
}

}  // namespace

// The local static runs build() once, even when threads make the first call together.
const Registry& registry() {
  static Registry& r = build();
  return r;
}

// The class name must be one mapped in build(), as in "Model", not the table name "model": the
// result of find() is dereferenced as it is.
const Mapper& mapper(const char* class_name) { return *registry().find(class_name); }

// One static object, so the column type in build() and the tests that call this use the same
// enumeration.
const value::EnumType& entity_type_enum() {
  static const value::EnumType type("CatalogEntityType", value::EnumBase::str_mixin,
                                    {{"manufacturer", value::Value("manufacturer")},
                                     {"model", value::Value("model")},
                                     {"spec", value::Value("spec")}});
  return type;
}

void create_file(const std::string& path) {
  sqlite::Connection c(path, sqlite::OpenMode::read_write_create);
  for (const auto& sql : registry().metadata().create_statements()) c.execute(sql);
}

std::shared_ptr<sqlite::Connection> connect(const std::string& path) {
  auto c = std::make_shared<sqlite::Connection>(path, sqlite::OpenMode::read_write);
  // SQLite sets foreign key enforcement per connection and normally starts with it off, so without
  // this line the RESTRICT rules above would not be applied.
  c->execute("PRAGMA foreign_keys=ON");
  return c;
}

}  // namespace shared_records
