/*
 * Maps three small record classes into one registry and creates their tables in a SQLite file.
 * They differ in their keys and unique rules: single columns, pairs, and a pair in both orders.
 * The registry is built on the first call of registry(), which mapper() and create_tables() also
 * use.
 */
#include "support/widget_records.hpp"

#include "core/database/sqlite.hpp"
#include "vxl_shared/core/database/mixins/repr_mixin.hpp"

namespace widget_test {

using namespace core::database::records;

namespace {

// The record class of Widget alone, set through its factory. The other two declarations name none.
class ShownWidget : public Record, public vxl_shared::core::database::mixins::repr_mixin::ReprMixin {
 public:
  using Record::Record;
  // Overrides the virtual repr() of Record, so a call through a Record reference also gives the
  // mixin's text.
  std::string repr() const override { return ReprMixin::repr(); }
};

Registry& build() {
  static Metadata metadata;
  static Registry registry(metadata);
  registry.map(Declaration{
      .class_name = "Widget",
      .table = "widget",
      .columns = {{.name = "id", .type = types::integer(), .primary_key = true},
                  {.name = "code", .type = types::string(), .unique = true},
                  {.name = "owner", .type = types::string()},
                  {.name = "label", .type = types::string()},
                  {.name = "name", .type = types::string()},
                  {.name = "qty", .type = types::integer()}},
      .table_args = {UniqueConstraint{{"owner", "label"}}},
      .factory = [](const Mapper& m) -> RecordPtr { return std::make_shared<ShownWidget>(m); },
  });
  // The two unique constraints cover the primary key's own columns, once in each order. They allow
  // the same rows as the key does and differ only in the order of their columns.
  registry.map(Declaration{
      .class_name = "Gizmo",
      .table = "gizmo",
      .columns = {{.name = "a", .type = types::integer(), .primary_key = true},
                  {.name = "b", .type = types::integer(), .primary_key = true},
                  {.name = "tag", .type = types::string(), .unique = true}},
      .table_args = {UniqueConstraint{{"a", "b"}}, UniqueConstraint{{"b", "a"}}},
  });
  // The widget relationship runs over widget_id and is one-way, as Widget declares no
  // relationships.
  registry.map(Declaration{
      .class_name = "Gadget",
      .table = "gadget",
      .columns = {{.name = "id", .type = types::integer(), .primary_key = true},
                  {.name = "name", .type = types::string()},
                  {.name = "widget_id", .type = types::integer(), .foreign_key = ForeignKey{"widget.id"}}},
      .relationships = {{.key = "widget", .target = "Widget"}},
  });
  // Resolves nothing too early: it runs once all three classes are mapped.
  registry.configure();
  return registry;
}

}  // namespace

const Registry& registry() {
  static Registry& r = build();
  return r;
}

// The name must be mapped in build(), because the result of find() is dereferenced directly.
const Mapper& mapper(const char* class_name) { return *registry().find(class_name); }

void create_tables(const std::string& path) {
  core::database::sqlite::Connection connection(path, core::database::sqlite::OpenMode::read_write_create);
  for (const auto& sql : registry().metadata().create_statements()) connection.execute(sql);
}

}  // namespace widget_test
