/*
 * Gives each test a new SQLite catalog on disk, an engine on it and a log of the SQL that engine
 * runs. The baseline script fills the file before the engine is made, and tests then write through
 * sessions of that engine. Counts and column reads go through separate read-only connections, so
 * they see only committed rows and add nothing to the log.
 */
#pragma once

// A catalog file made by the shipped baseline, opened through a read-write
// engine (foreign keys on) whose execute hook records every statement.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/database/engine.hpp"
#include "core/database/sqlite.hpp"
#include "support/record_catalog.hpp"
#include "support/scratch_dir.hpp"

namespace catalog_test {

class CatalogFile : public ::testing::Test {
 protected:
  void SetUp() override { open("catalog.db"); }

  // May be called again with another name: path_ and engine_ then switch to the new file, while
  // log_ keeps its old entries until a test clears it.
  void open(const std::string& name) {
    path_ = dir_.path(name);
    records_test::run_script(path_, records_test::baseline_upgrade_sql());
    engine_ = std::make_unique<core::database::engine::Engine>(core::database::engine::make_read_write_engine(path_));
    core::database::engine::ExecuteHooks hooks;
    hooks.before_execute.push_back(
        [this](const std::string& sql, const std::vector<core::database::records::SqlValue>&) { log_.push_back(sql); });
    engine_->set_execute_hooks(std::move(hooks));
  }
  std::unique_ptr<core::database::records::Session> session() { return engine_->session(); }
  std::int64_t count(const std::string& table) const {
    core::database::sqlite::Connection c(path_, core::database::sqlite::OpenMode::read_only);
    // count(*) gives exactly one non-null row, so front() and the dereference hold even for an
    // empty table.
    return std::stoll(*c.query_column("SELECT count(*) FROM " + table).front());
  }
  std::vector<std::optional<std::string>> column(const std::string& sql) const {
    core::database::sqlite::Connection c(path_, core::database::sqlite::OpenMode::read_only);
    return c.query_column(sql);
  }

  // Declared before the engine, so it is destroyed after it.
  test_support::ScratchDir dir_;
  std::string path_;
  std::unique_ptr<core::database::engine::Engine> engine_;
  std::vector<std::string> log_;
};

}  // namespace catalog_test
