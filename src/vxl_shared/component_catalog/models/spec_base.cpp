/*
 * Stores a spec in two rows with the same uid: a common one in spec_base with its model and
 * component type, and one in the table of its kind. declare_spec_kind ties a kind to the base by
 * inheritance, and the base's component_type tells which kind a row is. measurement builds columns
 * for scaled numbers, and select_contrib_of gives a query the kind's labelled columns and a
 * function that joins the kind to its base row.
 */
#include "vxl_shared/component_catalog/models/spec_base.hpp"

#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/core/database/types/scaled_int_float.hpp"

namespace vxl_shared::component_catalog::models::spec_base {

namespace enums = ::vxl_shared::core::enums;

// The composite foreign key keeps kinds consistent: under a model stored as (m1, A), a spec row
// (m1, A) is accepted and (m1, B) is refused. UNIQUE (uid, mdl_uid) serves as the target of the
// foreign key that declare_spec_kind gives each kind table. Since mdl_uid takes part in two
// foreign keys to model, the relationship names the one it joins on.
rec::Declaration SpecBase::declaration() {
  rec::Declaration d{
      .class_name = kClassName,
      .table = "spec_base",
      .columns = {{.name = "mdl_uid",
                   .type = detail::uuid_type(),
                   .nullable = false,
                   .index = true,
                   .foreign_key = rec::ForeignKey{"model.uid", "RESTRICT"}},
                  {.name = "component_type", .type = detail::component_type_type(), .nullable = false, .index = true}},
      .table_args = {rec::UniqueConstraint{{"uid", "mdl_uid"}},
                     rec::Index{{"mdl_uid", "component_type"}, false, std::nullopt, "ix_spec_base_model_type"},
                     rec::Index{{"uid", "updated_at"}, false, std::nullopt, "ix_spec_base_uid_updated_at"},
                     rec::Index{{"component_type", "updated_at", "uid"}, false, std::nullopt,
                                "ix_spec_base_component_type_updated_at_uid"},
                     rec::ForeignKeyConstraint{
                         {"mdl_uid", "component_type"}, "model", {"uid", "component_type"}, "RESTRICT"}},
      .relationships = {{.key = "model",
                         .target = model::Model::kClassName,
                         .back_populates = "variants",
                         .foreign_keys = {"spec_base.mdl_uid"},
                         .lazy = rec::Lazy::selectin}},
      .discriminator = "component_type",
      .factory = detail::factory<SpecBase>(),
  };
  // Soft deletion, update time and the generated uid live in the base row; declare_spec_kind adds
  // no mixin columns to the kind tables.
  detail::mixin_columns(d, true);
  return d;
}

void SpecBase::set_mdl_uid(std::optional<::core::utils::uuid::Uuid> v) { set("mdl_uid", detail::optional_datum(v)); }

// Nullopt for an unset kind; otherwise the text must be the value of a member.
std::optional<enums::ComponentType> SpecBase::component_type() {
  const auto text = text_attribute("component_type");
  if (!text) return std::nullopt;
  return enums::from_value(std::string_view(*text));
}

std::shared_ptr<model::Model> SpecBase::model() { return std::static_pointer_cast<model::Model>(get_one("model")); }
void SpecBase::set_model(const std::shared_ptr<model::Model>& owner) { set_one("model", owner); }

// Throws whenever it is reached: a spec can be read as a contract only through a kind that
// supplies its own.
std::shared_ptr<const SpecBaseSchema> SpecBase::dto() { throw ::core::utils::NotImplementedError(""); }

// mdl_uid is repeated in the kind table because a unique constraint can cover only columns of its
// own table, as those of fit_size_identity do. The composite foreign key keeps the copy equal to
// the base: with the base row (u1, m1), a kind row (u1, m2) is refused. `kind` is taken by value,
// so its parts can be moved out.
rec::Declaration declare_spec_kind(SpecKindDeclaration kind) {
  rec::Declaration d{
      .class_name = std::move(kind.class_name),
      .table = std::move(kind.table),
      .columns = {{.name = "uid",
                   .type = detail::uuid_type(),
                   .primary_key = true,
                   .foreign_key = rec::ForeignKey{"spec_base.uid", "RESTRICT"}},
                  {.name = "mdl_uid", .type = detail::uuid_type(), .nullable = false, .index = kind.index_mdl_uid}},
      .table_args = {rec::ForeignKeyConstraint{{"uid", "mdl_uid"}, "spec_base", {"uid", "mdl_uid"}, "RESTRICT"}},
      .inherits = SpecBase::kClassName,
      .inherit_condition = {{"uid", "uid"}},
      .polymorphic_identity = std::string(enums::value(kind.identity)),
      .assignment_hooks = std::move(kind.assignment_hooks),
      .factory = std::move(kind.factory),
  };
  // The kind's own columns and table objects follow uid, mdl_uid and the foreign key, in the order
  // given.
  for (auto& c : kind.columns) d.columns.push_back(std::move(c));
  for (auto& a : kind.table_args) d.table_args.push_back(std::move(a));
  return d;
}

// Makes a new type object per call, since the multiplier differs between columns.
rec::Column measurement(std::string name, std::int64_t multiplier, bool nullable) {
  return rec::Column{.name = std::move(name),
                     .type = std::make_shared<const ::vxl_shared::core::database::types::scaled_int_float::ScaledIntFloat>(multiplier),
                     .nullable = nullable};
}

// Columns are looked up in the kind's own table, so `order` should name what is declared there and
// not base columns such as component_type. The labels keep the plain names, and the result follows
// `order`.
SelectContrib select_contrib_of(const rec::Mapper& mapper, const std::vector<std::string_view>& order) {
  std::vector<rec::Expr> cols;
  for (const auto name : order) cols.push_back(rec::column(mapper.local_table(), name).label(std::string(name)));
  // The joiner holds this address and not a copy, so the mapper must outlive it.
  const rec::Mapper* kind = &mapper;
  Joiner joiner = [kind](const rec::Select& statement) {
    auto alias = std::make_shared<const rec::Alias>(*kind);
    // Both rows of a spec carry the same uid, so the join matches at most one kind row per base
    // row.
    const rec::Table& base = kind->base().local_table();
    return statement.join(alias, alias->column("uid") == rec::column(base, "uid"));
  };
  return {std::move(cols), std::move(joiner)};
}

}  // namespace vxl_shared::component_catalog::models::spec_base
