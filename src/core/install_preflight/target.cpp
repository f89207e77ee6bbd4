/*
 * Gathers the schema policy of each database family in one pass, producing a JSON summary and a
 * list of head revisions. The summary's compact text is hashed into a fingerprint, which is joined
 * with the program version and the heads to form the target identity. Any change to the summary's
 * text therefore changes that identity.
 */
#include "core/install_preflight/target.hpp"

#include <array>
#include <string_view>

#include "core/database/tools/schema_inspection.hpp"
#include "core/definitions.hpp"
#include "core/platform/sha256.hpp"

namespace core::install_preflight {

namespace json = core::utils::json;
namespace si = core::database::tools::schema_inspection;

namespace {

// This order is also the order of the heads in the target identity.
constexpr std::array<std::string_view, 3> FAMILIES = {
    definitions::COMPONENT_CATALOG, definitions::COMPONENT_INVENTORY,
    definitions::ARROW_INVENTORY};

// A stable order matters because the list becomes part of the hashed text.
json::Value sorted_list(const si::RevisionSet& ids) {
  json::Array list;
  for (const std::string& id : ids) list.emplace_back(id);  // the set is in byte order
  return list;
}

// Both members are filled by the same loop, so a head in the list equals the "head" entry of its
// family in the summary.
struct Collected {
  json::Value summary = json::Object{};
  std::vector<std::pair<std::string, std::string>> heads;
};

Collected collect() {
  Collected out;
  for (const std::string_view family : FAMILIES) {
    const si::PackagedSchemaPolicy packaged = si::packaged_schema_policy(family);
    json::Object entry;
    entry["baseline"] = packaged.baseline_revision;
    entry["head"] = packaged.head_revision;
    entry["revisions"] = sorted_list(packaged.all_revisions);
    entry["supported_sources"] = sorted_list(packaged.supported_sources);
    // These come from the family's schema policy, not from the packaged histories, so editing that
    // policy alone also alters the fingerprint.
    entry["known_unsupported"] =
        sorted_list(si::schema_policy_for(family).known_unsupported_revisions);
    out.summary[family] = std::move(entry);
    out.heads.emplace_back(std::string(family), packaged.head_revision);
  }
  return out;
}

}  // namespace

json::Value policy_summary() { return collect().summary; }

std::string policy_fingerprint(const json::Value& summary) {
  return platform::sha256_hex(json::dump_compact(summary));
}

contracts::TargetIdentity target_identity() {
  Collected collected = collect();
  return contracts::TargetIdentity{definitions::get_program_version(),
                                   policy_fingerprint(collected.summary),
                                   std::move(collected.heads)};
}

}  // namespace core::install_preflight
