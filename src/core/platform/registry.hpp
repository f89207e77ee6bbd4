#pragma once

// Read-only access to the Windows registry, behind a seam so that the
// settings source can be driven by a fake registry in tests.

#include <cstdint>
#include <optional>
#include <string>

namespace core::platform::registry {

enum class Hive { USERS, LOCAL_MACHINE };

inline constexpr std::uint32_t TYPE_SZ = 1;         // REG_SZ
inline constexpr std::uint32_t TYPE_EXPAND_SZ = 2;  // REG_EXPAND_SZ
inline constexpr std::uint32_t TYPE_DWORD = 4;      // REG_DWORD

struct Value {
  std::uint32_t type = 0;
  // The text of a REG_SZ or REG_EXPAND_SZ value, up to its first NUL and not
  // expanded; empty for every other type.
  std::optional<std::string> text;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens the key for reading and closes it at once. Throws OSError (of the
  // FileNotFoundError kind when the key does not exist).
  virtual void probe_key(Hive hive, const std::string& key_path) const = 0;
  // The value `name` of the key, read with its type; nullopt when the key or
  // the value does not exist. Throws OSError for any other failure.
  virtual std::optional<Value> read_value(Hive hive, const std::string& key_path,
                                          const std::string& name) const = 0;
};

// The system's registry (KEY_READ only, never creating a key). Outside
// Windows there is none: every operation throws OSError.
const Registry& system_registry();

}  // namespace core::platform::registry
