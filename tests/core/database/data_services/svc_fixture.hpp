#pragma once

// A database file with the tables of support/svc_records.hpp, an engine and
// a session over it, and small helpers (tests).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/database/engine.hpp"
#include "core/database/sqlite.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"
#include "support/svc_records.hpp"

namespace svc_test {

namespace rec = core::database::records;
namespace engine = core::database::engine;
namespace sqlite = core::database::sqlite;
namespace value = core::utils::value;

inline const rec::Mapper& M(const char* name) { return svc_records::mapper(name); }

class SvcFile : public ::testing::Test {
 protected:
  void SetUp() override { svc_records::create_tables(path_); }

  void sql(const std::string& text) {
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    c.execute(text);
  }
  // Commits the session's work, then reads through a connection of its own.
  std::string scalar(const std::string& text) {
    if (session_->in_transaction()) session_->commit();
    sqlite::Connection c(path_, sqlite::OpenMode::read_only);
    auto v = c.query_column(text);
    return v.empty() || !v[0] ? std::string("NULL") : *v[0];
  }
  std::unique_ptr<rec::Session> read_only_session() {
    ro_engine_ = std::make_unique<engine::Engine>(engine::make_read_only_engine(path_));
    return ro_engine_->session();
  }

  test_support::ScratchDir dir_;
  std::string path_ = dir_.path("svc.db");
  engine::Engine engine_ = engine::make_read_write_engine(path_);
  std::unique_ptr<rec::Session> session_ = engine_.session();
  std::unique_ptr<engine::Engine> ro_engine_;
};

}  // namespace svc_test
