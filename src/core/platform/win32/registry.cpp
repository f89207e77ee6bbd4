/*
 * Reads the registry through a Registry implementation that never writes. Each call opens its key
 * afresh and closes it through Key on every way out, so the shared object from system_registry
 * holds no state between calls. read_value treats a missing key or value as an empty result, while
 * probe_key throws for a missing key too.
 */
#include "core/platform/registry.hpp"
#include "core/platform/native_text.hpp"

#include <windows.h>

#include <string_view>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace core::platform::registry {

namespace {

std::wstring wide(std::string_view text) {
  refuse_embedded_nul(text);
  const std::u16string u = utils::to_utf16(text);
  return std::wstring(u.begin(), u.end());
}

HKEY root_of(Hive hive) { return hive == Hive::USERS ? HKEY_USERS : HKEY_LOCAL_MACHINE; }

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Meant for an empty Key: a handle already held would be overwritten without being closed.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Opens for reading only: no registry-view flag, never created.
LSTATUS open_key(Hive hive, const std::string& key_path, Key& key) {
  return RegOpenKeyExW(root_of(hive), wide(key_path).c_str(), 0, KEY_READ, key.out());
}

bool is_not_found(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

class SystemRegistry final : public Registry {
 public:
  void probe_key(Hive hive, const std::string& key_path) const override {
    Key key;
    const LSTATUS status = open_key(hive, key_path, key);
    if (status != ERROR_SUCCESS) utils::throw_winerror(static_cast<unsigned long>(status));
  }

  std::optional<Value> read_value(Hive hive, const std::string& key_path,
                                  const std::string& name) const override {
    Key key;
    LSTATUS status = open_key(hive, key_path, key);
    if (is_not_found(status)) return std::nullopt;
    if (status != ERROR_SUCCESS) utils::throw_winerror(static_cast<unsigned long>(status));
    const std::wstring value_name = wide(name);
    std::vector<BYTE> data(256);
    DWORD type = 0;
    for (;;) {
      // `size` is both input and output, so it is set to the full capacity before each attempt.
      DWORD size = static_cast<DWORD>(data.size());
      status = RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, data.data(), &size);
      if (status == ERROR_MORE_DATA) {
        // `size` now holds the bytes needed: a 600-byte value gives a 602-byte buffer. The loop
        // repeats in case the value grew meanwhile.
        data.resize(static_cast<std::size_t>(size) + 2);
        continue;
      }
      if (is_not_found(status)) return std::nullopt;
      if (status != ERROR_SUCCESS) utils::throw_winerror(static_cast<unsigned long>(status));
      data.resize(size);
      break;
    }
    Value value;
    value.type = type;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // Units are put together from bytes, low byte first, so 0x41 0x00 gives "A"; an odd last
      // byte is ignored.
      std::u16string text(data.size() / 2, u'\0');
      for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
      }
      // Stored strings may or may not end with a NUL, so the text is cut at the first one if there
      // is any.
      const std::size_t nul = text.find(u'\0');
      if (nul != std::u16string::npos) text.resize(nul);
      value.text = utils::from_utf16(text);
    }
    // For types other than the two string ones, only the type is filled in.
    return value;
  }
};

}  // namespace

const Registry& system_registry() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const SystemRegistry registry;
  return registry;
}

}  // namespace core::platform::registry
