// SPDX-License-Identifier: GPL-2.0-or-later
// Crash safety of the store writes: burrowkin-tool is stopped at each of
// its file system calls in turn (killed, or the call made to fail) while it
// stores a layout and deletes its movie; the store must then be the old one
// or the new one, whole, never a mix, and the next write leaves no
// temporary file behind. Two writers on one store, one stopped at each of
// its calls while the other runs: both changes land, or the second is
// refused as busy, and the store is whole throughout. Also: solve --write
// ended at any call leaves nothing behind.
#include <gtest/gtest.h>

#include "play/field.h"
#include "shell/game.h"
#include "play/level_text.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using burk_test::read_file;
using burk_test::write_file;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

struct ShimRun {
  int status;   // exit status, or -1 when ended by a signal
  std::string err;
};

// The tool under the shim; shim holds the BURK_SHIM_* settings.
ShimRun shimmed_tool(const std::string& shim, const std::vector<std::string>& args) {
  const char* asan = getenv("ASAN_OPTIONS");
  // The shim comes before the sanitizer runtime in the library order.
  std::string asan_options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
  std::string cmd = "timeout 60 env " + shim + " 'ASAN_OPTIONS=" + asan_options + "' 'LD_PRELOAD=" +
                    BURK_SYSCALL_SHIM + "' '" + burk_test::binary_dir() + "/burrowkin-tool'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >shim.out 2>shim.err </dev/null";
  int raw = system(cmd.c_str());
  int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (status >= 128 || status == 124) status = -1;   // a signal, seen through env or timeout
  return {status, read_file("shim.err")};
}

using burk_test::appears;
using burk_test::finished;
using burk_test::shimmed_tool_started;

class CrashSafety : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override { dir = burk_test::enter_temp_dir("crash"); }
  void TearDown() override { burk_test::leave_temp_dir(); }
  std::string dir;
};

TEST_F(CrashSafety, ImportKilledOrFailingAtEveryCallLeavesOldOrNewStore) {
  // Three levels with movies; level 2 gets a new layout and loses its movie.
  const std::string layout(reinterpret_cast<const char*>(BUILTIN_LEVEL), PACKED_LEVEL_SIZE);
  const std::string movie(reinterpret_cast<const char*>(BUILTIN_MOVIE), BUILTIN_MOVIE_LENGTH);
  std::string movie2 = movie, movie3 = movie;
  movie2[4] = 'b';
  movie3[4] = 'c';
  const std::string old_store = burk_test::make_store({layout, movie, layout, movie2, layout, movie3});
  const std::string level = burk_test::source_dir() + "/tests/fixtures/needs_dig.txt";
  const std::vector<std::string> import = {"import", "2", level, "--force", "--store", "s.bkl"};

  ASSERT_TRUE(write_file("s.bkl", old_store));
  ShimRun clean = shimmed_tool("BURK_SHIM_COUNT_FILE=count", import);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string new_store = read_file("s.bkl");
  ASSERT_NE(new_store, old_store);
  const int calls = atoi(read_file("count").c_str());
  ASSERT_GT(calls, 10);

  int old_kept = 0, new_done = 0, broken = 0, left_behind = 0;
  for (const char* action : {"kill", "fail"}) {
    for (int n = 1; n <= calls; n++) {
      SCOPED_TRACE(std::string(action) + " at call " + std::to_string(n));
      ASSERT_TRUE(write_file("s.bkl", old_store));
      unlink("levels.new");
      ShimRun r = shimmed_tool("BURK_SHIM_ACTION=" + std::string(action) + " BURK_SHIM_AT=" + std::to_string(n), import);
      const std::string now = exists("s.bkl") ? read_file("s.bkl") : std::string("lost");
      if (now == old_store) {
        old_kept++;
        // A failure says so; it never claims the import took effect.
        if (std::string(action) == "fail") {
          EXPECT_NE(r.status, 0);
        }
      } else if (now == new_store) {
        new_done++;
        if (std::string(action) == "fail") {
          EXPECT_EQ(r.status, 0) << r.err;
        }
      } else {
        broken++;
        ADD_FAILURE() << "mixed, damaged or lost store; status " << r.status << ": " << r.err;
      }
      if (std::string(action) == "fail") {
        EXPECT_FALSE(exists("levels.new")) << "a failed write removes its temporary file";
      }
      if (exists("levels.new")) left_behind++;
      // The next successful write clears whatever the crash left.
      ShimRun next = shimmed_tool("", {"import", "3", level, "--force", "--store", "s.bkl"});
      EXPECT_EQ(next.status, 0) << next.err;
      EXPECT_FALSE(exists("levels.new"));
    }
  }
  printf("%d calls; kill or fail at each: %d old stores, %d new stores, %d mixed, damaged or lost; "
         "%d temporary files left by a kill, all cleared by the next write\n",
         calls, old_kept, new_done, broken, left_behind);
  EXPECT_EQ(broken, 0);
  EXPECT_GT(old_kept, 0);
  EXPECT_GT(new_done, 0);
}

// solve --write killed, or ended by SIGTERM, at each of its file calls:
// the store is the old or the new one, nothing is left in the temporary
// directory or beside the store, and no temporary directory is ever made.
TEST_F(CrashSafety, SolveWriteEndedAtEveryCallLeavesNothingBehind) {
  const std::string level = burk_test::source_dir() + "/tests/fixtures/straight_out.txt";
  ASSERT_TRUE(write_file("s.bkl", std::string("BURK\0\0\0\0", 8)));
  ASSERT_EQ(burk_test::run_tool({"import", "1", level, "--store", "s.bkl"}).status, 0);
  const std::string old_store = read_file("s.bkl");
  ASSERT_EQ(mkdir("tmp", 0700), 0);
  const std::string calls_shim = "TMPDIR=tmp BURK_SHIM_NOTE=made BURK_SHIM_CALLS=open,write,fsync,fchmod,rename,unlink,mkdtemp";
  // A budget of states, not of time: a slow machine finds the same run.
  const std::vector<std::string> solve = {"solve", "1", "--write", "--quiet", "--beam", "250", "--states", "100000",
                                          "--threads", "1", "--store", "s.bkl"};
  ShimRun clean = shimmed_tool(calls_shim + " BURK_SHIM_COUNT_FILE=count", solve);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::string new_store = read_file("s.bkl");
  ASSERT_NE(new_store, old_store);
  const int calls = atoi(read_file("count").c_str());
  ASSERT_GT(calls, 5);
  int left = 0;
  for (const char* action : {"kill", "term"}) {
    for (int n = 1; n <= calls; n++) {
      SCOPED_TRACE(std::string(action) + " at call " + std::to_string(n));
      ASSERT_TRUE(write_file("s.bkl", old_store));
      ShimRun r = shimmed_tool(calls_shim + " BURK_SHIM_ACTION=" + action + " BURK_SHIM_AT=" + std::to_string(n), solve);
      const std::string now = read_file("s.bkl");
      EXPECT_TRUE(now == old_store || now == new_store) << "status " << r.status << ": " << r.err;
      EXPECT_TRUE(std::filesystem::is_empty("tmp"));
      if (exists("levels.new")) left++;
      // What a kill leaves beside the store goes with the next write.
      ShimRun next = shimmed_tool("", solve);
      EXPECT_EQ(next.status, 0) << next.err;
      EXPECT_FALSE(exists("levels.new"));
    }
  }
  EXPECT_FALSE(exists("made")) << "a temporary directory was made: " << read_file("made");
  printf("%d calls; %d kills left levels.new beside the store, each removed by the next write\n", calls, left);
}

}  // namespace

namespace {

// What the store says about the two levels the writers change: 'o' old
// layout with its movie, 'n' new layout without a movie, '?' anything else.
std::string levels_state(Game& game, const uint8_t* old_layout, const uint8_t* a_layout, const uint8_t* b_layout) {
  char why[160];
  if (check_store("s.bkl", why, sizeof why) != StoreStatus::OK) return std::string("unsound: ") + why;
  name_store(game.store, "s.bkl");
  std::string state;
  const uint8_t* news[2] = {a_layout, b_layout};
  for (int k = 0; k < 2; k++) {
    int level = 2 + k;
    uint8_t layout[PACKED_LEVEL_SIZE + 1], movie_bytes[MOVIE_CAPACITY];
    int got = read_record(game.store, layout_record(level), layout, sizeof layout);
    int movie_length = read_record(game.store, movie_record(level), movie_bytes, sizeof movie_bytes);
    bool whole = got == PACKED_LEVEL_SIZE;
    if (whole && movie_length == BUILTIN_MOVIE_LENGTH && memcmp(layout, old_layout, PACKED_LEVEL_SIZE) == 0)
      state += 'o';
    else if (whole && movie_length == 0 && memcmp(layout, news[k], PACKED_LEVEL_SIZE) == 0)
      state += 'n';
    else
      state += '?';
  }
  return state;
}

bool packed_fixture(const char* name, uint8_t* packed) {
  std::string text = burk_test::read_file(burk_test::source_dir() + "/tests/fixtures/" + name);
  char error[128];
  return parse_level_text(text.c_str(), packed, error, sizeof error) == 0;
}

}  // namespace

// Writer A imports level 2 and stands still at its N-th file call; writer B
// imports level 3 meanwhile without waiting for the lock. B lands, or says
// the store is busy and leaves it alone; A then lands; the store is whole
// at every moment. Then A is killed at each call instead, and B after it
// lands; and B is killed at each of its calls while A holds the lock.
TEST_F(CrashSafety, TwoWritersBothLandOrTheSecondIsRefused) {
  const std::string layout(reinterpret_cast<const char*>(BUILTIN_LEVEL), PACKED_LEVEL_SIZE);
  const std::string movie_record(reinterpret_cast<const char*>(BUILTIN_MOVIE), BUILTIN_MOVIE_LENGTH);
  const std::string old_store = burk_test::make_store({layout, movie_record, layout, movie_record, layout, movie_record});
  uint8_t a_layout[PACKED_LEVEL_SIZE], b_layout[PACKED_LEVEL_SIZE];
  ASSERT_TRUE(packed_fixture("needs_dig.txt", a_layout));
  ASSERT_TRUE(packed_fixture("needs_ladders.txt", b_layout));
  const std::string fixtures = burk_test::source_dir() + "/tests/fixtures/";
  const std::vector<std::string> a_import = {"import", "2", fixtures + "needs_dig.txt", "--force", "--store", "s.bkl"};
  const std::vector<std::string> b_import = {"import", "3", fixtures + "needs_ladders.txt", "--force",
                                             "--store", "s.bkl"};
  auto state = [&] { return levels_state(game, BUILTIN_LEVEL, a_layout, b_layout); };
  const std::string no_wait = "BURK_STORE_WAIT_MS=0";

  ASSERT_TRUE(write_file("s.bkl", old_store));
  ShimRun clean = shimmed_tool("BURK_SHIM_COUNT_FILE=count", a_import);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_EQ(state(), "no");
  const int calls = atoi(read_file("count").c_str());
  ASSERT_GT(calls, 10);

  int refused = 0, both = 0;
  for (int n = 1; n <= calls; n++) {
    SCOPED_TRACE("A stands at call " + std::to_string(n));
    ASSERT_TRUE(write_file("s.bkl", old_store));
    unlink("paused");
    unlink("resume");
    pid_t a = shimmed_tool_started("BURK_SHIM_ACTION=pause BURK_SHIM_AT=" + std::to_string(n) +
                                       " BURK_SHIM_PAUSED=paused BURK_SHIM_RESUME=resume",
                                   a_import, "a.out");
    ASSERT_TRUE(appears("paused", a)) << read_file("a.out");
    const std::string during = state();
    EXPECT_TRUE(during == "oo" || during == "no") << during;   // never half a store
    ShimRun b = shimmed_tool(no_wait, b_import);
    if (b.status == 0) {
      both++;
    } else {
      refused++;
      EXPECT_NE(b.err.find("level 3 was not stored, s.bkl is unchanged: the level store is busy"), std::string::npos)
          << b.err;
      EXPECT_EQ(state(), during) << "a refused writer changes nothing";
    }
    ASSERT_TRUE(write_file("resume", ""));
    EXPECT_EQ(finished(a), 0) << read_file("a.out");
    EXPECT_EQ(state(), b.status == 0 ? "nn" : "no");
    EXPECT_FALSE(exists("levels.new"));
  }
  EXPECT_GT(refused, 0) << "A held the lock at some call";
  EXPECT_GT(both, 0);

  for (int n = 1; n <= calls; n++) {
    SCOPED_TRACE("A killed at call " + std::to_string(n));
    ASSERT_TRUE(write_file("s.bkl", old_store));
    ShimRun a = shimmed_tool("BURK_SHIM_ACTION=kill BURK_SHIM_AT=" + std::to_string(n), a_import);
    const std::string after_a = state();
    EXPECT_TRUE(after_a == "oo" || after_a == "no") << after_a;
    // A killed writer's lock goes with it; its leftover is cleared.
    ShimRun b = shimmed_tool(no_wait, b_import);
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(state(), after_a.substr(0, 1) + "n");
    EXPECT_FALSE(exists("levels.new"));
  }

  // B killed at each of its calls while A stands at its flush, lock held.
  ASSERT_TRUE(write_file("s.bkl", old_store));
  ShimRun counted = shimmed_tool(no_wait + " BURK_SHIM_COUNT_FILE=count", b_import);
  ASSERT_EQ(counted.status, 0) << counted.err;
  const int b_calls = atoi(read_file("count").c_str());
  for (int m = 1; m <= b_calls; m++) {
    SCOPED_TRACE("B killed at call " + std::to_string(m));
    ASSERT_TRUE(write_file("s.bkl", old_store));
    unlink("paused");
    unlink("resume");
    pid_t a = shimmed_tool_started("BURK_SHIM_ACTION=pause BURK_SHIM_CALLS=fsync BURK_SHIM_AT=1 "
                                   "BURK_SHIM_PAUSED=paused BURK_SHIM_RESUME=resume",
                                   a_import, "a.out");
    ASSERT_TRUE(appears("paused", a)) << read_file("a.out");
    shimmed_tool(no_wait + " BURK_SHIM_ACTION=kill BURK_SHIM_AT=" + std::to_string(m), b_import);
    EXPECT_EQ(state(), "oo");
    ASSERT_TRUE(write_file("resume", ""));
    EXPECT_EQ(finished(a), 0) << read_file("a.out");
    EXPECT_EQ(state(), "no");
  }
}
