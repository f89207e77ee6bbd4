/*
 * Declares a small catalog schema through the record layer and offers ways to create it in a
 * SQLite file and read the result back. build maps the tables once, using two column codecs and
 * counter-driven defaults that make times and keys repeatable. The schema can be written from
 * these declarations or from the baseline migration's SQL, and master_rows lists what a file then
 * holds. The counters and the registry are process-wide, so the values a test sees depend on how
 * many were drawn before.
 */
#include "support/record_catalog.hpp"

#include <cmath>
#include <stdexcept>

#include "core/database/migrations/script_directory.hpp"
#include "core/database/sqlite.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace records_test {

namespace dt = core::utils::datetime;
namespace uu = core::utils::uuid;
using namespace core::database::records;

namespace {

// Fixed-point codec: bind multiplies by the scale and rounds to an integer, result divides again.
// With scale 100, 0.125 becomes 12.5, is stored as 13 and reads back as 0.13, so digits beyond the
// scale are lost.
class Scaled final : public ColumnType {
 public:
  explicit Scaled(std::int64_t scale) : scale_(scale) {}
  std::string ddl() const override { return "INTEGER"; }
  SqlValue bind(const Datum& v) const override {
    double d = 0;
    if (const auto* f = std::get_if<double>(&v)) d = *f;
    else if (const auto* i = std::get_if<std::int64_t>(&v)) d = static_cast<double>(*i);
    else throw core::utils::TypeError("a measurement must be a number");
    const double x = d * static_cast<double>(scale_);
    // Negative values are rounded on their magnitude: -12.5 gives -13, where floor(x + 0.5) alone
    // would give -12.
    return static_cast<std::int64_t>(x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5));
  }
  Datum result(const SqlValue& s) const override {
    return static_cast<double>(std::get<std::int64_t>(s)) / static_cast<double>(scale_);
  }

 private:
  std::int64_t scale_;
};

// Stores a UUID as its 16 raw bytes. Whatever form is bound, the same bytes result, so lookups by
// text and by UUID match the same row.
class UuidBlob final : public ColumnType {
 public:
  std::string ddl() const override { return "BLOB"; }
  SqlValue bind(const Datum& v) const override {
    if (const auto* u = std::get_if<uu::Uuid>(&v)) return Blob{std::string(reinterpret_cast<const char*>(u->bytes.data()), 16)};
    // Bytes of another length fall through to the ValueError at the end.
    if (const auto* b = std::get_if<Bytes>(&v); b && b->data.size() == 16) return Blob{b->data};
    // Parsed to a UUID first, so the nested call ends in the first branch.
    if (const auto* t = std::get_if<std::string>(&v)) return bind(uuid_from_text(*t));
    throw core::utils::ValueError("not a UUID");
  }
  // Decodes borrowed bytes, while result below decodes an owned blob; the two must accept and
  // return the same.
  Datum result_view(const SqlView& s) const override {
    const auto* v = std::get_if<BlobView>(&s);
    if (!v || v->bytes.size() != 16) throw core::utils::ValueError("UUID BLOB from DB was not 16 bytes");
    uu::Uuid u;
    for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(v->bytes[i]);
    return u;
  }
  Datum result(const SqlValue& s) const override {
    const auto* b = std::get_if<Blob>(&s);
    if (!b || b->bytes.size() != 16) throw core::utils::ValueError("UUID BLOB from DB was not 16 bytes");
    uu::Uuid u;
    for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(b->bytes[i]);
    return u;
  }
};

// These wrappers turn the typed values into a Datum, the form the column defaults return.
Datum now() { return next_time(); }
Datum new_uid() { return next_uuid(); }

// The allowed values of component_type. A polymorphic_identity used in build must be in this list,
// or its rows could not carry their own type.
std::vector<std::string> component_types() {
  return {"fletching", "point", "point_adapter", "nock", "nock_bushing", "shaft", "front_collar", "nock_collar", "wrap", "weight"};
}

// The mixin columns, as the record base gives them to a record with a table of its own.
void soft_delete_and_updated_at(std::vector<Column>& cols) {
  cols.push_back(Column{.name = "deleted_at", .type = types::datetime(true), .index = true});
  // Insert and update draw on the same counter, so an updated row gets a new time even when both
  // happen within one real microsecond.
  cols.push_back(Column{.name = "updated_at", .type = types::datetime(true), .nullable = false,
                        .insert_default = now, .update_default = now});
}
void uid(std::vector<Column>& cols) {
  cols.push_back(Column{.name = "uid", .type = uuid_blob(), .primary_key = true, .insert_default = new_uid});
}

// Maps the tables in dependency order, parents before the tables that refer to them. The metadata
// is declared before the registry built on it, so it is destroyed after it.
Registry& build() {
  // Constraints and indexes without an explicit name get theirs from these patterns: the index on
  // updated_at and uid of manufacturer becomes ix_manufacturer_updated_at_uid, and the check
  // length_non_negative of fletch_spec becomes ck_fletch_spec_length_non_negative.
  static Metadata metadata(NamingConvention{
      "ix_%(table_name)s_%(column_0_N_name)s",
      "uq_%(table_name)s_%(column_0_N_name)s",
      "ck_%(table_name)s_%(constraint_name)s",
      "fk_%(table_name)s_%(column_0_N_name)s_%(referred_table_name)s",
      "pk_%(table_name)s",
  });
  static Registry registry(metadata);
  const auto kinds = types::enumeration(component_types(), "component_type");
  {
    std::vector<Column> cols = {
        {.name = "name", .type = types::string(), .nullable = false, .index = true},
        {.name = "normalized_name", .type = types::string(), .nullable = false, .index = true},
    };
    // The helpers append, so the order of these calls sets the column order in the table.
    soft_delete_and_updated_at(cols);
    uid(cols);
    registry.map(Declaration{
        .class_name = "Manufacturer",
        .table = "manufacturer",
        .columns = std::move(cols),
        .table_args = {UniqueConstraint{{"normalized_name"}}, Index{{"updated_at", "uid"}}},
        .relationships = {{.key = "catalog_items", .target = "Model", .back_populates = "manufacturer",
                           .lazy = Lazy::selectin, .passive_deletes = true}},
        .assignment_hooks = {{"name",
                              [](Record& r, std::string_view, Datum v) {
                                // Keeps normalized_name in step with name: "  Acme Co " is stored
                                // as given in name and as "acme co" in normalized_name. As the
                                // unique constraint is on the normalized form, spellings that
                                // differ only in case or outer spaces collide.
                                std::string n = std::get<std::string>(v);
                                // Only the space character is trimmed; a name made of spaces
                                // alone, or an empty one, normalizes to an empty string.
                                const auto b = n.find_first_not_of(' ');
                                const auto e = n.find_last_not_of(' ');
                                std::string norm = b == std::string::npos ? "" : n.substr(b, e - b + 1);
                                // The cast matters because tolower is undefined for negative
                                // values other than EOF, which a plain char can hold for non-ASCII
                                // bytes.
                                for (auto& c : norm) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                                r.set("normalized_name", norm);
                                return v;
                              }}},
    });
  }
  {
    std::vector<Column> cols = {
        {.name = "mfr_uid", .type = uuid_blob(), .nullable = false, .index = true,
         .foreign_key = ForeignKey{"manufacturer.uid", "RESTRICT"}},
        {.name = "component_type", .type = kinds, .nullable = false, .index = true},
        {.name = "model", .type = types::string(), .nullable = false},
        {.name = "normalized_model", .type = types::string(), .nullable = false, .index = true},
    };
    soft_delete_and_updated_at(cols);
    uid(cols);
    // uid is already unique as the key, but the pair uid and component_type needs its own unique
    // constraint: spec_base refers to both columns together, and SQLite requires a unique parent
    // key for that.
    registry.map(Declaration{
        .class_name = "Model",
        .table = "model",
        .columns = std::move(cols),
        .table_args = {UniqueConstraint{{"component_type", "mfr_uid", "normalized_model"}},
                       UniqueConstraint{{"uid", "component_type"}}, Index{{"mfr_uid", "model"}},
                       Index{{"mfr_uid", "normalized_model"}}, Index{{"uid", "updated_at"}},
                       Index{{"component_type", "updated_at", "uid"}}, Index{{"mfr_uid", "updated_at", "uid"}}},
        .relationships = {{.key = "manufacturer", .target = "Manufacturer", .back_populates = "catalog_items",
                           .lazy = Lazy::selectin},
                          {.key = "variants", .target = "SpecBase", .back_populates = "model",
                           .foreign_keys = {"spec_base.mdl_uid"}, .lazy = Lazy::selectin, .passive_deletes = true,
                           .single_parent = true}},
    });
  }
  {
    std::vector<Column> cols = {
        {.name = "mdl_uid", .type = uuid_blob(), .nullable = false, .index = true,
         .foreign_key = ForeignKey{"model.uid", "RESTRICT"}},
        {.name = "component_type", .type = kinds, .nullable = false, .index = true},
    };
    soft_delete_and_updated_at(cols);
    uid(cols);
    // The two-column foreign key ties a spec's component_type to its model's, so a fletching spec
    // cannot belong to a nock model. With the key on mdl_uid alone there are two paths to model,
    // hence the relationships on both sides name the column to join on. The discriminator picks
    // the record class: a row with "fletching" is a FletchSpec.
    registry.map(Declaration{
        .class_name = "SpecBase",
        .table = "spec_base",
        .columns = std::move(cols),
        .table_args = {UniqueConstraint{{"uid", "mdl_uid"}},
                       Index{{"mdl_uid", "component_type"}, false, std::nullopt, "ix_spec_base_model_type"},
                       Index{{"uid", "updated_at"}, false, std::nullopt, "ix_spec_base_uid_updated_at"},
                       Index{{"component_type", "updated_at", "uid"}, false, std::nullopt,
                             "ix_spec_base_component_type_updated_at_uid"},
                       ForeignKeyConstraint{{"mdl_uid", "component_type"}, "model", {"uid", "component_type"}, "RESTRICT"}},
        .relationships = {{.key = "model", .target = "Model", .back_populates = "variants",
                           .foreign_keys = {"spec_base.mdl_uid"}, .lazy = Lazy::selectin}},
        .discriminator = "component_type",
    });
  }
  // Puts the columns shared by the per-kind tables before their own. uid is both the key and a
  // reference to the spec_base row, so the two rows form one record. mdl_uid is repeated here
  // because a unique constraint can only span columns of its own table.
  auto kind_head = [](std::vector<Column> own) {
    std::vector<Column> cols = {
        {.name = "uid", .type = uuid_blob(), .primary_key = true, .foreign_key = ForeignKey{"spec_base.uid", "RESTRICT"}},
        {.name = "mdl_uid", .type = uuid_blob(), .nullable = false, .index = true},
    };
    for (auto& c : own) cols.push_back(std::move(c));
    return cols;
  };
  // Holds the repeated mdl_uid equal to the one in the base row; it relies on spec_base's unique
  // constraint over uid and mdl_uid.
  const ForeignKeyConstraint to_base{{"uid", "mdl_uid"}, "spec_base", {"uid", "mdl_uid"}, "RESTRICT"};
  // The unique constraint compares stored integers: weights 7.501 and 7.499 both become 750 and
  // collide within one model. A null length passes its check, since SQLite rejects a row only when
  // the check is false.
  registry.map(Declaration{
      .class_name = "FletchSpec",
      .table = "fletch_spec",
      .columns = kind_head({{.name = "length_in", .type = scaled(10000)},
                            {.name = "weight_gr", .type = scaled(100), .nullable = false},
                            {.name = "center_of_gravity_in", .type = scaled(10000)}}),
      .table_args = {to_base, UniqueConstraint{{"mdl_uid", "weight_gr"}},
                     CheckConstraint{"length_in >= 0", "length_non_negative"},
                     CheckConstraint{"weight_gr >= 0", "weight_non_negative"}},
      .inherits = "SpecBase",
      .polymorphic_identity = "fletching",
  });
  // SQLite treats nulls as distinct in a unique constraint, so the one over mdl_uid, shaft and
  // fit_size would let rows without a fit size repeat. The partial unique index on mdl_uid and
  // shaft closes that gap. The check on fit_size refuses placeholders such as 'n/a', leaving null
  // as the way to say there is none.
  registry.map(Declaration{
      .class_name = "FrontCollarSpec",
      .table = "front_collar_spec",
      .columns = kind_head({{.name = "external_length_in", .type = scaled(10000)},
                            {.name = "weight_gr", .type = scaled(100), .nullable = false},
                            {.name = "center_of_gravity_in", .type = scaled(10000)},
                            {.name = "shaft", .type = types::string(), .nullable = false},
                            {.name = "fit_size", .type = types::string()}}),
      .table_args = {to_base,
                     CheckConstraint{"fit_size IS NULL OR (typeof(fit_size) = 'text' AND fit_size = trim(fit_size) AND "
                                     "fit_size = lower(fit_size) AND length(trim(fit_size)) > 0 AND fit_size NOT IN "
                                     "('n/a', 'na', 'unknown', 'none', 'tbd', '?', '-'))",
                                     "fit_size_valid"},
                     UniqueConstraint{{"mdl_uid", "shaft", "fit_size"}},
                     Index{{"mdl_uid", "shaft"}, true, "fit_size IS NULL", "uq_front_collar_spec_mdl_uid_shaft_null_fit_size"},
                     CheckConstraint{"external_length_in >= 0", "external_length_non_negative"},
                     CheckConstraint{"weight_gr >= 0", "weight_non_negative"},
                     CheckConstraint{"length(trim(shaft)) > 0 AND shaft = trim(shaft) AND shaft = lower(shaft)",
                                     "shaft_nonblank"}},
      .inherits = "SpecBase",
      .polymorphic_identity = "front_collar",
  });
  {
    // The key is the pair entity_type and local_uid, so uid() is not called here. local_uid has no
    // foreign key, so the database does not tie a link to an existing row.
    std::vector<Column> cols = {
        {.name = "entity_type", .type = types::enumeration({"manufacturer", "model", "spec"}, "catalog_entity_type"),
         .primary_key = true},
        {.name = "local_uid", .type = uuid_blob(), .primary_key = true},
        {.name = "community_uid", .type = uuid_blob()},
        {.name = "link_state", .type = types::string(32), .nullable = false,
         .insert_default = [] { return Datum(std::string("unlinked")); }},
        {.name = "submission_uid", .type = uuid_blob(), .index = true},
        {.name = "submitted_at", .type = types::datetime(true)},
        {.name = "resolved_at", .type = types::datetime(true)},
        {.name = "community_snapshot_id", .type = types::string(64)},
        {.name = "local_content_hash", .type = types::string(64)},
        {.name = "community_content_hash", .type = types::string(64)},
        {.name = "created_at", .type = types::datetime(true), .nullable = false, .insert_default = now},
    };
    soft_delete_and_updated_at(cols);
    // Within one entity_type a community_uid can be linked only once; rows without one stay out of
    // this index.
    registry.map(Declaration{
        .class_name = "CommunityLink",
        .table = "community_link",
        .columns = std::move(cols),
        .table_args = {Index{{"entity_type", "community_uid"}, true, "community_uid IS NOT NULL",
                             "ix_community_link_entity_type_community_uid_not_null"},
                       Index{{"entity_type", "submission_uid"}}, Index{{"entity_type", "local_uid"}}},
    });
  }
  // Comes after the last map, because declarations name classes mapped later: Manufacturer refers
  // to Model, and Model to SpecBase.
  registry.configure();
  return registry;
}

}  // namespace

const Registry& catalog() {
  // build must run only once, as a second run would map the same classes again into its static
  // registry.
  static Registry& r = build();
  return r;
}

const Mapper& mapper(const char* class_name) {
  const Mapper* m = catalog().find(class_name);
  if (!m) throw std::logic_error(std::string("no mapper ") + class_name);
  return *m;
}

// Reading 0 is 08:30:00.000000 and reading 1500000 is 08:30:01.500000. After 60 million readings
// the seconds wrap and the times repeat.
dt::DateTime next_time() {
  static std::int64_t tick = 0;
  const std::int64_t t = tick++;
  dt::DateTime v;
  v.date = {2025, 10, 15};
  v.time.hour = 8;
  v.time.minute = 30;
  v.time.second = static_cast<int>((t / 1000000) % 60);
  v.time.microsecond = static_cast<int>(t % 1000000);
  return v;
}

// Bytes 6 and 8 carry the version 7 and variant marks. The counter fills bytes 9 to 15 with the
// highest byte first, so later UUIDs sort after earlier ones: 258 puts 1 in byte 14 and 2 in byte
// 15.
uu::Uuid next_uuid() {
  static std::uint64_t n = 0;
  ++n;
  uu::Uuid u;
  u.bytes[0] = 0x01;
  u.bytes[6] = 0x70;
  u.bytes[8] = 0x80;
  for (int i = 0; i < 7; ++i) u.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  return u;
}

// Hyphens are dropped wherever they stand, so the 36-character form and 32 bare digits give the
// same UUID. Each pair of digits makes one byte: "7f" gives 127.
uu::Uuid uuid_from_text(const std::string& text) {
  std::string hex;
  for (char c : text)
    if (c != '-') hex += c;
  if (hex.size() != 32) throw core::utils::ValueError("badly formed hexadecimal UUID string");
  uu::Uuid u;
  for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return u;
}

ColumnTypePtr scaled(std::int64_t scale) { return std::make_shared<Scaled>(scale); }
// The codec has no state, so one instance serves every column, whereas scaled makes one per call
// to hold its scale.
ColumnTypePtr uuid_blob() {
  static const auto t = std::make_shared<UuidBlob>();
  return t;
}

std::vector<MasterRow> master_rows(const std::string& path) {
  core::database::sqlite::Connection c(path, core::database::sqlite::OpenMode::read_only);
  // Sorting by name makes two schemas comparable even when their objects were created in a
  // different order.
  auto st = c.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
  std::vector<MasterRow> rows;
  while (st.step())
    rows.push_back({*st.column_text(0), *st.column_text(1), *st.column_text(2), st.column_text(3).value_or("<NULL>")});
  return rows;
}

void run_script(const std::string& path, const std::string& sql) {
  core::database::sqlite::Connection c(path, core::database::sqlite::OpenMode::read_write_create);
  c.execute(sql);
}

std::string baseline_upgrade_sql() {
  core::database::migrations::ScriptDirectory dir(vxl_shared::component_catalog::migrations::script_location(), false);
  // The baseline is the revision with nothing before it, so the direction of the walk does not
  // matter. The SQL is returned, not run.
  for (const auto* rev : dir.walk_revisions())
    if (rev->down_revision.empty()) return rev->texts.at("upgrade_sql");
  throw std::logic_error("the catalog history has no baseline");
}

void create_from_declarations(const std::string& path) {
  std::string script;
  // Each statement gets its own terminator, so all of them run as one script over one connection.
  for (const auto& sql : catalog().metadata().create_statements()) script += sql + ";\n";
  run_script(path, script);
}

}  // namespace records_test
