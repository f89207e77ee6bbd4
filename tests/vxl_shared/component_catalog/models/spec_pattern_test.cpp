// The spec pattern on fletching: select_contrib and its joiner on a real
// file, the spec_base row written only for its own columns, deletion kind
// row first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"

namespace {

namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
using vxl_shared::component_catalog::models::manufacturer::Manufacturer;
using vxl_shared::component_catalog::models::model::Model;
using vxl_shared::component_catalog::models::spec_base::SpecBase;
using vxl_shared::component_catalog::models::specs::fletch_spec::FletchSpec;

class SpecPattern : public catalog_test::CatalogFile {
 protected:
  void SetUp() override {
    CatalogFile::SetUp();
    auto s = session();
    auto mfr = Manufacturer::create({{"name", std::string("Maker")}});
    auto mdl = Model::create({{"model", std::string("Vanes")}, {"component_type", std::string("fletching")}});
    mdl->set_manufacturer(mfr);
    auto f = FletchSpec::create({{"weight_gr", 5.0}, {"length_in", 2.5}, {"center_of_gravity_in", -0.75}});
    f->set_model(mdl);
    s->add(mfr);
    s->commit();
    spec_uid_ = *f->uid();
    model_uid_ = *mdl->uid();
    // A spec_base row of the kind without its kind row: the schema allows it.
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    c.execute("INSERT INTO spec_base (mdl_uid, component_type, updated_at, uid) SELECT uid, 'fletching', "
              "'2025-01-01 00:00:00.000000', x'01900000000070008000000000000099' FROM model");
  }
  core::utils::uuid::Uuid spec_uid_, model_uid_;
};

TEST_F(SpecPattern, SelectContribLabelsTheKindsOwnColumns) {
  auto [cols, joiner] = FletchSpec::select_contrib();
  std::vector<std::string> labels;
  for (const auto& c : cols) labels.push_back(c.result_label());
  EXPECT_EQ(labels, (std::vector<std::string>{"length_in", "weight_gr", "center_of_gravity_in"}));
  auto [again, unused] = FletchSpec::select_contrib();
  EXPECT_NE(cols.front().node(), again.front().node());  // a new list of new expressions

  const auto base = rec::Select::records(SpecBase::class_mapper());
  const auto before = base.compile().sql;
  const auto once = joiner(base);
  const auto twice = joiner(once);
  EXPECT_EQ(base.compile().sql, before);  // the input is left as it was
  EXPECT_NE(once.compile().sql, twice.compile().sql);
  auto s = session();
  EXPECT_EQ(s->scalars(base).size(), 2u);
  const auto kinds = s->scalars(once);
  ASSERT_EQ(kinds.size(), 1u);  // the row without its kind row is left out
  EXPECT_EQ(kinds.front()->class_name(), "FletchSpec");
  EXPECT_EQ(s->scalars(twice).size(), 1u);

  // The labelled columns, read from the kind table itself, arrive as numbers.
  const auto result = s->execute(rec::Select::columns(cols));
  ASSERT_EQ(result.rows().size(), 1u);
  const auto row = result.mapping(0);
  EXPECT_EQ(std::get<double>(row[0].second), 2.5);
  EXPECT_EQ(std::get<double>(row[1].second), 5.0);
  EXPECT_EQ(std::get<double>(row[2].second), -0.75);
}

TEST_F(SpecPattern, OnlyItsOwnColumnsWriteTheBaseRow) {
  const auto stamp = [&] {
    return *column("SELECT updated_at FROM spec_base WHERE uid = x'" + [&] {
      std::string h;
      for (char c : core::utils::uuid::to_string(spec_uid_))
        if (c != '-') h += c;
      return h;
    }() + "'").front();
  };
  const auto first = stamp();
  auto s = session();
  auto f = std::static_pointer_cast<FletchSpec>(s->get(SpecBase::class_mapper(), spec_uid_));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->mdl_uid(), model_uid_);
  log_.clear();
  f->set_weight_gr(6.0);
  s->commit();
  EXPECT_EQ(stamp(), first);  // a kind-only change leaves spec_base
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_.front().rfind("UPDATE fletch_spec", 0), 0u);
  f->soft_delete();
  s->commit();
  EXPECT_NE(stamp(), first);
  EXPECT_EQ(column("SELECT weight_gr FROM fletch_spec").front(), "600");
  const auto soft = stamp();
  f->restore();
  s->commit();
  EXPECT_NE(stamp(), soft);
  EXPECT_FALSE(f->is_deleted());
}

}  // namespace
