/*
 * Checks how a family's configured database path is found and decoded. The decoding rules for
 * stored text are tested alone, then through a source backed by a shared in-memory mapping, and
 * then through the registry source. The registry source gets a fake registry that can hold keys,
 * deny them and log reads, which covers the order of the four locations and the cases that stop
 * the search. A last test, run only on Windows, writes real values and reads them back through the
 * user's hive.
 */
#include "core/install_preflight/settings_source.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "core/platform/process_identity.hpp"
#include "core/platform/system_messages.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace ss = core::install_preflight::settings_source;
namespace reg = core::platform::registry;
using ss::SettingState;
using ss::SettingValue;

namespace {

// Key paths under the users hive start with this id; those under the machine hive do not.
constexpr const char* kSid = "S-1-5-21-1-2-3-1001";

// A registry of named keys. A key exists when it is listed or lies on the way
// to a listed key; `denied` keys fail with access denied.
class FakeRegistry final : public reg::Registry {
 public:
  struct Key {
    reg::Hive hive;
    std::string path;
    // Ordering by hive, then path, is what lets Key serve in the map and the set below; equal
    // paths in different hives stay separate keys.
    bool operator<(const Key& o) const { return std::tie(hive, path) < std::tie(o.hive, o.path); }
  };

  // Creates the key if needed and replaces an earlier value of the same name.
  void put(reg::Hive hive, const std::string& key, const std::string& name, reg::Value value) {
    values_[{hive, key}][name] = std::move(value);
  }
  void put_text(reg::Hive hive, const std::string& key, std::string text,
                std::uint32_t type = reg::TYPE_SZ) {
    put(hive, key, "db_path", {type, std::move(text)});
  }
  // Indexing the map is enough: it inserts the key with no values, so the key exists while reads
  // from it find nothing.
  void add_key(reg::Hive hive, const std::string& key) { values_[{hive, key}]; }
  // Applies to this exact path and not to the keys below it. The key need not have been added.
  void deny(reg::Hive hive, const std::string& key) { denied_.insert({hive, key}); }

  void probe_key(reg::Hive hive, const std::string& key_path) const override {
    // Denial is tested first, so a denied key fails with code 5 whether or not it exists. Code 2
    // stands for a missing key; the tests see the two as PermissionError and FileNotFoundError.
    if (denied_.count({hive, key_path})) core::utils::throw_winerror(5);
    if (!exists(hive, key_path)) core::utils::throw_winerror(2);
  }

  std::optional<reg::Value> read_value(reg::Hive hive, const std::string& key_path,
                                       const std::string& name) const override {
    // Logged before the denial is tested, so a refused read is in the list too.
    reads.push_back(key_path);
    if (denied_.count({hive, key_path})) core::utils::throw_winerror(5);
    const auto it = values_.find({hive, key_path});
    // A missing key and a missing value both give an empty result; only denial throws.
    if (it == values_.end()) return std::nullopt;
    const auto v = it->second.find(name);
    if (v == it->second.end()) return std::nullopt;
    return v->second;
  }

  mutable std::vector<std::string> reads;

 private:
  bool exists(reg::Hive hive, const std::string& key_path) const {
    for (const auto& [key, _] : values_) {
      // The added backslash limits the match to whole path parts: a listed key Software\x makes
      // Software exist, but not Soft.
      if (key.hive == hive && (key.path == key_path || key.path.rfind(key_path + "\\", 0) == 0)) return true;
    }
    return false;
  }

  std::map<Key, std::map<std::string, reg::Value>> values_;
  std::set<Key> denied_;
};

// The four places for one family, in the order they are searched: the user's application key, the
// user's organisation defaults, then the same two for the machine.
const std::string kUser = std::string(kSid) + "\\Software\\Vexlo Software LLC\\Vexlo\\ComponentCatalog";
const std::string kUserOrg =
    std::string(kSid) + "\\Software\\Vexlo Software LLC\\OrganizationDefaults\\ComponentCatalog";
const std::string kMachine = "Software\\Vexlo Software LLC\\Vexlo\\ComponentCatalog";
const std::string kMachineOrg = "Software\\Vexlo Software LLC\\OrganizationDefaults\\ComponentCatalog";

}  // namespace

TEST(DecodeQtString, Rules) {
  struct Case {
    std::string text;
    SettingValue expected;
  };
  // The length is given because the constructor would otherwise stop at the NUL; C, colon,
  // backslash, a, NUL and b make 6.
  const std::string nul("C:\\a\0b", 6);
  // A leading "@@" stands for one literal "@", and any other leading "@" marks a serialised value.
  // The escaped form is settled before the NUL test, which is why "@@x", NUL, "y" is present with
  // its NUL while the plain text with a NUL is invalid. Spaces, percent names and empty text come
  // through unchanged.
  const Case cases[] = {
      {"@@C:\\data\\a.db", {SettingState::PRESENT, "@C:\\data\\a.db", {}, {}}},
      {"@@", {SettingState::PRESENT, "@", {}, {}}},
      {std::string("@@x\0y", 5), {SettingState::PRESENT, std::string("@x\0y", 4), {}, {}}},
      {"@Variant(abc)", {SettingState::INVALID, {}, "Value is a serialized non-path variant.", {}}},
      {"@", {SettingState::INVALID, {}, "Value is a serialized non-path variant.", {}}},
      {nul, {SettingState::INVALID, {}, "Value contains NUL.", {}}},
      {"", {SettingState::PRESENT, "", {}, {}}},
      {" C:\\a.db ", {SettingState::PRESENT, " C:\\a.db ", {}, {}}},
      {"%LOCALAPPDATA%\\a.db", {SettingState::PRESENT, "%LOCALAPPDATA%\\a.db", {}, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ss::decode_qt_string(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(ss::value_of(SettingState::UNREADABLE), "unreadable");
}

TEST(MappingSettingsSource, Entries) {
  // The entries show the three kinds a mapping can hold: a finished value is returned as it is,
  // with its source; plain text goes through the same decoding as registry text; and monostate
  // reads as not set.
  auto mapping = std::make_shared<ss::MappingSettingsSource::Mapping>();
  (*mapping)["ComponentCatalog"] = SettingValue{SettingState::PRESENT, "C:\\x.db", {}, "machine"};
  (*mapping)["ComponentInventory"] = std::string("@Variant(x)");
  (*mapping)["ArrowInventory"] = std::monostate{};
  const ss::MappingSettingsSource source(mapping);
  EXPECT_EQ(source.read_db_path("ComponentCatalog"), (SettingValue{SettingState::PRESENT, "C:\\x.db", {}, "machine"}));
  EXPECT_EQ(source.read_db_path("ComponentInventory"),
            (SettingValue{SettingState::INVALID, {}, "Value is a serialized non-path variant.", {}}));
  EXPECT_EQ(source.read_db_path("ArrowInventory"), SettingValue{});
  EXPECT_EQ(source.read_db_path("Unknown"), SettingValue{});
  // The mapping is shared: a later change is seen.
  (*mapping)["ArrowInventory"] = std::string("D:\\a.db");
  EXPECT_EQ(source.read_db_path("ArrowInventory"), (SettingValue{SettingState::PRESENT, "D:\\a.db", {}, {}}));
}

TEST(WindowsRegistrySettingsSource, Locations) {
  FakeRegistry fake;
  const ss::WindowsRegistrySettingsSource source(kSid, std::nullopt, std::nullopt, fake);
  const auto locations = source.locations();
  // Fatal on another size, because the entries are indexed below.
  ASSERT_EQ(locations.size(), 4u);
  EXPECT_EQ(locations[0].key_path, std::string(kSid) + "\\Software\\Vexlo Software LLC\\Vexlo");
  EXPECT_EQ(locations[1].key_path, std::string(kSid) + "\\Software\\Vexlo Software LLC\\OrganizationDefaults");
  EXPECT_EQ(locations[2].key_path, "Software\\Vexlo Software LLC\\Vexlo");
  EXPECT_EQ(locations[3].key_path, "Software\\Vexlo Software LLC\\OrganizationDefaults");
  EXPECT_EQ(locations[0].hive, reg::Hive::USERS);
  EXPECT_EQ(locations[3].hive, reg::Hive::LOCAL_MACHINE);
  const std::vector<std::string> labels = {locations[0].label, locations[1].label, locations[2].label,
                                           locations[3].label};
  EXPECT_EQ(labels, (std::vector<std::string>{"user", "user-org", "machine", "machine-org"}));
  // Given names replace the default organisation and application in the path.
  const ss::WindowsRegistrySettingsSource other(kSid, "Org", "App", fake);
  EXPECT_EQ(other.locations()[0].key_path, std::string(kSid) + "\\Software\\Org\\App");
}

TEST(WindowsRegistrySettingsSource, FourLocationLookup) {
  using H = reg::Hive;
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> setup;
    SettingValue expected;
  };
  // Adds a key below the user's Software key, which makes that key exist. Without it the lookup
  // ends with the hive unavailable and no location is searched.
  const auto hive_loaded = [](FakeRegistry& r) { r.add_key(H::USERS, std::string(kSid) + "\\Software\\Microsoft"); };
  // The first location that has a db_path decides, even if its value is invalid, and a denied key
  // ends the search too. In the case of the unloaded hive a machine value exists and is still not
  // used, since it could hide a setting of the user's that cannot be seen.
  const std::vector<Case> cases = {
      {"never ran", hive_loaded, SettingValue{}},
      {"hive not loaded",
       [](FakeRegistry& r) { r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db"); },
       {SettingState::UNREADABLE, {}, "User registry hive unavailable: FileNotFoundError", "user"}},
      {"hive denied",
       [](FakeRegistry& r) {
         // The key is present, so the expected PermissionError comes from the denial and not from
         // a missing hive.
         r.add_key(H::USERS, std::string(kSid) + "\\Software\\x");
         r.deny(H::USERS, std::string(kSid) + "\\Software");
       },
       {SettingState::UNREADABLE, {}, "User registry hive unavailable: PermissionError", "user"}},
      {"user key", [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::USERS, kUser, "C:\\u.db"); },
       {SettingState::PRESENT, "C:\\u.db", {}, "user"}},
      {"user organisation defaults",
       [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::USERS, kUserOrg, "C:\\uo.db"); },
       {SettingState::PRESENT, "C:\\uo.db", {}, "user-org"}},
      {"machine key", [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db"); },
       {SettingState::PRESENT, "C:\\m.db", {}, "machine"}},
      {"machine organisation defaults only",
       [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::LOCAL_MACHINE, kMachineOrg, "C:\\mo.db"); },
       {SettingState::PRESENT, "C:\\mo.db", {}, "machine-org"}},
      {"user wins over machine",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         r.put_text(H::USERS, kUser, "C:\\u.db");
         r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db");
       },
       {SettingState::PRESENT, "C:\\u.db", {}, "user"}},
      {"a DWORD decides",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         // A value that is not text has no text to carry, only its type number. The valid machine
         // value below must not replace it.
         r.put(H::USERS, kUser, "db_path", {reg::TYPE_DWORD, std::nullopt});
         r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db");
       },
       {SettingState::INVALID, {}, "Unexpected registry value type 4.", "user"}},
      {"family key without db_path",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         // The key exists but has no db_path, which counts as not set here, so the search goes on
         // to the organisation defaults.
         r.put(H::USERS, kUser, "other", {reg::TYPE_SZ, "x"});
         r.put_text(H::USERS, kUserOrg, "C:\\uo.db");
       },
       {SettingState::PRESENT, "C:\\uo.db", {}, "user-org"}},
      {"user family key denied",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         // The expected detail uses the system's own message for code 5, so it does not depend on
         // the system's language.
         r.deny(H::USERS, kUser);
         r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db");
       },
       {SettingState::UNREADABLE, {}, "PermissionError: [WinError 5] " + core::platform::winerror_message(5), "user"}},
      {"expandable text unexpanded",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         r.put_text(H::USERS, kUser, "%LOCALAPPDATA%\\a.db", reg::TYPE_EXPAND_SZ);
       },
       {SettingState::PRESENT, "%LOCALAPPDATA%\\a.db", {}, "user"}},
      {"escaped at sign",
       [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::USERS, kUser, "@@D:\\x.db"); },
       {SettingState::PRESENT, "@D:\\x.db", {}, "user"}},
      {"serialised variant in the user key is not replaced",
       [&](FakeRegistry& r) {
         hive_loaded(r);
         r.put_text(H::USERS, kUser, "@ByteArray(x)");
         r.put_text(H::LOCAL_MACHINE, kMachine, "C:\\m.db");
       },
       {SettingState::INVALID, {}, "Value is a serialized non-path variant.", "user"}},
      {"empty text", [&](FakeRegistry& r) { hive_loaded(r); r.put_text(H::USERS, kUser, ""); },
       {SettingState::PRESENT, "", {}, "user"}},
      {"binary value", [&](FakeRegistry& r) { hive_loaded(r); r.put(H::USERS, kUser, "db_path", {3, std::nullopt}); },
       {SettingState::INVALID, {}, "Unexpected registry value type 3.", "user"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, so keys and denials do not carry over.
    FakeRegistry fake;
    c.setup(fake);
    const ss::WindowsRegistrySettingsSource source(kSid, std::nullopt, std::nullopt, fake);
    EXPECT_EQ(source.read_db_path("ComponentCatalog"), c.expected);
  }
}

TEST(WindowsRegistrySettingsSource, DeniedLocationStopsTheSearch) {
  FakeRegistry fake;
  fake.add_key(reg::Hive::USERS, std::string(kSid) + "\\Software\\x");
  // The first location is readable but empty and the second is denied, so the search must get past
  // one and stop at the other.
  fake.deny(reg::Hive::USERS, kUserOrg);
  fake.put_text(reg::Hive::LOCAL_MACHINE, kMachine, "C:\\m.db");
  const ss::WindowsRegistrySettingsSource source(kSid, std::nullopt, std::nullopt, fake);
  const auto v = source.read_db_path("ComponentCatalog");
  EXPECT_EQ(v.state, SettingState::UNREADABLE);
  EXPECT_EQ(v.source, "user-org");
  // Only the start is compared, because the rest is the system's message text.
  EXPECT_EQ(v.detail.value_or("").rfind("PermissionError: ", 0), 0u);
  // The machine keys are not in the list, so the value stored there was not even looked at.
  EXPECT_EQ(fake.reads, (std::vector<std::string>{kUser, kUserOrg}));
}

// Against the system's registry (Wine's on the Windows leg): values written
// with the registry tool under HKCU are read back under HKEY_USERS\<sid>.
TEST(WindowsRegistrySettingsSource, SystemRegistry) {
#ifndef _WIN32
  GTEST_SKIP() << "there is no registry here";
#else
  const std::string sid = core::platform::process_identity::own_identity().sid;
  // The random number keeps the keys of separate runs apart, and the delete below removes this
  // organisation's keys alone.
  const std::string org = "VxlTestOrg" + std::to_string(std::random_device{}());
  const std::string base = "HKCU\\Software\\" + org + "\\Vexlo\\";
  const auto reg_add = [](const std::string& key, const std::string& type, const std::string& data) {
    const std::string command =
        "reg add \"" + key + "\" /v db_path /t " + type + " /d \"" + data + "\" /f >NUL 2>&1";
    // Returns the status of the command; the callers expect 0.
    return std::system(command.c_str());
  };
  ASSERT_EQ(reg_add(base + "ComponentCatalog", "REG_SZ", "C:\\data\\c.db"), 0);
  ASSERT_EQ(reg_add(base + "ComponentInventory", "REG_DWORD", "7"), 0);
  // The variable has to be unset: the command shell leaves an unknown name between percent signs
  // as it is, so the literal text reaches the registry.
  ASSERT_EQ(reg_add(base + "ArrowInventory", "REG_EXPAND_SZ", "%VXL_UNSET_VARIABLE%\\a.db"), 0);
  const ss::WindowsRegistrySettingsSource source(sid, org);
  const auto catalog = source.read_db_path("ComponentCatalog");
  const auto inventory = source.read_db_path("ComponentInventory");
  const auto arrows = source.read_db_path("ArrowInventory");
  const auto other = source.read_db_path("Other");
  // No hive is loaded for this made-up id, so the lookup has to report it as unavailable and not
  // as merely unset.
  const ss::WindowsRegistrySettingsSource stranger("S-1-5-21-9-9-9-9", org);
  const auto unloaded = stranger.read_db_path("ComponentCatalog");
  // All reads come before this, with their results kept in variables, because it deletes the keys
  // they depend on.
  std::system(("reg delete \"HKCU\\Software\\" + org + "\" /f >NUL 2>&1").c_str());

  EXPECT_EQ(catalog, (SettingValue{SettingState::PRESENT, "C:\\data\\c.db", {}, "user"}));
  EXPECT_EQ(inventory, (SettingValue{SettingState::INVALID, {}, "Unexpected registry value type 4.", "user"}));
  EXPECT_EQ(arrows, (SettingValue{SettingState::PRESENT, "%VXL_UNSET_VARIABLE%\\a.db", {}, "user"}));
  // Nothing was written for this name, so a loaded hive without the key gives the plain default
  // value.
  EXPECT_EQ(other, SettingValue{});
  EXPECT_EQ(unloaded,
            (SettingValue{SettingState::UNREADABLE, {}, "User registry hive unavailable: FileNotFoundError", "user"}));
#endif
}
