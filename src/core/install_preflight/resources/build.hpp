#pragma once

// The build-time producers of the target manifest and of the release history.
// No command of the program calls them; the build's manifest tool does.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/install_preflight/resources/document.hpp"
#include "core/utils/json.hpp"

namespace core::install_preflight::resources {

// The release history as its file holds it: members in document order, a
// repeated name in its first place with its last value.
using History = document::Document;

// Reads the text of a release history (UTF-8; a leading byte-order mark is
// skipped). ValueError for text that is not UTF-8 or not JSON as Python's
// json module reads it (NaN, Infinity and lone surrogate escapes refused).
History read_history(std::string_view text);

// Refuses a release history that breaks its format (ResourceManifestError).
void validate_history(const History& history);

// Target manifest from a built dist plus the checked-in release history.
core::utils::json::Value build_manifest(const std::string& dist, const History& history,
                                        const std::string& target_version);

// Exact SHA-256 of every file in the final dist; refuses links and gaps.
std::map<std::string, std::string> payload_digests(const std::string& dist);

// Normalized ownership digests for one tree's shipped (path, bytes) pairs.
std::map<std::string, std::vector<std::string>> history_entries(
    const std::vector<std::pair<std::string, std::string>>& files);

// The file bytes of a mapping: members sorted at every level, two blanks of
// indentation per level, ASCII only, one final line feed.
std::string canonical_json(const core::utils::json::Value& data);

}  // namespace core::install_preflight::resources
