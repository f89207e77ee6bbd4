/*
 * Combines the hashes of name and path, folding the path first on Windows so that equal attributes
 * also hash equal.
 */
#include "core/database/dtos.hpp"

#include <functional>

namespace core::database::dtos {

std::size_t DbAttributesHash::operator()(const DbAttributes& a) const {
#ifdef _WIN32
  const std::string path = platform::fold_path_case(a.db_path);
#else
  const std::string& path = a.db_path;
#endif
  return std::hash<std::string>{}(a.db_name) * 31 + std::hash<std::string>{}(path);
}

}  // namespace core::database::dtos
