// SPDX-License-Identifier: GPL-2.0-or-later
// The player's directory: found from HOME, made with mode 0700, and every
// way it cannot be used told with its path.
#include <gtest/gtest.h>

#include "base/player_dir.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PlayerDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = getenv("HOME");
    saved_home = home ? home : "";
    had_home = home != nullptr;
    dir = burk_test::enter_temp_dir("player");
  }
  void TearDown() override {
    if (had_home) setenv("HOME", saved_home.c_str(), 1);
    else unsetenv("HOME");
    burk_test::leave_temp_dir();
    std::filesystem::remove_all(dir);
  }
  std::string dir, saved_home;
  bool had_home = false;
};

}  // namespace

TEST_F(PlayerDir, PathFromHome) {
  char out[256], why[256];
  const struct {
    const char* home;
    const char* path;
  } cases[] = {{"/home/ann", "/home/ann/.burrowkin"}, {"/home/ann/", "/home/ann/.burrowkin"}, {"/", "/.burrowkin"}};
  for (const auto& c : cases) {
    setenv("HOME", c.home, 1);
    ASSERT_TRUE(player_dir_path(out, sizeof out, why, sizeof why)) << c.home;
    EXPECT_STREQ(out, c.path);
  }
  // No HOME: the password entry's home, still ending in .burrowkin.
  unsetenv("HOME");
  if (player_dir_path(out, sizeof out, why, sizeof why)) {
    std::string p = out;
    EXPECT_EQ(p.substr(p.size() - 11), "/.burrowkin") << p;
  }
  // Too long for the buffer: refused, not cut.
  setenv("HOME", std::string(300, 'h').c_str(), 1);
  EXPECT_FALSE(player_dir_path(out, sizeof out, why, sizeof why));
  EXPECT_STREQ(out, "");
  EXPECT_NE(std::string(why).find("too long"), std::string::npos) << why;
}

TEST_F(PlayerDir, MadeOnceWithMode0700) {
  char why[512];
  std::string p = dir + "/.burrowkin";
  ASSERT_TRUE(make_player_dir(p.c_str(), why, sizeof why)) << why;
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // There already, with the player's own mode: used as it is.
  ASSERT_EQ(chmod(p.c_str(), 0750), 0);
  EXPECT_TRUE(make_player_dir(p.c_str(), why, sizeof why)) << why;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST_F(PlayerDir, UnusableDirectoriesSayWhy) {
  ASSERT_TRUE(burk_test::write_file("file", "x"));
  const struct {
    std::string path, message;
  } cases[] = {
      {dir + "/no/such", "cannot create " + dir + "/no/such: No such file or directory"},
      {dir + "/file", dir + "/file is not a directory"},
      {dir + "/file/x", "cannot create " + dir + "/file/x: Not a directory"},
  };
  for (const auto& c : cases) {
    char why[512] = "";
    EXPECT_FALSE(make_player_dir(c.path.c_str(), why, sizeof why)) << c.path;
    EXPECT_EQ(why, c.message);
  }
}
