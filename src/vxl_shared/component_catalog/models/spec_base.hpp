#pragma once

// `SpecBase`: the common row of every component variant, table `spec_base`,
// and the pattern every kind's record follows.
//
// A variant is two rows sharing one `uid`: its `spec_base` row (`mdl_uid`,
// `component_type` as the discriminator, the mixins' `deleted_at`,
// `updated_at`, `uid`) and its kind's row. (`mdl_uid`, `component_type`)
// refers to the model's (`uid`, `component_type`), so a spec only hangs
// under a model of its own kind; (`uid`, `mdl_uid`) is unique so that the
// kind row can refer to it. Loading `SpecBase` outer-joins every registered
// kind table in one statement and gives each row as its kind's record. A
// `SpecBase` may be constructed; its flush is refused on the NOT NULL
// `spec_base.component_type`.
//
// The pattern (`SpecKind<K>` with `declare_spec_kind`): a kind declares its
// class and table names, its `ComponentType`, its own columns (after `uid`
// and `mdl_uid`), its table arguments (after the composite key) and its
// `select_contrib` order; the pattern gives the rest: `uid`, the primary key
// and a RESTRICT key to `spec_base.uid`, joined on it; `mdl_uid`, NOT NULL,
// indexed unless the kind says otherwise, one attribute over
// `spec_base.mdl_uid` and the kind's copy (reads and conditions use
// `spec_base.mdl_uid`); the composite key (`uid`, `mdl_uid`) to `spec_base`
// first among the table arguments; the polymorphic identity; the typed
// constructor; `select_contrib`. Measurements are `ScaledIntFloat` columns
// (`measurement`): an assigned 5.004 stays 5.004 in memory until the record
// is loaded again.
//
// `select_contrib()`: a new list of labelled column expressions of the kind
// table itself (each keeps its column type, so values arrive as numbers) and
// a `joiner` that returns a new statement inner-joined to a fresh flat alias
// of the kind on the alias's `uid` = unaliased `spec_base.uid` (the given
// statement unchanged). The two halves are not made to compose.
//
// `dto()`: the kind's Read form validated from the record's attributes (the
// contract's ValidationError when they break it, e.g. a `uid` never
// assigned); on `SpecBase` itself NotImplementedError with an empty
// message. `SpecBaseSchema`, the contract `dto` is declared to give, is
// offered beside `SpecBase`.
//
// Threads and errors as `CatalogBase`; the database refuses, at flush, a
// kind other than its model's, a moved stored spec, a changed kind or `uid`
// of a model with specs ("FOREIGN KEY constraint failed").

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/database/records/statement.hpp"
#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::models::model {
class Model;
}

namespace vxl_shared::component_catalog::models::spec_base {

using ::vxl_shared::contracts::catalog::base::SpecBaseSchema;

using Joiner = std::function<rec::Select(const rec::Select&)>;
using SelectContrib = std::pair<std::vector<rec::Expr>, Joiner>;

class SpecBase : public catalog_base::CatalogBase, public ::vxl_shared::core::database::mixins::UidMixin {
 public:
  using CatalogBase::CatalogBase;
  static constexpr const char* kClassName = "SpecBase";

  static rec::Declaration declaration();
  static const rec::Mapper& class_mapper() { return mapper_of(kClassName); }
  static std::shared_ptr<SpecBase> create(catalog_base::Keywords keywords = {}) {
    return make<SpecBase>(kClassName, std::move(keywords));
  }

  std::optional<::core::utils::uuid::Uuid> uid() { return uuid_attribute("uid"); }
  std::optional<::core::utils::uuid::Uuid> mdl_uid() { return uuid_attribute("mdl_uid"); }
  void set_mdl_uid(std::optional<::core::utils::uuid::Uuid> v);
  std::optional<::vxl_shared::core::enums::ComponentType> component_type();

  std::shared_ptr<model::Model> model();
  void set_model(const std::shared_ptr<model::Model>& owner);

  virtual std::shared_ptr<const SpecBaseSchema> dto();
};

// The Read form of a kind's record, by its class name.
template <class K>
constexpr auto read_form_of() {
  namespace read = ::vxl_shared::contracts::catalog::read;
  constexpr std::string_view n = K::kClassName;
  if constexpr (n == "ShaftSpec") return std::type_identity<read::ShaftSpecRead>{};
  else if constexpr (n == "FletchSpec") return std::type_identity<read::FletchSpecRead>{};
  else if constexpr (n == "WeightSpec") return std::type_identity<read::WeightSpecRead>{};
  else if constexpr (n == "WrapSpec") return std::type_identity<read::WrapSpecRead>{};
  else if constexpr (n == "PointSpec") return std::type_identity<read::PointSpecRead>{};
  else if constexpr (n == "PointAdapterSpec") return std::type_identity<read::PointAdapterSpecRead>{};
  else if constexpr (n == "NockSpec") return std::type_identity<read::NockSpecRead>{};
  else if constexpr (n == "NockBushingSpec") return std::type_identity<read::NockBushingSpecRead>{};
  else if constexpr (n == "FrontCollarSpec") return std::type_identity<read::FrontCollarSpecRead>{};
  else if constexpr (n == "NockCollarSpec") return std::type_identity<read::NockCollarSpecRead>{};
  else static_assert(sizeof(K) == 0, "no Read form for this spec record");
}

// What a kind declares; the pattern gives the rest.
struct SpecKindDeclaration {
  std::string class_name{};
  std::string table{};
  ::vxl_shared::core::enums::ComponentType identity{};
  std::vector<rec::Column> columns{};  // after uid and mdl_uid, in table order
  bool index_mdl_uid = true;
  std::vector<rec::TableArg> table_args{};  // after the composite key, in declared order
  std::vector<std::pair<std::string, rec::AssignmentHook>> assignment_hooks{};
  std::function<rec::RecordPtr(const rec::Mapper&)> factory{};
};

rec::Declaration declare_spec_kind(SpecKindDeclaration kind);

// A measurement column: ScaledIntFloat at `multiplier` (WEIGHT_MULTIPLIER,
// LENGTH_MULTIPLIER).
rec::Column measurement(std::string name, std::int64_t multiplier, bool nullable = true);

// The labelled columns of `mapper`'s own table in `order`, and the joiner.
SelectContrib select_contrib_of(const rec::Mapper& mapper, const std::vector<std::string_view>& order);

// The base of a kind's record `K`, which provides `kClassName`,
// `kSelectContrib` (the column names in order) and `kind()` (its
// SpecKindDeclaration without the factory).
template <class K>
class SpecKind : public SpecBase {
 public:
  using SpecBase::SpecBase;

  static rec::Declaration declaration() {
    SpecKindDeclaration kind = K::kind();
    kind.factory = [](const rec::Mapper& m) -> rec::RecordPtr { return std::make_shared<K>(m); };
    return declare_spec_kind(std::move(kind));
  }
  static const rec::Mapper& class_mapper() { return mapper_of(K::kClassName); }
  static std::shared_ptr<K> create(catalog_base::Keywords keywords = {}) {
    return make<K>(K::kClassName, std::move(keywords));
  }
  std::shared_ptr<const SpecBaseSchema> dto() override {
    using Read = typename decltype(read_form_of<K>())::type;
    const ::core::utils::value::Value self(std::shared_ptr<const ::core::utils::value::Object>(this->shared_from_this()));
    return std::make_shared<const Read>(Read::model_validate_attributes(self));
  }
  static SelectContrib select_contrib() {
    return select_contrib_of(class_mapper(), std::vector<std::string_view>(K::kSelectContrib.begin(),
                                                                          K::kSelectContrib.end()));
  }
};

}  // namespace vxl_shared::component_catalog::models::spec_base
