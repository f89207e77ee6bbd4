#pragma once

// `AsDictMixin`: a record's column values, and on request its loaded
// relationships, as a new ordered dict from attribute key to value.
//
// Columns come first, in the mapper's order, each read through the record's
// accessor (an expired value is loaded again) and kept as held: UUIDs,
// times with or without zone, enumeration members, floats, None. Then, with
// `include_relationships`, the relationships in the mapper's order, each only
// when the record's instance state has it loaded, tested before the value is
// read so nothing is ever loaded: a to-one gives the related record (an
// object value) or None, a to-many its list as loaded. Related records are
// not turned into dicts. `include` (absent: everything; empty: nothing) and
// `exclude` (exclusion wins) filter columns and relationships alike; keys
// naming nothing select nothing and raise nothing.
//
// Stateless; a record is used by one thread at a time. Throws
// records::NoInspectionAvailable for an object that is no mapped record;
// the record layer's errors of the column reads (DetachedInstanceError).

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::database::mixins::as_dict_mixin {

struct AsDictOptions {
  std::optional<std::vector<std::string>> include{};
  std::optional<std::vector<std::string>> exclude{};
  bool include_relationships = false;
};

class AsDictMixin {
 public:
  virtual ~AsDictMixin() = default;

  ::core::utils::value::Dict as_dict(const AsDictOptions& options = {});

 private:
  using IncludeSet = std::optional<std::set<std::string, std::less<>>>;
  using ExcludeSet = std::set<std::string, std::less<>>;
  static std::pair<IncludeSet, ExcludeSet> normalize_filters(const std::optional<std::vector<std::string>>& include,
                                                             const std::optional<std::vector<std::string>>& exclude);
  static bool should_include(const std::string& key, const IncludeSet& include_set, const ExcludeSet& exclude_set);
  ::core::utils::value::Dict gather_columns(const ::core::database::records::Mapper& mapper,
                                            const IncludeSet& include_set, const ExcludeSet& exclude_set);
  ::core::utils::value::Dict gather_loaded_relationships(const ::core::database::records::Mapper& mapper,
                                                         const IncludeSet& include_set, const ExcludeSet& exclude_set);
};

}  // namespace vxl_shared::core::database::mixins::as_dict_mixin
