#include "core/database/engine.hpp"

#include "core/platform/fs.hpp"

namespace core::database::engine {

std::string sqlite_url_of_text(std::string_view text, bool ro) {
  if (ro) return "sqlite:///file:" + std::string(text) + "?mode=ro&cached=shared&uri=true";
  return "sqlite:///" + std::string(text);
}

std::string sqlite_url(std::string_view path, bool ro) {
  std::string text(path);
  for (char& c : text) {
    if (platform::fs::is_separator(c)) c = '/';
  }
  return sqlite_url_of_text(text, ro);
}

}  // namespace core::database::engine
