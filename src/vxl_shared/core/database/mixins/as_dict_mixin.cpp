/*
 * Builds the dict in up to two passes over the record's mapper, columns first and loaded
 * relationships second. The options are turned into one pair of key sets, which both passes test
 * through the same filter. The mixin holds no record pointer, so each step finds the record again
 * by casting itself.
 */
#include "vxl_shared/core/database/mixins/as_dict_mixin.hpp"

#include <algorithm>
#include <typeinfo>

#include "core/database/records/errors.hpp"
#include "vxl_shared/core/database/mixins/detail.hpp"

namespace vxl_shared::core::database::mixins::as_dict_mixin {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;

namespace {

// The cast succeeds only when the complete object derives from both the mixin and `Record`.
// Otherwise typeid, applied to a polymorphic object, puts the most derived class into the error.
rec::Record& inspect(AsDictMixin* mixin) {
  rec::Record* record = detail::record_of(mixin);
  if (record == nullptr)
    throw rec::NoInspectionAvailable("No inspection system is available for object of type <class '" +
                                     detail::class_name(typeid(*mixin)) + "'>");
  return *record;
}

}  // namespace

value::Dict AsDictMixin::as_dict(const AsDictOptions& options) {
  const rec::Mapper& mapper = inspect(this).mapper();
  const auto [include_set, exclude_set] = normalize_filters(options.include, options.exclude);
  value::Dict out = gather_columns(mapper, include_set, exclude_set);
  if (options.include_relationships)
    for (const auto& [k, v] : gather_loaded_relationships(mapper, include_set, exclude_set)) out.set(k, v);
  return out;
}

// An absent `include` leaves the optional empty, while a given but empty list makes an engaged
// empty set. The difference matters, since `should_include` lets every key past the first and none
// past the second.
std::pair<AsDictMixin::IncludeSet, AsDictMixin::ExcludeSet> AsDictMixin::normalize_filters(
    const std::optional<std::vector<std::string>>& include, const std::optional<std::vector<std::string>>& exclude) {
  IncludeSet include_set;
  if (include) include_set.emplace(include->begin(), include->end());
  ExcludeSet exclude_set;
  if (exclude) exclude_set.insert(exclude->begin(), exclude->end());
  return {std::move(include_set), std::move(exclude_set)};
}

// With include {uid, name} and exclude {name}, `uid` passes and `name` fails.
bool AsDictMixin::should_include(const std::string& key, const IncludeSet& include_set, const ExcludeSet& exclude_set) {
  return (!include_set || include_set->count(key) != 0) && exclude_set.count(key) == 0;
}

value::Dict AsDictMixin::gather_columns(const rec::Mapper& mapper, const IncludeSet& include_set,
                                        const ExcludeSet& exclude_set) {
  rec::Record& record = inspect(this);
  value::Dict out;
  for (const auto& attribute : mapper.attributes())
    if (should_include(attribute.key, include_set, exclude_set))
      out.set(value::Value(attribute.key), detail::column_value(record, attribute));
  return out;
}

value::Dict AsDictMixin::gather_loaded_relationships(const rec::Mapper& mapper, const IncludeSet& include_set,
                                                     const ExcludeSet& exclude_set) {
  rec::Record& record = inspect(this);
  // Taken after `gather_columns` has done its reads, so it shows the state those reads left.
  const std::vector<std::string> unloaded = record.unloaded();
  value::Dict out;
  for (const rec::Relationship* relationship : mapper.relationships()) {
    const std::string& key = relationship->key;
    if (!should_include(key, include_set, exclude_set)) continue;
    // Must stay ahead of `record.read`, which could otherwise load the relationship.
    if (std::find(unloaded.begin(), unloaded.end(), key) != unloaded.end()) continue;
    out.set(value::Value(key), record.read(key));
  }
  return out;
}

}  // namespace vxl_shared::core::database::mixins::as_dict_mixin
