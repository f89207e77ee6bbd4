#pragma once

// SQLite addresses of the database layer.

#include <string>
#include <string_view>

namespace core::database::engine {

// The address of a database file given as a path: "sqlite:///" and the path
// with forward slashes (read-write), or "sqlite:///file:" + that path +
// "?mode=ro&cached=shared&uri=true" (read-only). Neither made absolute nor
// escaped.
std::string sqlite_url(std::string_view path, bool ro);
// The same for a path given as text: the text is kept unchanged.
std::string sqlite_url_of_text(std::string_view text, bool ro);

}  // namespace core::database::engine
