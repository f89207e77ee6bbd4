#include "core/utils/file_tools.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/platform/fs.hpp"
#include "core/platform/known_folders.hpp"
#include "support/scratch_dir.hpp"

namespace fs = core::platform::fs;
using core::utils::app_data_dir;

namespace {

#ifndef _WIN32
// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};
#endif

}  // namespace

TEST(AppDataDir, WindowsLayout) {
  if (!test_support::kWindowsBuild) GTEST_SKIP() << "the Local AppData layout is Windows's";
  const std::string dir = app_data_dir(false);
  EXPECT_TRUE(fs::is_absolute(dir)) << dir;
  EXPECT_EQ(fs::file_name(dir), "Vexlo");
  EXPECT_EQ(fs::file_name(fs::parent_path(dir)), "VexloSoftwareLLC");
  EXPECT_EQ(fs::parent_path(fs::parent_path(dir)), fs::normalize_text(core::platform::known_folders::local_app_data()));
  EXPECT_EQ(app_data_dir(false), dir);
}

#ifndef _WIN32
TEST(AppDataDir, XdgDataHomeAndCreationOnRequest) {
  test_support::ScratchDir dir;
  const std::string xdg = dir.path("xdg");
  {
    ScopedEnv env("XDG_DATA_HOME", xdg.c_str());
    EXPECT_EQ(app_data_dir(false), fs::join(xdg, "Vexlo"));
    EXPECT_FALSE(fs::lstat_if_exists(xdg));  // nothing created
    EXPECT_EQ(app_data_dir(), fs::join(xdg, "Vexlo"));
    EXPECT_TRUE(fs::stat(fs::join(xdg, "Vexlo")).is_directory());
    EXPECT_EQ(app_data_dir(true), fs::join(xdg, "Vexlo"));  // present is fine
  }
  {
    ScopedEnv env("XDG_DATA_HOME", "  ");
    ScopedEnv home("HOME", dir.path("home").c_str());
    EXPECT_EQ(app_data_dir(false), dir.path("home/.local/share/Vexlo"));
    EXPECT_FALSE(fs::lstat_if_exists(dir.path("home")));
  }
}
#endif
