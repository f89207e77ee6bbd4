#pragma once

// Temporary folders, files and SQLite databases for the snapshot tests.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "core/platform/fs.hpp"
#include "core/platform/private_folder.hpp"

namespace snapshot_test {

namespace fs = core::platform::fs;

#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

inline std::string temp_base() {
  for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return v;
  }
  return kWindows ? "C:\\windows\\temp" : "/tmp";
}

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::join(temp_base(), "vxl-snap-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::make_directory(path_);
  }
  ~TempDir() {
    try {
      core::platform::private_folder::remove_tree(path_);
    } catch (...) {
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return fs::join(path_, name); }

 private:
  std::string path_;
};

inline std::filesystem::path native(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(native(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(native(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline bool exists(const std::string& path) { return fs::lstat_if_exists(path).has_value(); }

// Copies a file byte for byte (never through SQLite).
inline void copy_bytes(const std::string& from, const std::string& to) {
  write_bytes(to, read_bytes(from));
}

// Rewrites a file's bytes in place (same file, same size expected).
inline void overwrite_in_place(const std::string& path, std::string_view bytes) {
  std::fstream out(native(path), std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(0);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
}

// Sets a file's modification time to a whole second, which every file
// system and time API here can store and give back exactly.
inline std::filesystem::file_time_type whole_second_mtime(const std::string& path) {
  const auto t = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(native(path)));
  const std::filesystem::file_time_type whole(t);
  std::filesystem::last_write_time(native(path), whole);
  return whole;
}

inline void set_mtime(const std::string& path, std::filesystem::file_time_type t) {
  std::filesystem::last_write_time(native(path), t);
}

// A connection opened on a test database (never on a user's file in the
// product; tests make the user's files with it).
class Db {
 public:
  explicit Db(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  ~Db() { close(); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void close() {
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }
  void exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  }
  // The first column of the first row as text ("" when no row).
  std::string text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Opens a database read-only, without creating or recovering anything.
inline std::string query_read_only(const std::string& path, const std::string& sql) {
  Db db(path, SQLITE_OPEN_READONLY);
  return db.text(sql);
}

}  // namespace snapshot_test
