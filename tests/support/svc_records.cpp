/*
 * Maps ten plain record classes with integer keys into one registry, and creates their tables in a
 * SQLite file. Between them they cover two-way and one-way relationships, a reference to the own
 * table, joined inheritance and a chain of three levels. The first call of registry() builds
 * everything. mapper() and create_tables() use that same registry, so the tables match the mapped
 * classes.
 */
#include "support/svc_records.hpp"

#include "core/database/sqlite.hpp"

namespace svc_records {

using namespace core::database::records;
namespace mx = vxl_shared::core::database;

namespace {

// Used by Maker and Part, the two declarations that also take the soft deletion column. The others
// name no factory and leave the choice of record class to the registry.
RecordPtr soft(const Mapper& m) { return std::make_shared<Soft>(m); }

Column id() { return Column{.name = "id", .type = types::integer(), .primary_key = true}; }
// Only the target, written as "table.column", is given, so the foreign key keeps its default
// delete rule.
Column fk(const char* name, const char* target) {
  return Column{.name = name, .type = types::integer(), .foreign_key = ForeignKey{target}};
}

Registry& build() {
  // Static because the returned registry outlives this call, and declared before the registry that
  // is constructed from it.
  static Metadata metadata;
  static Registry registry(metadata);
  // A named variable, unlike most declarations below, because the mixin has to add to it before it
  // is moved into map().
  Declaration maker{.class_name = "Maker",
                    .table = "maker",
                    .columns = {id(),
                                {.name = "code", .type = types::string(), .unique = true},
                                {.name = "name", .type = types::string()},
                                {.name = "score", .type = types::floating()}},
                    .relationships = {{.key = "parts", .target = "Part", .back_populates = "maker"},
                                      {.key = "memos", .target = "Memo"}},
                    .factory = soft};
  // Goes with the factory: records made by soft() have SoftDeleteMixin, so their table needs the
  // column that the mixin declares.
  mx::SoftDeleteMixin::declare_columns(maker);
  registry.map(std::move(maker));
  // maker and Maker's parts name each other in back_populates, which makes them two sides of one
  // relationship over maker_id.
  Declaration part{.class_name = "Part",
                   .table = "part",
                   .columns = {id(), fk("maker_id", "maker.id"), {.name = "name", .type = types::string()}},
                   .relationships = {{.key = "maker", .target = "Maker", .back_populates = "parts"}},
                   .factory = soft};
  mx::SoftDeleteMixin::declare_columns(part);
  registry.map(std::move(part));
  // Maker has a memos collection, but Memo declares no relationship back, so this link can be
  // followed from the Maker side only.
  registry.map(Declaration{.class_name = "Memo",
                           .table = "memo",
                           .columns = {id(), fk("maker_id", "maker.id"), {.name = "body", .type = types::string()}}});
  // The reverse case of Memo: a Tag leads to its Maker, while Maker has no collection of tags.
  registry.map(Declaration{.class_name = "Tag",
                           .table = "tag",
                           .columns = {id(), fk("maker_id", "maker.id"), {.name = "label", .type = types::string()}},
                           .relationships = {{.key = "maker", .target = "Maker"}}});
  // Both ends of the foreign key lie in one table, so the tables alone do not tell parent from
  // child. uselist states that children is a collection.
  registry.map(Declaration{.class_name = "Node",
                           .table = "node",
                           .columns = {id(), fk("parent_id", "node.id")},
                           .relationships = {{.key = "children", .target = "Node", .uselist = true}}});
  // The value of kind selects the class of a row: "item" stands for Item itself and "gear" for
  // Gear below.
  registry.map(Declaration{.class_name = "Item",
                           .table = "item",
                           .columns = {id(),
                                       {.name = "kind", .type = types::string()},
                                       {.name = "title", .type = types::string()}},
                           .discriminator = "kind",
                           .polymorphic_identity = "item"});
  // The id is both primary key and reference to item.id, so a Gear with id 3 is an item row 3 plus
  // a gear row 3. Its title is stored in the item row and its size in the gear row.
  registry.map(Declaration{.class_name = "Gear",
                           .table = "gear",
                           .columns = {{.name = "id", .type = types::integer(), .primary_key = true,
                                        .foreign_key = ForeignKey{"item.id"}},
                                       {.name = "size", .type = types::integer()}},
                           .inherits = "Item",
                           .polymorphic_identity = "gear"});
  // Start of the three-level chain: betas leads to Beta and its gammas to Gamma, each joined by a
  // foreign key in the lower table and with no relationship back up.
  registry.map(Declaration{.class_name = "Alpha",
                           .table = "alpha",
                           .columns = {id(), {.name = "a", .type = types::string()}},
                           .relationships = {{.key = "betas", .target = "Beta"}}});
  registry.map(Declaration{.class_name = "Beta",
                           .table = "beta",
                           .columns = {id(), fk("alpha_id", "alpha.id"), {.name = "b", .type = types::string()}},
                           .relationships = {{.key = "gammas", .target = "Gamma"}}});
  registry.map(Declaration{.class_name = "Gamma",
                           .table = "gamma",
                           .columns = {id(), fk("beta_id", "beta.id"), {.name = "g", .type = types::string()}}});
  // Must follow all the map() calls, as relationships name classes mapped later, such as Part in
  // Maker.
  registry.configure();
  return registry;
}

}  // namespace

const Registry& registry() {
  static Registry& r = build();
  return r;
}

// Takes a class name mapped in build(), since the result of find() is dereferenced unchecked.
const Mapper& mapper(const char* class_name) { return *registry().find(class_name); }

void create_tables(const std::string& path) {
  core::database::sqlite::Connection connection(path, core::database::sqlite::OpenMode::read_write_create);
  for (const auto& sql : registry().metadata().create_statements()) connection.execute(sql);
}

}  // namespace svc_records
