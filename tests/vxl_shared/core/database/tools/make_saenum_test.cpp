// Enumeration columns store values, never member names, and the module
// initialiser walk of import_all_models.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/utils/errors.hpp"
#include "support/shared_records.hpp"
#include "vxl_shared/core/database/tools.hpp"
#include "vxl_shared/core/enums.hpp"

namespace {

namespace rec = core::database::records;
namespace value = core::utils::value;
using vxl_shared::core::database::tools::make_saenum;
using vxl_shared::core::enums::ComponentType;

// Covers two helpers of the database tools. The first makes a column type from an enumeration,
// which accepts and returns value texts and throws on anything else in either direction. The
// second walks a registry of module initialisers, running a package before its children and
// remembering what has run, so a failed walk can be resumed.
TEST(MakeSaenum, ComponentTypeStoresItsValues) {
  const auto type = make_saenum<ComponentType>();
  // The width comes from the longest value, point_adapter with 13 characters.
  EXPECT_EQ(type->ddl(), "VARCHAR(13)");
  EXPECT_FALSE(type->name());
  EXPECT_FALSE(type->native_enum());
  const std::vector<std::string> values = {"fletching", "point", "point_adapter", "nock", "nock_bushing",
                                           "shaft", "front_collar", "nock_collar", "wrap", "weight"};
  EXPECT_EQ(type->values(), values);
  for (const auto& v : values) {
    // Binding and reading both return the same text, so the value list serves as a check and not
    // as a translation.
    EXPECT_EQ(type->bind(v), rec::SqlValue(v));
    EXPECT_EQ(std::get<std::string>(type->result(rec::SqlValue(v))), v);
  }
  // A member binds as its value.
  EXPECT_EQ(type->bind(rec::from_value(vxl_shared::core::enums::to_value(ComponentType::POINT))), rec::SqlValue("point"));
  EXPECT_EQ(value::repr(type->member(value::Value("shaft"))), "<ComponentType.SHAFT: 'shaft'>");

  struct Refusal {
    rec::SqlValue stored;
    const char* message;
  };
  try {
    (void)type->bind(std::string("POINT"));
    // Reached only when the member name was accepted; without it a missing exception would pass
    // unnoticed.
    ADD_FAILURE();
  } catch (const core::utils::LookupError& e) {
    EXPECT_EQ(e.message(),
              "'POINT' is not among the defined enum values. Enum name: None. Possible values: fletching, point, "
              "point_adapter, nock, nock_bushing, shaft, front_collar, nock_collar, wrap, weight");
  }
  // Reading is checked as strictly as writing: an unknown text in the database throws and is not
  // passed on.
  EXPECT_THROW((void)type->result(rec::SqlValue(std::string("arrow"))), core::utils::LookupError);
  EXPECT_THROW((void)type->bind(std::int64_t{1}), core::utils::LookupError);

  // The name given here also appears in refusal messages, where the unnamed type above prints
  // None.
  const auto named = make_saenum<ComponentType>({.name = "component_type", .native_enum = true});
  EXPECT_EQ(named->name(), "component_type");
  EXPECT_TRUE(named->native_enum());
  try {
    (void)named->result(rec::SqlValue(std::string("Shaft")));
    ADD_FAILURE();
  } catch (const core::utils::LookupError& e) {
    EXPECT_NE(e.message().find("'Shaft' is not among the defined enum values. Enum name: component_type."),
              std::string::npos);
  }
  // This overload takes the enumeration as an object at run time instead of as a template
  // argument, and its width again follows from its own values.
  EXPECT_EQ(make_saenum(shared_records::entity_type_enum())->ddl(), "VARCHAR(12)");
}

namespace it = vxl_shared::core::database::tools::import_tools;

TEST(ImportAllModels, DepthFirstInNameOrderOnceEachFirstFailureRaised) {
  it::ModuleRegistry registry;
  std::vector<std::string> ran;
  // Captured by reference, so clearing it later repairs the module without registering it again.
  bool third_fails = true;
  // The name is copied into the initialiser but the list is held by reference, so the list must
  // outlive the walks.
  auto module = [&](const std::string& name) { return [&ran, name] { ran.push_back(name); }; };
  registry.add("models", module("models"), true);
  registry.add("models.b_specs", module("models.b_specs"), true);
  registry.add("models.b_specs.z", module("models.b_specs.z"));
  // Registered after its sibling z, so the expected order can come only from sorting names.
  registry.add("models.b_specs.a", [&] {
    if (third_fails) throw std::runtime_error("broken module");
    ran.push_back("models.b_specs.a");
  });
  registry.add("models.a", module("models.a"));
  registry.add("models.c", module("models.c"));
  // Shares the leading text but not the dot, so it lies outside the models package and must not
  // run.
  registry.add("models_other", module("models_other"));

  EXPECT_THROW(it::import_all_models(registry, "models"), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<std::string>{"models", "models.a", "models.b_specs"}));
  // A module that threw is not marked as imported, which is what lets the next walk try it again.
  EXPECT_FALSE(registry.imported("models.b_specs.a"));
  EXPECT_FALSE(registry.imported("models.c"));

  third_fails = false;
  // Modules that already ran are skipped, so this walk adds three names: b_specs.a, b_specs.z and
  // c.
  it::import_all_models(registry, "models");
  EXPECT_EQ(ran, (std::vector<std::string>{"models", "models.a", "models.b_specs", "models.b_specs.a",
                                           "models.b_specs.z", "models.c"}));
  it::import_all_models(registry, "models");
  EXPECT_EQ(ran.size(), 6u);

  EXPECT_THROW(it::import_all_models(registry, "nothing"), it::ModuleNotFoundError);
  try {
    // A plain module has no children to walk. It is refused even though it was imported before.
    it::import_all_models(registry, "models.a");
    ADD_FAILURE();
  } catch (const core::utils::AttributeError& e) {
    EXPECT_EQ(e.message(), "module 'models.a' has no attribute '__path__'");
  }
}

}  // namespace
