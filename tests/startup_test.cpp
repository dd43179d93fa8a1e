// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up, the frame loop and the ways out, with SDL's dummy drivers and
// the game data from the build. The frame tests run in-process and feed the
// loop with pushed SDL events instead of the timer.
#include <gtest/gtest.h>

#include "media/input.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "tests/support/support.h"

#include <SDL/SDL.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string data_dir() { return burk_test::binary_dir() + "/data"; }

bool have_data() {
  struct stat st;
  return stat((data_dir() + "/redbrick.lbm").c_str(), &st) == 0 &&
         stat((data_dir() + "/levels.bkl").c_str(), &st) == 0;
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

using burk_test::Child;

// Starts the game in the current directory with stdout on a pipe.
Child start_game(const std::vector<std::string>& args) {
  return burk_test::start_program(burk_test::binary_dir() + "/burrowkin", args);
}

// Reads the rest of stdout and the exit status (signals as 1000 + number);
// a game that has not ended within a minute is killed.
int finish(Child c, std::string* out) { return burk_test::finish_program(c, out, 60); }

class GameDir : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override {
    if (!have_data()) GTEST_SKIP() << "no game data in " << data_dir();
    dir = burk_test::enter_temp_dir("start");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(symlink(data_dir().c_str(), "data"), 0);
  }
  void TearDown() override {
    if (dir.empty()) return;
    burk_test::leave_temp_dir();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

// A window-close request (SDL turns SIGTERM into SDL_QUIT) ends the game
// through the normal shut-down: status 0, "End." once, nothing leaked.
TEST_F(GameDir, RunsAndEndsOnQuitRequest) {
  // Without sound, and with the dummy audio device.
  for (const char* extra : {"-q", "-w"}) {
    SCOPED_TRACE(extra);
    std::filesystem::remove_all("burk");
    Child c = start_game({"-w", extra});
    ASSERT_GT(c.pid, 0);
    // Once SDL has taken over SIGTERM; earlier it would end the game at once.
    EXPECT_TRUE(burk_test::await_handler(c.pid, SIGTERM, 60));
    kill(c.pid, SIGTERM);
    std::string out;
    EXPECT_EQ(finish(c, &out), 0);
    EXPECT_EQ(out, "End.\n");
    EXPECT_EQ(access("burk/levels.bkl", R_OK), 0);
  }
}

// A graphics set that cannot be loaded, not even the shipped one the
// configuration's gives way to: its message and a line feed, then the exit
// handler's "End.", status 1.
TEST_F(GameDir, MissingGraphicsSetEndsWithStatus1) {
  ASSERT_EQ(unlink("data"), 0);
  ASSERT_EQ(mkdir("data", 0755), 0);
  for (const auto& e : std::filesystem::directory_iterator(data_dir())) {
    if (e.path().filename() == "redbrick.lbm") continue;
    ASSERT_EQ(symlink(e.path().c_str(), ("data/" + e.path().filename().string()).c_str()), 0);
  }
  ASSERT_EQ(mkdir("burk", 0700), 0);
  ASSERT_TRUE(burk_test::write_file("burk/burkrc", "background=nosuchset.lbm\n"));
  Child c = start_game({"-w", "-q"});
  std::string out;
  EXPECT_EQ(finish(c, &out), 1);
  EXPECT_EQ(out.rfind("redbrick.lbm:", 0), 0u) << out;
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out.substr(out.size() - 7), "\n\nEnd.\n") << out;
  EXPECT_EQ(count_of(out, "End.\n"), 1);
}

// --- In-process frames ---------------------------------------------------

void push(Uint8 type) {
  SDL_Event e{};
  e.type = type;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void push_ticks(int n) {
  for (int i = 0; i < n; i++) push(SDL_USEREVENT);
}

void push_key(Uint8 type, SDLKey sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

void tap(SDLKey sym) {
  push_key(SDL_KEYDOWN, sym);
  push_key(SDL_KEYUP, sym);
}

TEST_F(GameDir, FrameLoop) {
  alarm(60);   // a frame that never ends fails the test instead of hanging it
  char arg0[] = "burrowkin", arg1[] = "-wq";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(start_up(game, 2, argv), -1);
  frame_wait_ms = 0;
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(pending_ticks, -50);
  EXPECT_FALSE(timer_running);

  // The first frame needs 51 ticks.
  push_ticks(50);
  pump_events();
  EXPECT_EQ(pending_ticks, 0);
  uint8_t frames = game.frame_counter;
  push_ticks(1);
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(uint8_t(game.frame_counter - frames), 1);

  // However many ticks arrive, at most one is pending: no catching up.
  push_ticks(5);
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(pending_ticks, 1);

  // The pointer is clamped half a cell inside the screen.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 3;
  motion.motion.y = 479;
  ASSERT_EQ(SDL_PushEvent(&motion), 0);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = 3;
  button.button.state = SDL_PRESSED;
  button.button.x = 3;
  button.button.y = 479;
  ASSERT_EQ(SDL_PushEvent(&button), 0);
  push_ticks(1);
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(pointer_x, 12);
  EXPECT_EQ(pointer_y, 468);
  EXPECT_EQ(pointer_buttons, 2);
  EXPECT_EQ(pointer_clicks, 2);
  button.type = SDL_MOUSEBUTTONUP;
  button.button.state = SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&button), 0);

  // Paused (p released): ticks do not run frames, but Alt+x and a window
  // close still end the loop.
  tap(SDLK_p);
  push_ticks(3);
  push_key(SDL_KEYDOWN, SDLK_LALT);
  tap(SDLK_x);
  EXPECT_TRUE(frame_step(game));
  EXPECT_TRUE(paused);
  push_key(SDL_KEYUP, SDLK_LALT);
  push(SDL_QUIT);
  EXPECT_TRUE(frame_step(game));
  EXPECT_TRUE(paused);
  tap(SDLK_PAUSE);
  push_ticks(1);
  EXPECT_FALSE(frame_step(game));
  EXPECT_FALSE(paused);

  // Right Alt with F4.
  push_key(SDL_KEYDOWN, SDLK_RALT);
  push_key(SDL_KEYDOWN, SDLK_F4);
  EXPECT_TRUE(frame_step(game));
  push_key(SDL_KEYUP, SDLK_RALT);
  push_key(SDL_KEYUP, SDLK_F4);

  // The frame clock gives the ticks by itself once started; starting twice
  // is harmless. The first frame still needs 51 of them.
  pending_ticks = -50;
  Uint32 started = SDL_GetTicks();
  start_frame_timer();
  start_frame_timer();
  EXPECT_TRUE(timer_running);
  frames = game.frame_counter;
  EXPECT_FALSE(frame_step(game));
  EXPECT_GE(SDL_GetTicks() - started, 51u * 20 - 1);
  EXPECT_EQ(pending_ticks, 1);
  // After a stall the missed ticks are not caught up: one frame, one tick left.
  SDL_Delay(200);
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(uint8_t(game.frame_counter - frames), 2);
  EXPECT_EQ(pending_ticks, 1);
  stop_frame_timer();
  stop_frame_timer();
  EXPECT_FALSE(timer_running);

  // Shutting down twice prints "End." once.
  testing::internal::CaptureStdout();
  exit_handler();
  exit_handler();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "End.\n");
  alarm(0);
}

// Start-up step 10, with and without "USER" and a player-name file.
TEST(PlayerName, EnvironmentThenFile) {
  std::string dir = burk_test::enter_temp_dir("name");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(mkdir("burk", 0700), 0);
  struct Case {
    const char* user;   // null: unset
    std::string file;   // "-": no player-name file
    std::string want;
  } cases[] = {
      {nullptr, "-", "anonymous"},
      {"averyveryverylongname", "-", "averyveryverylon"},
      {"kim", "-", "kim"},
      {"kimberley", std::string("filename\0\0\0\0\0\0\0\0", 16), "filename"},
      {nullptr, "sixteen-letters!", "sixteen-letters!"},
      {"kimberley", "Bob", "Bobberley"},
  };
  const char* saved = getenv("USER");
  std::string saved_user = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    unlink("burk/player.nam");
    if (c.user) setenv("USER", c.user, 1);
    else unsetenv("USER");
    if (c.file != "-") {
      ASSERT_TRUE(burk_test::write_file("burk/player.nam", c.file));
    }
    memset(player_name, 'z', sizeof player_name);
    choose_player_name();
    EXPECT_EQ(std::string(player_name), c.want);
    EXPECT_EQ(player_name[PLAYER_NAME_LEN], 0);
  }
  if (saved) setenv("USER", saved_user.c_str(), 1);
  burk_test::leave_temp_dir();
  std::filesystem::remove_all(dir);
}

}  // namespace
