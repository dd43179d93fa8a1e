// SPDX-License-Identifier: GPL-2.0-or-later
// Files that cannot be turned against the player: FIFOs never block, links
// in the way are never written through, read-only stores are not replaced,
// a rewritten store keeps its mode, a crash's leftover is cleared, and the
// configuration reads back everything it wrote.
#include <gtest/gtest.h>

#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
#include "shell/capture.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/speed.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <SDL/SDL.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using burk_test::make_store;
using burk_test::read_file;
using burk_test::write_file;

namespace {

bool exists(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

mode_t mode_of(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs check in a child process; true when it returned true within about
// half a minute (bounded by polls, not by a timed assertion of speed: what
// fails is a check that hangs on the FIFO, not a slow machine).
bool finishes_and_holds(const std::function<bool()>& check) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(check() ? 0 : 1);
  int status = 0;
  for (int poll = 0; poll < 3000; poll++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

const uint8_t ONE[1] = {'Z'};

class FileSafety : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override {
    dir = burk_test::enter_temp_dir("safety");
    ASSERT_FALSE(dir.empty());
    close_log();
    ASSERT_EQ(mkdir("burk", 0700), 0);
    reset_start_state(game);
    name_store(game.store, "burk/levels.bkl");
  }
  void TearDown() override {
    close_log();
    burk_test::leave_temp_dir();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
};

// A FIFO (or any non-regular file) where a file is opened is refused at once.
TEST_F(FileSafety, NothingWaitsOnAFifo) {
  const std::string good = make_store({"abc", "de"});
  struct Case {
    const char* what;
    const char* fifo;
    std::function<bool()> refused;
  } cases[] = {
      {"store read", "burk/levels.bkl",
       [&] {
         uint8_t b[8];
         return read_record(game.store, 0, b, 8) == int(StoreStatus::NOT_REGULAR);
       }},
      {"store write", "burk/levels.bkl", [&] { return write_record(game.store, 0, ONE, 1) == StoreStatus::NOT_REGULAR; }},
      {"store check", "burk/levels.bkl",
       [&] {
         char why[160];
         return check_store(game.store.path, why, sizeof why) == StoreStatus::NOT_REGULAR;
       }},
      {"temporary store", "burk/levels.new", [&] { return write_record(game.store, 0, ONE, 1) == StoreStatus::TEMP_IN_WAY; }},
      {"configuration", "burk/burkrc",
       [] {
         up_key = 42;
         read_config();
         return up_key == SDLK_UP && !write_config("burk/burkrc");
       }},
      {"player name", "burk/player.nam",
       [] {
         snprintf(player_name, sizeof player_name, "kept");
         load_player_name();
         save_player_name();
         return strcmp(player_name, "kept") == 0;
       }},
      {"picture", "burk/pic.lbm", [] { return read_ilbm_path("burk/pic.lbm") == IlbmRead::CANNOT_OPEN; }},
      {"log", "BURKINFO.LOG",
       [] {
         log_message("lost\n");
         return true;
       }},
      {"level names", "burk/levelnames.txt", [] { return read_level_names() >= 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("burk");
    unlink("BURKINFO.LOG");
    ASSERT_EQ(mkdir("burk", 0700), 0);
    if (strcmp(c.fifo, game.store.path) != 0) {
      ASSERT_TRUE(write_file(game.store.path, good));
    }
    ASSERT_EQ(mkfifo(c.fifo, 0600), 0);
    EXPECT_TRUE(finishes_and_holds(c.refused));
    if (strcmp(c.fifo, game.store.path) != 0) {
      EXPECT_EQ(read_file(game.store.path), good);
    }
  }
}

// A link planted where a file is created or replaced is never written
// through; its target stays as it was.
TEST_F(FileSafety, LinksInTheWayAreNotFollowed) {
  const std::string good = make_store({"abc", "de"});
  struct Case {
    const char* what;
    const char* link;
    std::function<void()> act;
  } cases[] = {
      {"temporary store", "burk/levels.new",
       [&] { EXPECT_EQ(write_record(game.store, 0, ONE, 1), StoreStatus::TEMP_IN_WAY); }},
      {"store itself", "burk/levels.bkl", [&] { EXPECT_EQ(write_record(game.store, 0, ONE, 1), StoreStatus::NOT_REGULAR); }},
      {"log", "BURKINFO.LOG", [] { log_message("not into the victim\n"); }},
      {"configuration", "burk/burkrc", [] { EXPECT_FALSE(write_config("burk/burkrc")); }},
      {"configuration's temporary file", "burk/burkrc.new", [] { EXPECT_FALSE(write_config("burk/burkrc")); }},
      {"player name", "burk/player.nam", [] { save_player_name(); }},
      {"saved set's temporary file", "burk/set.lbm.new",
       [] {
         uint8_t cmap[768] = {};
         EXPECT_EQ(write_ilbm("burk/set.lbm", 8, 1, [](int, uint8_t* out) { memset(out, 1, 8); }, cmap), IlbmWrite::CANNOT_CREATE);
       }},
      {"capture", "cap000.lbm",
       [] {
         capture_screen();
         EXPECT_TRUE(exists("cap001.lbm"));
         unlink("cap001.lbm");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file("victim", "precious"));
    unlink(game.store.path);
    if (strcmp(c.link, "burk/levels.bkl") == 0) {
      ASSERT_TRUE(write_file("victim", good));
    } else {
      ASSERT_TRUE(write_file(game.store.path, good));
    }
    close_log();
    unlink(c.link);
    ASSERT_EQ(symlink((dir + "/victim").c_str(), c.link), 0);
    const std::string before = read_file("victim");
    close_log();
    c.act();
    close_log();
    EXPECT_EQ(read_file("victim"), before);
    if (strcmp(c.link, "burk/levels.bkl") != 0) {
      EXPECT_EQ(read_file(game.store.path), good);
    }
    unlink(c.link);
  }
}

// A temporary file that a crash left behind is ours: the next write clears it.
TEST_F(FileSafety, StaleTemporaryFilesAreCleared) {
  ASSERT_TRUE(write_file(game.store.path, make_store({"abc"})));
  ASSERT_TRUE(write_file(game.store.temp_path, "half a store from a crash"));
  EXPECT_EQ(write_record(game.store, 0, ONE, 1), StoreStatus::OK);
  EXPECT_FALSE(exists(game.store.temp_path));
  uint8_t b[4];
  EXPECT_EQ(read_record(game.store, 0, b, 4), 1);
  ASSERT_TRUE(write_file("burk/burkrc.new", "stale"));
  set_default_config();
  EXPECT_TRUE(write_config("burk/burkrc"));
  EXPECT_FALSE(exists("burk/burkrc.new"));
}

// A store that may not be written is refused, not replaced; a rewritten
// store keeps its mode.
TEST_F(FileSafety, StoreModeIsRespected) {
  const std::string good = make_store({"abc", "de"});
  ASSERT_TRUE(write_file(game.store.path, good));
  ASSERT_EQ(chmod(game.store.path, 0444), 0);
  EXPECT_EQ(write_record(game.store, 0, ONE, 1), StoreStatus::READ_ONLY);
  EXPECT_EQ(read_file(game.store.path), good);
  EXPECT_EQ(mode_of(game.store.path), 0444u);
  EXPECT_FALSE(exists(game.store.temp_path));
  for (mode_t mode : {0640u, 0604u, 0600u}) {
    ASSERT_EQ(chmod(game.store.path, mode), 0);
    EXPECT_EQ(write_record(game.store, 1, ONE, 1), StoreStatus::OK);
    EXPECT_EQ(mode_of(game.store.path), mode);
  }
}

// Everything the writer can write reads back: the longest set names and
// the largest key numbers included.
TEST_F(FileSafety, ConfigurationRoundTripWithTheLongestValues) {
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789._-";
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < SET_NAME_MAX; i++) set_file_names[k][i] = letters[(i * 7 + k) % (sizeof letters - 1)];
    set_file_names[k][SET_NAME_MAX] = 0;
  }
  int* keys[] = {&up_key, &down_key, &left_key, &right_key, &dig_left_key, &dig_right_key};
  for (int k = 0; k < 6; k++) *keys[k] = int(SDLK_LAST) - 1 - k;
  char saved_names[4][SET_NAME_MAX + 1];
  memcpy(saved_names, set_file_names, sizeof saved_names);
  set_game_speed(SPEED_PERCENTS[SPEED_STEPS - 1]);
  ASSERT_TRUE(write_config("burk/burkrc"));
  EXPECT_GT(read_file("burk/burkrc").size(), 1023u) << "longer than the old reader took in";
  EXPECT_EQ(config_repair_count(), 0);
  for (int k = 0; k < 4; k++) set_file_names[k][0] = 0;
  for (int* key : keys) *key = 0;
  set_game_speed(NORMAL_SPEED);
  read_config();
  EXPECT_EQ(game_speed, SPEED_PERCENTS[SPEED_STEPS - 1]);
  set_game_speed(NORMAL_SPEED);
  for (int k = 0; k < 4; k++) EXPECT_STREQ(set_file_names[k], saved_names[k]) << k;
  for (int k = 0; k < 6; k++) EXPECT_EQ(*keys[k], int(SDLK_LAST) - 1 - k) << k;
  EXPECT_EQ(mode_of("burk/burkrc"), 0600u);
}

}  // namespace
