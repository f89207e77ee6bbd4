#pragma once

#include <cstddef>
#include <string>

#include "core/platform/case_fold.hpp"

namespace core::database::dtos {

// Names one database: its family name and its file path. The path compares
// as the platform compares paths (folded on Windows).
struct DbAttributes {
  std::string db_name;
  std::string db_path;

  friend bool operator==(const DbAttributes& a, const DbAttributes& b) {
    return a.db_name == b.db_name && platform::paths_equal(a.db_path, b.db_path);
  }
};

struct DbAttributesHash {
  std::size_t operator()(const DbAttributes& a) const;
};

}  // namespace core::database::dtos
