#include "core/utils/file_tools.hpp"

#include "core/definitions.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/known_folders.hpp"
#include "core/utils/text.hpp"

namespace core::utils {

namespace {

std::string without_blanks(std::string_view text) { return replace_all(text, " ", ""); }

}  // namespace

std::string app_data_dir(bool ensure_exists) {
  const std::string path = platform::known_folders::user_data_dir(
      without_blanks(definitions::PROGRAM_NAME), without_blanks(definitions::PROGRAM_COMPANY_NO_COMMA));
  if (ensure_exists) platform::fs::make_directories(path);
  return path;
}

}  // namespace core::utils
