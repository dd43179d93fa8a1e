// SPDX-License-Identifier: GPL-2.0-or-later
// Quitting while a hint searches, as the program does it: the quit ends the
// frame loop and the program ends through exit(), its exit handler and its
// static objects going away, while the search's thread may still run. Each
// try runs in a child process of its own, which must end cleanly (under the
// sanitizers: without a report). This file is also the thread sanitizer's
// test (the tsan preset builds it alone).
#include <gtest/gtest.h>

#include "media/input.h"
#include "play/field.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/solver_hint.h"
#include "shell/startup.h"
#include "tests/screen_text.h"
#include "tests/store_fixture.h"
#include "tests/support/support.h"

#include <SDL/SDL.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using screen_test::push_tick;
using screen_test::tap_key;

// The game data of the build, the built-in level as the store's level 1.
bool make_data() {
  const std::string built = burk_test::binary_dir() + "/data";
  if (mkdir("data", 0755) != 0) return false;
  DIR* d = opendir(built.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' || name == "levels.bkl" || name == "masters.bkl") continue;
    if (symlink((built + "/" + name).c_str(), ("data/" + name).c_str()) != 0) return false;
  }
  closedir(d);
  const std::string level(reinterpret_cast<const char*>(BUILTIN_LEVEL), PACKED_LEVEL_SIZE);
  return burk_test::write_file("data/levels.bkl", store_test::store_bytes({{store_test::level_record(1), level}}));
}

bool frame(Game& game) {
  push_tick();
  return frame_step(game);
}

// The child: a player's run, the hint key, and a quit while it thinks.
// Returns only when something went wrong; the status says what.
[[noreturn]] void play_hint_and_quit(Game& game, bool shut_down_first) {
  std::vector<std::string> words = {"burrowkin", "-w", "-q"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  reset_input();
  if (start_up(game, int(words.size()), argv.data()) != -1) _exit(10);
  stop_hints_at_exit(&game);   // as burrowkin_main does
  for (int k = 0; k < 51; ++k) push_tick();
  if (frame_step(game)) _exit(11);
  tap_key(SDLK_F1);
  if (frame(game) || frame(game) || frame(game)) _exit(12);
  tap_key(SDLK_h);
  if (frame(game)) _exit(13);
  if (!hint_thinking(game)) _exit(14);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  if (!frame(game)) _exit(15);
  // As the program's main() ends, or with the search left to the exit.
  if (shut_down_first) hint_shutdown(game);
  exit(0);
}

}  // namespace

TEST(HintQuit, QuittingAtOnceAfterTheHintKeyEndsCleanly) {
  Game game{};
  if (access((burk_test::binary_dir() + "/data/redbrick.lbm").c_str(), R_OK) != 0) GTEST_SKIP() << "no game data";
  ASSERT_FALSE(burk_test::enter_temp_dir("hint-quit").empty());
  ASSERT_TRUE(make_data());
  setenv("USER", "tester", 1);
  for (int attempt = 0; attempt < 20; ++attempt) {
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) play_hint_and_quit(game, attempt % 2 == 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "try " << attempt << ": " << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  burk_test::leave_temp_dir();
}
