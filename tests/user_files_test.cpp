// SPDX-License-Identifier: GPL-2.0-or-later
// User files on real directories: first start, the configuration reader,
// paths, the file copy, the player name and the log.
#include <gtest/gtest.h>

#include "base/safe_files.h"
#include "shell/level_pack.h"
#include "shell/startup.h"
#include "shell/speed.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using burk_test::read_file;
using burk_test::write_file;

namespace {

const char DEFAULT_CONFIG[] =
    "background=redbrick.lbm\n"
    "hero=regularguy.lbm\n"
    "enemy=badguy.lbm\n"
    "hidden=spiral.lbm\n"
    "upkey=111\n"
    "downkey=112\n"
    "leftkey=114\n"
    "rightkey=113\n"
    "digleftkey=132\n"
    "digrightkey=134\n";

bool is_dir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The command line's words as the start-up takes them.
int start_options(Game& game, std::vector<std::string> words) {
  words.insert(words.begin(), "burrowkin");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  return parse_options(game, static_cast<int>(words.size()), argv.data());
}

class UserFiles : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override {
    dir = burk_test::enter_temp_dir("user");
    ASSERT_FALSE(dir.empty());
    close_log();
    reset_start_state(game);
  }
  void TearDown() override {
    close_log();
    burk_test::leave_temp_dir();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  std::string dir;
  static void make_data() {
    ASSERT_EQ(mkdir("data", 0755), 0);
    ASSERT_TRUE(write_file("data/levels.bkl", "BURK-the-levels"));
    ASSERT_TRUE(write_file("data/masters.bkl", "BURK-the-masters"));
  }
  static void clear_config() {
    up_key = down_key = left_key = right_key = dig_left_key = dig_right_key = 0;
    for (auto& name : set_file_names) name[0] = 0;
  }
};

TEST_F(UserFiles, FirstStartSetsUpEverything) {
  make_data();
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  EXPECT_TRUE(is_dir("burk"));
  EXPECT_EQ(read_file("burk/levels.bkl"), "BURK-the-levels");
  EXPECT_FALSE(exists("burk/masters.bkl"));
  EXPECT_EQ(read_file("burk/burkrc"), DEFAULT_CONFIG);
  EXPECT_STREQ(game.store.path, "./burk/levels.bkl");
  EXPECT_STREQ(game.store.temp_path, "./burk/levels.new");
  close_log();
  EXPECT_EQ(read_file("BURKINFO.LOG"),
            "No directory ./burk/!!! Setting one up...\n"
            "No ./burk/levels.bkl, setting one up...\n"
            "Trying to copy ./burk...\n"
            "...copied.\n"
            "No ./burk/burkrc, setting one up...\n");

  // A second start keeps the player's files as they are and logs nothing.
  const std::string mine("BURK\0\0\0\0", 8);   // a sound store: nothing to report
  ASSERT_TRUE(write_file("burk/levels.bkl", mine));
  ASSERT_TRUE(write_file("burk/burkrc", "upkey=61\n"));
  ASSERT_TRUE(write_file("BURKINFO.LOG", "old"));
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  EXPECT_EQ(read_file("burk/levels.bkl"), mine);
  EXPECT_EQ(read_file("burk/burkrc"), "upkey=61\n");
  close_log();
  EXPECT_EQ(read_file("BURKINFO.LOG"), "old");

  // -s uses its own store, copied on its first use; -c its own file.
  ASSERT_EQ(start_options(game, {"-s", "-c", "other"}), -1);
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  EXPECT_EQ(read_file("burk/masters.bkl"), "BURK-the-masters");
  EXPECT_EQ(read_file("burk/levels.bkl"), mine);
  EXPECT_EQ(read_file("burk/other"), DEFAULT_CONFIG);
  EXPECT_STREQ(game.store.path, "./burk/masters.bkl");
}

// A damaged store is named at start-up and left exactly as it was.
TEST_F(UserFiles, DamagedStoreIsReportedAtStart) {
  make_data();
  ASSERT_EQ(mkdir("burk", 0700), 0);
  const std::string damaged = std::string("BURK\0\0\0\1\0\0\0\x10\0\0\0\x20", 16);
  ASSERT_TRUE(write_file("burk/levels.bkl", damaged));
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  close_log();
  EXPECT_NE(read_file("BURKINFO.LOG").find("./burk/levels.bkl is damaged: record 0 lies outside the data of the file\n"),
            std::string::npos)
      << read_file("BURKINFO.LOG");
  EXPECT_EQ(read_file("burk/levels.bkl"), damaged);
}

// A set-up that fails, as a death test sees it: the process ends with the
// result as its status (the start itself ends with 1).
void set_up_and_exit(Game& game) { exit(int(set_up_user_files(game))); }
::testing::ExitedWithCode ends_with(UserFilesSetUp result) { return ::testing::ExitedWithCode(int(result)); }

TEST_F(UserFiles, FatalSetUpFailures) {
  // No store anywhere: nothing half-copied is left behind, and standard
  // error names the places searched (the log may be as unwritable).
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::STORE_NOT_COPIED),
              "burrowkin: no level store levels.bkl to copy into ./burk; looked for data/levels.bkl");
  EXPECT_FALSE(exists("burk/levels.bkl"));
  close_log();
  std::string log = read_file("BURKINFO.LOG");
  EXPECT_NE(log.find("Trying to copy ./burk...\nfailed to copy\n"), std::string::npos) << log;

  // A store in data/ that opens but cannot be read: the empty copy goes.
  ASSERT_EQ(mkdir("data", 0755), 0);
  ASSERT_EQ(mkdir("data/levels.bkl", 0755), 0);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::STORE_NOT_COPIED), "");
  EXPECT_FALSE(exists("burk/levels.bkl"));

  // The player's store behind a link to a disk that is not mounted: it
  // cannot be opened or copied over, and the link stays.
  ASSERT_EQ(rmdir("data/levels.bkl"), 0);
  ASSERT_TRUE(write_file("data/levels.bkl", "BURK-the-levels"));
  ASSERT_EQ(symlink("../unmounted/levels.bkl", "burk/levels.bkl"), 0);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::STORE_NOT_COPIED), "");
  char target[64] = "";
  EXPECT_GT(readlink("burk/levels.bkl", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "../unmounted/levels.bkl");
  ASSERT_EQ(unlink("burk/levels.bkl"), 0);
  ASSERT_EQ(unlink("data/levels.bkl"), 0);
  ASSERT_EQ(rmdir("data"), 0);

  // A disk too full for the copy is named as such, not as a missing store.
  make_data();
  ASSERT_TRUE(write_file("data/levels.bkl", "BURK" + std::string(65536, 'x')));
  auto on_a_full_disk = [&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
    set_up_and_exit(game);
  };
  EXPECT_EXIT(on_a_full_disk(), ends_with(UserFilesSetUp::STORE_NOT_COPIED), "burrowkin: cannot write the level store ./burk/levels.bkl in .*: File too large");
  EXPECT_FALSE(exists("burk/levels.bkl"));

  // A store or configuration that is a FIFO or a link to a device: the
  // start ends, saying which file on standard error.
  ASSERT_EQ(mkfifo("burk/levels.bkl", 0600), 0);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::STORE_NOT_A_FILE),
              "burrowkin: the level store ./burk/levels.bkl is not a regular file");
  ASSERT_EQ(unlink("burk/levels.bkl"), 0);
  ASSERT_EQ(symlink("/dev/zero", "burk/levels.bkl"), 0);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::STORE_NOT_A_FILE),
              "burrowkin: the level store ./burk/levels.bkl is not a regular file");
  ASSERT_EQ(unlink("burk/levels.bkl"), 0);
  for (bool fifo : {true, false}) {
    ASSERT_EQ(fifo ? mkfifo("burk/burkrc", 0600) : symlink("/dev/zero", "burk/burkrc"), 0);
    EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::CONFIG_NOT_A_FILE),
                "burrowkin: the configuration file ./burk/burkrc is not a regular file");
    ASSERT_EQ(unlink("burk/burkrc"), 0);
  }

  ASSERT_EQ(start_options(game, {"-c", "no/such"}), -1);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::CONFIG_NOT_CREATED),
              "burrowkin: cannot create the configuration file ./burk/no/such in .*: No such file or directory");
  EXPECT_NE(read_file("BURKINFO.LOG").find("Couldn't create ./burk/no/such\n"), std::string::npos);
}

TEST_F(UserFiles, UserDirectoryThatCannotBeMade) {
  // The working directory is gone, so ./burk cannot be created.
  char here[4096];
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(rmdir(here), 0);
  EXPECT_EXIT(set_up_and_exit(game), ends_with(UserFilesSetUp::NO_USER_DIR),
              "burrowkin: cannot create the user directory ./burk in .*: No such file or directory");
}

TEST_F(UserFiles, ReadConfigCases) {
  std::string long_name(600, 'x');
  // One comment line in front, so that the file is exactly `size` bytes.
  auto sized = [](size_t size, const std::string& text) {
    return "#" + std::string(size - text.size() - 2, '-') + "\n" + text;
  };
  // Whatever a line does not set keeps its default.
  const int UP = SDLK_UP;
  const std::string RED = "redbrick.lbm";
  struct Case {
    const char* what;
    std::string text;
    int up;
    std::string background;
  } cases[] = {
      {"capitals fold to lower case", "UPKEY=113\nBackground=Brick.LBM\n", 0x113, "brick.lbm"},
      {"0x prefix", "upkey=0x113\n", 275, RED},
      {"blanks inside a value kept", "background=my brick.lbm\n", UP, "my brick.lbm"},
      {"comment, leading blank, blank before =", "#upkey=111\n upkey=112\nupkey =112\n", UP, RED},
      {"last line without line feed", "upkey=111", UP, RED},
      {"carriage returns anywhere", "up\r\nkey=1\r11\r\n", UP, RED},
      {"carriage returns ignored", "up\rkey=1\r11\r\n", 0x111, RED},
      {"not hexadecimal", "upkey=zz\n", UP, RED},
      {"a number no key has keeps the default", "upkey=111\nupkey=fffffff\n", 0x111, RED},
      {"later line wins", "upkey=111\nupkey=112\n", 0x112, RED},
      {"unknown keyword", "up=111\nupkeys=111\n", UP, RED},
      {"16th letter drops the keyword, rest read anew", "abcdefghijklmnopupkey=111\n", 0x111, RED},
      {"15 letters is still a keyword", "abcdefghijklmno=1\nupkey=111\n", 0x111, RED},
      {"zero byte ends the file", std::string("upkey=111\n\0background=b\n", 25), 0x111, RED},
      {"a name longer than 255 is refused, not cut", "background=" + long_name + "\n", UP, RED},
      {"a name that is a path is refused", "background=../b.lbm\n", UP, RED},
      {"line ending at byte 4095 applies", sized(4095, "upkey=111\n"), 0x111, RED},
      {"lines after a long one still count", sized(100000, "upkey=111\n"), 0x111, RED},
  };
  ASSERT_EQ(mkdir("burk", 0700), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(write_file("burk/burkrc", c.text));
    clear_config();
    read_config();
    EXPECT_EQ(up_key, c.up);
    EXPECT_EQ(std::string(set_file_names[0]), c.background);
    EXPECT_EQ(dig_left_key, int(SDLK_LCTRL));   // never named: its default
    EXPECT_GT(config_repair_count(), 0) << "the lines not named are said";
  }
  // A missing file: the defaults.
  unlink("burk/burkrc");
  up_key = 42;
  read_config();
  EXPECT_EQ(up_key, UP);
}

TEST_F(UserFiles, WrittenConfigReadsBack) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  set_default_config();
  up_key = SDLK_w;
  snprintf(set_file_names[2], sizeof set_file_names[2], "mine.lbm");
  ASSERT_TRUE(write_config("burk/burkrc"));
  clear_config();
  read_config();
  EXPECT_EQ(up_key, int(SDLK_w));
  EXPECT_EQ(down_key, int(SDLK_DOWN));
  EXPECT_EQ(dig_right_key, int(SDLK_LALT));
  EXPECT_STREQ(set_file_names[0], "redbrick.lbm");
  EXPECT_STREQ(set_file_names[2], "mine.lbm");
  EXPECT_FALSE(write_config("no/such/dir/burkrc"));
}

// The speed line: decimal percent, one of the steps; files from before it
// (without the line) play at normal speed.
TEST_F(UserFiles, SpeedLine) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  struct Case {
    const char* text;
    int speed;
  } cases[] = {
      {"upkey=111\n", NORMAL_SPEED},   {"speed=50\n", 50},    {"SPEED=125\n", 125},
      {"speed=70\nspeed=60\n", 60},    {"speed=71\n", NORMAL_SPEED}, {"speed=fast\n", NORMAL_SPEED},
      {"speed=0x50\n", NORMAL_SPEED},  {"speed=80", NORMAL_SPEED},    // no line feed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(write_file("burk/burkrc", c.text));
    set_game_speed(NORMAL_SPEED);
    read_config();
    EXPECT_EQ(game_speed, c.speed);
  }
  set_default_config();
  set_game_speed(60);
  ASSERT_TRUE(write_config("burk/burkrc"));
  const std::string text = read_file("burk/burkrc");
  EXPECT_EQ(text.substr(text.size() - 9), "speed=60\n") << "after the ten lines";
  set_game_speed(NORMAL_SPEED);
  read_config();
  EXPECT_EQ(game_speed, 60);
  set_default_config();
  EXPECT_EQ(game_speed, NORMAL_SPEED);
}

TEST_F(UserFiles, BuildPath) {
  char out[PATH_SIZE];
  ASSERT_TRUE(build_path(out, sizeof out, "a.lbm", 0));
  EXPECT_STREQ(out, "./burk/a.lbm");
  ASSERT_TRUE(build_path(out, sizeof out, "a.lbm", 1));
  EXPECT_STREQ(out, "data/a.lbm");
  // The installed data comes second; tests run with none.
  EXPECT_FALSE(build_path(out, sizeof out, "a.lbm", 2));
  unsetenv("BURK_TEST_DATA_DIR");
  ASSERT_TRUE(build_path(out, sizeof out, "a.lbm", 2));
  EXPECT_EQ(std::string(out), std::string(BURK_SYSTEM_DATA_DIR) + "/a.lbm");
  setenv("BURK_TEST_DATA_DIR", "/some/data/", 1);
  ASSERT_TRUE(build_path(out, sizeof out, "a.lbm", 2));
  EXPECT_STREQ(out, "/some/data/a.lbm");
  setenv("BURK_TEST_DATA_DIR", "", 1);
  EXPECT_FALSE(build_path(out, sizeof out, "a.lbm", 3));
  EXPECT_FALSE(build_path(out, sizeof out, "a.lbm", -1));
  // Too small: refused, never cut into a different name.
  char small[11];
  EXPECT_TRUE(build_path(small, sizeof small, "abc", 1));   // "data/abc"
  EXPECT_FALSE(build_path(small, sizeof small, "abcdefgh", 0));
  EXPECT_FALSE(build_path(small, sizeof small, "abcdefgh", 1));
  EXPECT_STREQ(small, "");

  // The same search, written out for messages; cut to the buffer.
  char tried[PATH_SIZE];
  setenv("BURK_TEST_DATA_DIR", "/some/data", 1);
  describe_search("a.lbm", 0, tried, sizeof tried);
  EXPECT_EQ(std::string(tried).rfind("./burk/a.lbm, data/a.lbm, /some/data/a.lbm", 0), 0u) << tried;
  describe_search("a.lbm", 1, tried, sizeof tried);
  EXPECT_EQ(std::string(tried).rfind("data/a.lbm, /some/data/a.lbm", 0), 0u) << tried;
  describe_search("a.lbm", 0, small, sizeof small);
  EXPECT_LT(strlen(small), sizeof small);
  setenv("BURK_TEST_DATA_DIR", "", 1);
}

// A pack that cannot be played says which fault it was, and the levels
// played stay the shipped ones.
TEST_F(UserFiles, APackThatDoesNotOpenSaysWhy) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  ASSERT_TRUE(write_file("two words.bkl", std::string("BURK\0\0\0\0", 8)));
  ASSERT_TRUE(write_file("text.bkl", "not a store"));
  char why[PATH_SIZE + 200];
  EXPECT_EQ(open_pack(game, "two words.bkl", why, sizeof why), PackOpen::BAD_NAME) << why;
  EXPECT_EQ(open_pack(game, "text.bkl", why, sizeof why), PackOpen::NOT_SOUND);
  EXPECT_EQ(std::string(why).rfind("it is not a sound level store: ", 0), 0u) << why;
  EXPECT_EQ(reopen_pack(game, "../up", why, sizeof why), PackOpen::NO_SUCH_PACK);
  EXPECT_STREQ(why, "no such pack: ../up");
  // A name never opened has no copy to play.
  EXPECT_EQ(reopen_pack(game, "never", why, sizeof why), PackOpen::NOT_SOUND);
  EXPECT_STREQ(why, "the player's copy is not sound: it cannot be opened");
  EXPECT_EQ(current_pack(game), nullptr);
}

TEST_F(UserFiles, CopyFileResults) {
  std::string big(2500, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7);
  ASSERT_TRUE(write_file("src", big));
  EXPECT_EQ(copy_file("src", "dst"), FileCopy::OK);
  EXPECT_EQ(read_file("dst"), big);
  struct stat st;
  ASSERT_EQ(stat("dst", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  EXPECT_EQ(copy_file("missing", "dst2"), FileCopy::SOURCE_NOT_OPENED);
  EXPECT_FALSE(exists("dst2"));
  EXPECT_EQ(copy_file("src", "no/such/dst"), FileCopy::DESTINATION_NOT_CREATED);
  // Only new files are made: nothing already there is written through.
  EXPECT_EQ(copy_file("src", "dst"), FileCopy::DESTINATION_NOT_CREATED);
  EXPECT_EQ(copy_file("src", "/dev/full"), FileCopy::DESTINATION_NOT_CREATED);
  ASSERT_EQ(symlink("victim", "link"), 0);
  EXPECT_EQ(copy_file("src", "link"), FileCopy::DESTINATION_NOT_CREATED);
  EXPECT_FALSE(exists("victim"));
  // Only regular files are copied: a directory or a FIFO never blocks.
  ASSERT_EQ(mkdir("adir", 0700), 0);
  EXPECT_EQ(copy_file("adir", "dst3"), FileCopy::SOURCE_NOT_OPENED);
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
  EXPECT_EQ(copy_file("fifo", "dst4"), FileCopy::SOURCE_NOT_OPENED);
  // A short write (file size limit).
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileCopy result = copy_file("src", "dst5");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(result, FileCopy::WRITE_FAILED);
}

TEST_F(UserFiles, PlayerNameFile) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  snprintf(player_name, sizeof player_name, "fromenvironment");
  load_player_name();   // no file: unchanged
  EXPECT_STREQ(player_name, "fromenvironment");
  ASSERT_TRUE(write_file("burk/player.nam", "Bob"));
  load_player_name();   // only as many bytes as the file has
  EXPECT_STREQ(player_name, "Bobmenvironment");

  memset(player_name, 0, sizeof player_name);
  memcpy(player_name, "sixteen-letters!", 16);
  save_player_name();
  EXPECT_EQ(read_file("burk/player.nam"), "sixteen-letters!");
  snprintf(player_name, sizeof player_name, "ab");
  save_player_name();
  EXPECT_EQ(read_file("burk/player.nam"), std::string("ab\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
  ASSERT_TRUE(write_file("burk/player.nam", "a-name-longer-than-sixteen"));
  load_player_name();
  EXPECT_STREQ(player_name, "a-name-longer-th");
}

TEST_F(UserFiles, LogStartsFreshAndMarksCutMessages) {
  ASSERT_TRUE(write_file("BURKINFO.LOG", "from the last run\n"));
  log_message("one %d\n", 1);
  log_message("two\n");
  std::string path(PATH_SIZE - 1, 'p');
  log_message("Error renaming %s to %s code was %d", path.c_str(), path.c_str(), -1);
  std::string longer(3000, 'q');
  log_message("%s", longer.c_str());
  close_log();
  std::string log = read_file("BURKINFO.LOG");
  std::string two_paths = "Error renaming " + path + " to " + path + " code was -1";
  std::string cut = std::string(size_t(LOG_LINE_SIZE) - 5, 'q') + "...\n";
  // A message without its line feed gets one: the next never runs on.
  EXPECT_EQ(log, "one 1\ntwo\n" + two_paths + "\n" + cut);
}

}  // namespace

// The browser build saves the user directory after each write of a
// player's file; reading and failed writes are no reason to.
TEST_F(UserFiles, WritesOfThePlayersFilesAreNoted) {
  make_data();
  take_file_writes();
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  EXPECT_TRUE(take_file_writes()) << "the first start set the directory up";
  EXPECT_FALSE(take_file_writes()) << "once per batch";
  ASSERT_EQ(set_up_user_files(game), UserFilesSetUp::READY);
  read_config();
  load_player_name();
  EXPECT_FALSE(take_file_writes()) << "a second start only reads";
  save_player_name();
  EXPECT_TRUE(take_file_writes());
  char path[PATH_SIZE];
  config_path(path, sizeof path);
  ASSERT_TRUE(write_config(path));
  EXPECT_TRUE(take_file_writes());
  EXPECT_FALSE(write_config("no-such-dir/burkrc"));
  EXPECT_FALSE(take_file_writes());
}
