#pragma once

// References to catalog classes themselves, never to instances: a record
// class (`CatalogBase` or a class derived from it) or a contract class (a
// validated record of the contracts).
//
// A reference points at one declaration object per C++ type, made the first
// time the type's reference is asked for (a function-local static of a
// template over that very type, so initialisation is thread-safe). Two
// references are equal only when they name the same type: a class derived
// from another gets a declaration of its own even where it shares its base's
// static members (name, mapper), so nothing keyed by its base finds it. A
// record reference also holds the record layer's mapper of the class
// (nullptr for `CatalogBase`, which maps no table); asking for one builds the
// catalog registry on first use. References are plain values: copy them
// freely and read them from any thread. Nothing here throws but what
// building the catalog registry throws.

#include <concepts>
#include <cstddef>
#include <functional>
#include <string_view>
#include <typeinfo>

#include "core/database/records/mapper.hpp"
#include "core/utils/validation/record.hpp"
#include "vxl_shared/component_catalog/models/catalog_base.hpp"

namespace vxl_shared::component_catalog::tools::detail {

// The declaration a contract class reference points at.
struct ContractClassDeclaration {
  std::string_view name;  // the plain class name: "ShaftSpecCreate"
  const std::type_info* type;
};

// The declaration a record class reference points at.
struct RecordClassDeclaration {
  std::string_view name;  // the plain class name: "ShaftSpec"
  const std::type_info* type;
  const ::core::database::records::Mapper* mapper;  // nullptr for CatalogBase
};

template <class T>
concept ContractClass = std::derived_from<T, ::core::utils::validation::ModelRoot> && requires {
  { T::model_name } -> std::convertible_to<std::string_view>;
};

template <class T>
concept RecordClass = std::derived_from<T, models::catalog_base::CatalogBase>;

template <class Declaration>
class ClassReference {
 public:
  // The plain class name, for messages.
  std::string_view name() const noexcept { return declaration_->name; }
  const std::type_info& type() const noexcept { return *declaration_->type; }
  const Declaration& declaration() const noexcept { return *declaration_; }

  friend bool operator==(ClassReference a, ClassReference b) noexcept { return a.declaration_ == b.declaration_; }

  // The reference of the class `T`.
  template <class T>
    requires(std::is_same_v<Declaration, ContractClassDeclaration> && ContractClass<T>)
  static ClassReference of() {
    static const ContractClassDeclaration declaration{T::model_name, &typeid(T)};
    return ClassReference(&declaration);
  }
  template <class T>
    requires(std::is_same_v<Declaration, RecordClassDeclaration> && RecordClass<T>)
  static ClassReference of() {
    using CatalogBase = models::catalog_base::CatalogBase;
    if constexpr (std::is_same_v<T, CatalogBase>) {
      static const RecordClassDeclaration declaration{"CatalogBase", &typeid(T), nullptr};
      return ClassReference(&declaration);
    } else {
      static const RecordClassDeclaration declaration{T::kClassName, &typeid(T),
                                                      &CatalogBase::mapper_of(T::kClassName)};
      return ClassReference(&declaration);
    }
  }

 private:
  explicit ClassReference(const Declaration* declaration) noexcept : declaration_(declaration) {}
  const Declaration* declaration_;
};

using ContractClassReference = ClassReference<ContractClassDeclaration>;
using RecordClassReference = ClassReference<RecordClassDeclaration>;
// A reference to a spec create contract class (derived from `SpecBaseSchema`).
using CreateDtoType = ContractClassReference;

}  // namespace vxl_shared::component_catalog::tools::detail

template <class Declaration>
struct std::hash<vxl_shared::component_catalog::tools::detail::ClassReference<Declaration>> {
  std::size_t operator()(vxl_shared::component_catalog::tools::detail::ClassReference<Declaration> r) const noexcept {
    return std::hash<const void*>{}(&r.declaration());
  }
};
