// SPDX-License-Identifier: GPL-2.0-or-later
// Crash safety of the store writes: burrowkin-tool is stopped at each of
// its file system calls in turn (killed, or the call made to fail) while it
// stores a layout and deletes its movie; the store must then be the old one
// or the new one, whole, never a mix, and the next write leaves no
// temporary file behind. Also: a solver run ended by SIGTERM leaves no
// temporary directory.
#include <gtest/gtest.h>

#include "play/field.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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

class CrashSafety : public ::testing::Test {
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

TEST_F(CrashSafety, SolverEndedBySigtermLeavesNoTemporaryDirectory) {
  const std::string level = burk_test::source_dir() + "/tests/fixtures/needs_dig.txt";
  ASSERT_TRUE(write_file("s.bkl", std::string("BURK\0\0\0\0", 8)));
  ASSERT_EQ(burk_test::run_tool({"import", "1", level, "--store", "s.bkl"}).status, 0);
  // SIGTERM arrives right after the check's temporary directory is made.
  ShimRun r = shimmed_tool("BURK_SHIM_CALLS=mkdtemp BURK_SHIM_AT=1 BURK_SHIM_ACTION=term BURK_SHIM_NOTE=made",
                       {"solve", "1", "--write", "--beam", "250", "--seconds", "20", "--store", "s.bkl"});
  EXPECT_EQ(r.status, -1) << "ended by the signal: " << r.err;
  std::string made = read_file("made");
  ASSERT_FALSE(made.empty()) << "the solver made no temporary directory: " << r.err;
  made.pop_back();
  EXPECT_FALSE(exists(made)) << made;
}

}  // namespace
