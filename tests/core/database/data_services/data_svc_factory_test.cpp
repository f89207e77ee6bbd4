// Services that a factory binds to a workspace, through every order of
// service calls, close, discard, switch and destruction: a service works on
// the workspace's current master, refuses every call once the workspace is
// closed or discarded (and opens no file), and may outlive the workspace
// record.

#include "core/database/data_services/data_svc_factory.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/database/data_services/read_data_svc_base.hpp"
#include "core/database/data_services/write_data_svc_base.hpp"
#include "core/database/records/errors.hpp"
#include "core/platform/fs.hpp"
#include "svc_fixture.hpp"

namespace ws = core::database::workspace;
namespace fs = core::platform::fs;
using core::database::data_services::data_svc_factory::DataSvcFactory;
using core::database::data_services::write_data_svc_base::WriteDataSvcBase;
using namespace svc_test;

namespace {

class Writer : public WriteDataSvcBase {
 public:
  explicit Writer(rec::Session& s) : WriteDataSvcBase(s, "Writer") {}
};

// Two masters in a folder of their own per case: a with 2 makers, b with 3.
class BoundServices : public ::testing::Test {
 protected:
  void masters(const std::string& folder) {
    fs::make_directories(dir_.path(folder));
    a_ = dir_.path(folder + "/a.db");
    b_ = dir_.path(folder + "/b.db");
    for (const auto& [path, makers] : {std::pair{a_, 2}, std::pair{b_, 3}}) {
      svc_records::create_tables(path);
      sqlite::Connection c(path, sqlite::OpenMode::read_write);
      for (int i = 1; i <= makers; ++i)
        c.execute("INSERT INTO maker (id, code) VALUES (" + std::to_string(i) + ", 'c" + std::to_string(i) + "')");
    }
  }

  test_support::ScratchDir dir_;
  std::string a_;
  std::string b_;
};

}  // namespace

// Each case is a list of steps:
//   make      the factory makes a service (while the workspace lives)
//   A, B      every service lists the makers of master a (2) or b (3)
//   closed    every service's list and create raise ResourceClosedError
//   close, discard, switchA, switchB   the workspace operations
//   dropws    the workspace record and its factory are destroyed
//   dropsvc   the oldest service is destroyed
//   kept, gone   the last working copy is on disk, or not
// Whatever is left is destroyed at the end: the workspace before the services.
TEST_F(BoundServices, EveryOrderOfCallsAndLifecycleIsSafe) {
  const std::vector<std::string> cases = {
      "make A close closed kept",
      "make discard closed gone",
      "make switchB B make B discard closed gone",
      "make dropws A dropsvc",
      "make close dropws closed kept",
      "make switchB dropws B",
      "make close close discard closed gone discard closed",
      "make discard switchA A",
      "make dropsvc close make closed",
      "make make switchA A dropsvc A close closed",
      "make switchB close closed switchA A",
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const std::string& steps = cases[k];
    SCOPED_TRACE(steps);
    masters("case" + std::to_string(k));
    std::optional<ws::Workspace> w = ws::open_workspace(a_, [](const std::string& p) {
      return engine::make_read_write_engine(p);
    });
    std::optional<DataSvcFactory<std::shared_ptr<Writer>>> factory(
        std::in_place, [](ws::Workspace& bound) { return std::make_shared<Writer>(*bound.session); }, *w);
    std::vector<std::shared_ptr<Writer>> services;
    std::string work_path = w->work_path;
    std::string verb;
    auto lifecycle = [&](auto&& operation, const char* what) {
      const ws::Workspace before = *w;
      operation(*w);
      if (what) {
        verb = what;
        EXPECT_EQ(*w, before);  // closing changes no field
      } else {
        verb.clear();
        EXPECT_EQ(w->session, before.session);  // the same session serves the new master
      }
      work_path = w->work_path;
    };
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
      SCOPED_TRACE(step);
      if (step == "make") {
        services.push_back(factory->create_data_service());
      } else if (step == "A" || step == "B") {
        for (const auto& svc : services) EXPECT_EQ(svc->list(M("Maker")).size(), step == "A" ? 2u : 3u);
      } else if (step == "closed") {
        const std::string text = "This Session's connection is closed: workspace '" + work_path + "' was " + verb;
        for (const auto& svc : services) {
          try {
            svc->list(M("Maker"));
            ADD_FAILURE() << "a list went through";
          } catch (const rec::ResourceClosedError& e) {
            EXPECT_EQ(e.message(), text);
          }
          EXPECT_THROW(svc->create(M("Maker"), value::Dict{{"id", 9}, {"code", "n"}}), rec::ResourceClosedError);
        }
        if (verb == "discarded") {
          EXPECT_FALSE(fs::lstat_if_exists(work_path));
        }
      } else if (step == "close") {
        lifecycle(ws::close_workspace, "closed");
      } else if (step == "discard") {
        lifecycle(ws::discard_workspace, "discarded");
      } else if (step == "switchA" || step == "switchB") {
        const std::string& to = step == "switchA" ? a_ : b_;
        lifecycle([&](ws::Workspace& x) { ws::switch_workspace_master(x, to); }, nullptr);
      } else if (step == "dropws") {
        factory.reset();
        w.reset();
      } else if (step == "dropsvc") {
        services.erase(services.begin());
      } else if (step == "kept" || step == "gone") {
        EXPECT_EQ(fs::lstat_if_exists(work_path).has_value(), step == "kept");
      } else {
        FAIL() << "unknown step " << step;
      }
    }
    factory.reset();
    if (w) ws::discard_workspace(*w);
    w.reset();
    services.clear();
  }
}
