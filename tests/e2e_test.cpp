// SPDX-License-Identifier: GPL-2.0-or-later
// The whole game, end to end: start_up and frame_step run as in the real
// program under the dummy drivers, in a fresh working directory with the game
// data; the tests feed timer ticks, keys and the mouse through SDL's own event
// queue and read the screen surface and the files the game writes.
#include <gtest/gtest.h>

#include "media/display.h"
#include "media/input.h"
#include "media/sound.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/hero.h"
#include "shell/replay.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "editors/level_editor.h"
#include "shell/level_names.h"
#include "shell/chooser.h"
#include "shell/level_pack.h"
#include "shell/menu.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "shell/solver_hint.h"
#include "shell/chooser.h"
#include "shell/speed.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/screen_text.h"
#include "tests/store_fixture.h"
#include "tests/support/support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace screen_test;
using namespace store_test;

namespace {

// --- Fixture levels ----------------------------------------------------------------

// A ladder up the left edge; the hero starts beside it with two flashing
// candidates to his right (so the phase decides which one gives 8000); one
// enemy sits walled in at the top right.
std::string level_one() {
  std::string t = "H                    @E@\nH                    @@@\n";
  for (int r = 2; r < 14; ++r) t += "H\n";
  return t + "HP**\n";
}
std::string level_two() { return std::string(14, '\n') + "HP  $\n"; }
// An enemy on the hero's floor comes for him.
std::string level_three() { return std::string(14, '\n') + "P      E\n"; }

// The way through level one: both objects to the right, back to the ladder, up.
int script_action(::Game& game) {
  if (game.run.scoring.objects_left > 0) return ACTION_RIGHT;
  if (game.run.hero_state.hero.x > 32) return ACTION_LEFT;
  return ACTION_UP;
}

// A movie of level one made by the game's own rules, headless: one step
// right, `idle` ticks of nothing, then the script.
std::string made_movie(::Game& game, int idle, int phase, const char* name) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  memcpy(packed, packed_level(level_one()).data(), PACKED_LEVEL_SIZE);
  memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  unpack_level(packed, game.run.field.map);
  clear_sprites(game.run);
  game.run.level = 0;
  game.run.active = true;
  game.run.in_control = true;
  game.frame_counter = static_cast<uint8_t>(phase);
  begin_game_run(game);
  for (int t = 0; t < 3000 && !game.run.hero_state.escaped; ++t)
    headless_frame(game, t == 0 ? ACTION_RIGHT : t <= idle ? ACTION_NONE : script_action(game));
  game.run.active = false;
  if (!game.run.hero_state.escaped) return "";
  std::string m(reinterpret_cast<char*>(game.movie.movie_buffer), game.movie.movie_cursor + 2);
  for (int k = 0; k < 4; ++k) m[k] = static_cast<char>((static_cast<uint32_t>(game.run.scoring.score) >> (8 * k)) & 0xFF);
  std::string n(name);
  n.resize(16, '\0');
  m.replace(4, 16, n);
  return m;
}

std::string store_of(const std::string& level_one_movie) {
  std::map<int, std::string> r = {{level_record(1), packed_level(level_one())},
                                  {level_record(2), packed_level(level_two())},
                                  {level_record(3), packed_level(level_three())}};
  if (!level_one_movie.empty()) r[movie_record(1)] = level_one_movie;
  return store_bytes(r);
}

// --- Driving the program -----------------------------------------------------------

std::string data_dir() { return burk_test::binary_dir() + "/data"; }

// Keys held by the test, changed by events.
struct Keys {
  int held = 0;
  void hold(int sym) {
    if (sym == held) return;
    if (held) push_key(held, false);
    if (sym) push_key(sym, true);
    held = sym;
  }
};

int key_for(int action) {
  switch (action) {
    case ACTION_UP: return up_key;
    case ACTION_DOWN: return down_key;
    case ACTION_LEFT: return left_key;
    case ACTION_RIGHT: return right_key;
    case ACTION_DIG_LEFT: return dig_left_key;
    case ACTION_DIG_RIGHT: return dig_right_key;
    default: return 0;
  }
}

// Watches an effect from a helper thread while frames run.
struct EffectWatch {
  std::atomic<bool> seen{false}, stop{false};
  std::thread t;
  explicit EffectWatch(int effect)
      : t([this, effect] {
          while (!stop) {
            if (effect_playing(effect)) seen = true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        }) {}
  ~EffectWatch() {
    stop = true;
    t.join();
  }
};

struct Game : ::testing::Test {
  ::Game game{};   // the test's own game (the fixture is named Game too)
  std::string dir;

  // A fresh working directory whose data directory holds the built game data
  // with the given level store.
  void SetUp() override {
    if (access((data_dir() + "/redbrick.lbm").c_str(), R_OK) != 0) GTEST_SKIP() << "game data not built";
    dir = burk_test::enter_temp_dir("e2e");
    ASSERT_FALSE(dir.empty());
    mkdir("data", 0755);
    DIR* d = opendir(data_dir().c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name[0] == '.' || name == "levels.bkl" || name == "masters.bkl") continue;
      ASSERT_EQ(symlink((data_dir() + "/" + name).c_str(), ("data/" + name).c_str()), 0);
    }
    closedir(d);
    setenv("USER", "tester", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);   // there is no sound device
    frame_wait_ms = 0;
  }

  void TearDown() override {
    if (started) exit_handler();
    close_log();   // the next test logs into its own directory
    if (!dir.empty()) burk_test::leave_temp_dir();
  }

  bool started = false;
  void start(const std::string& store, std::vector<std::string> args = {}) {
    ASSERT_TRUE(burk_test::write_file("data/levels.bkl", store));
    std::vector<std::string> words = {"burrowkin", "-w"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    reset_input();
    ASSERT_EQ(start_up(game, static_cast<int>(words.size()), argv.data()), -1);
    started = true;
    // The first frame waits for 51 ticks, about a second of the timer.
    for (int k = 0; k < 51; ++k) push_tick();
    ASSERT_FALSE(frame_step(game));
  }

  // One frame: a timer tick, then the program's own frame step. While the
  // game waits for an effect to end, frames come at the timer's pace.
  void frame() {
    if (game.modal.step && !game.modal.reads_input) SDL_Delay(20);
    push_tick();
    ASSERT_FALSE(frame_step(game));
  }
  // A key that opens a modal screen, then that screen's keys, a frame each.
  void modal_frame(int trigger, const std::vector<int>& taps) {
    press(trigger);
    ASSERT_NE(game.modal.step, nullptr);
    for (int sym : taps) press(sym);
    EXPECT_EQ(game.modal.step, nullptr) << "the screen closed";
  }
  void frames(int n) {
    for (int k = 0; k < n; ++k) frame();
  }
  void press(int sym) {
    tap_key(sym);
    frame();
  }
  // Frames until the wait for an effect is over, at most a minute of them:
  // the effect plays in real time, slower on a busy machine.
  void effect_wait_ends() {
    for (int f = 0; f < 3000 && game.modal.step; ++f) frame();
  }

  std::string top_line() { return read_text(32, 24, 72); }
  std::string bottom_line() { return read_line(0, 444); }
  // The centred words of the bottom line, without the score messages.
  std::string bottom_words() { return trim(read_text(320 - 4 * NOTICE_WIDTH, 444, NOTICE_WIDTH)); }
  std::string hint_line() { return read_line(0, HINT_Y); }

  // Plays level one by the script until the level changes; the tally comes
  // in between, its picture is taken and Space goes on. next_frame, when
  // given, runs each frame of play instead of frame().
  Picture solve_level_one(Keys& keys, const std::function<void()>& next_frame = {}) {
    Picture picture;
    for (int f = 0; f < 2000 && game.run.level == 1; ++f) {
      if (game.modal.step && read_centred("PRESS SPACE FOR NEXT LEVEL", 444) == "PRESS SPACE FOR NEXT LEVEL") {
        keys.hold(0);
        if (read_centred("SAVING...", 380) == "SAVING...") {
          frame();   // the save is answered on a later frame
          continue;
        }
        picture = take_picture();
        press(SDLK_SPACE);
        continue;
      }
      keys.hold(key_for(script_action(game)));
      if (next_frame)
        next_frame();
      else
        frame();
    }
    keys.hold(0);
    return picture;
  }
};

std::string stored_movie(::Game& game, int level) {
  uint8_t buffer[MOVIE_CAPACITY];
  int n = read_record(game.store, movie_record(level), buffer, MOVIE_CAPACITY);
  return n > 0 ? std::string(reinterpret_cast<char*>(buffer), n) : std::string();
}

int32_t movie_score(const std::string& m) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(static_cast<uint8_t>(m[k])) << (8 * k);
  return static_cast<int32_t>(v);
}

// The tally's time line as ticks: "YOUR TIME 0003.25 SECS." is 3 * 60 + 25.
int tally_ticks(const std::string& line) {
  int seconds = 0, ticks = 0;
  if (sscanf(line.c_str(), "YOUR TIME %d.%d", &seconds, &ticks) != 2) return -1;
  return 60 * seconds + ticks;
}

// --- The tests -----------------------------------------------------------------------

TEST_F(Game, FirstStartDemonstratesLevelZeroToTheExitAndComesBack) {
  start(store_of(""));
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(game.run.level, 0) << "level 1 has no movie";
  EXPECT_EQ(top_line().substr(0, 21), "LEVEL 0000 GREY MOLE ");
  EXPECT_EQ(bottom_line().substr(0, 20), "PRESS SPACE FOR MENU");
  EXPECT_TRUE(burk_test::read_file("burk/levels.bkl") == store_of("")) << "the store was copied on first start";

  EffectWatch victory(EFFECT_VICTORY);
  int last_ticks = 0, last_score = 0;
  // The movie's ticks, then up to a minute of frames for the victory effect.
  for (int f = 0; f < 4392 + 3000; ++f) {
    if (!game.modal.step) {   // not while the victory effect is waited for
      last_ticks = game.run.scoring.game_ticks;
      last_score = game.run.scoring.score;
    }
    frame();
    if (game.run.scoring.game_ticks < last_ticks) break;   // a new demonstration began
  }
  EXPECT_EQ(last_ticks + 1, 4392) << "the built-in movie escapes on its last tick";
  EXPECT_EQ(last_score, 43450);
  EXPECT_TRUE(victory.seen) << "the victory effect played";
  EXPECT_FALSE(effect_playing(EFFECT_VICTORY)) << "and was waited for";
  EXPECT_EQ(game.run.level, 0) << "level 1 has no movie: back to level 0";
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
  EXPECT_EQ(top_line().substr(0, 21), "LEVEL 0000 GREY MOLE ");
}

TEST_F(Game, PlayerSolvesALevelAndItsMovieReplaysTheSame) {
  start(store_of(""), {"-q"});
  frames(3);
  press(SDLK_SPACE);
  EXPECT_EQ(mode_now(game), Mode::MENU);
  EXPECT_EQ(read_line(140, 130), "SDL BURROWKIN VERSION 1.4.5.2 (11/23/2010)");
  EXPECT_EQ(read_line(140, 162), "PLAYER:TESTER");

  press(SDLK_F1);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 1) << "the first unsolved level";
  EXPECT_EQ(top_line().substr(0, 30), "LEVEL 0001                    ");
  EXPECT_EQ(bottom_line().substr(0, 13), "PLAYER:TESTER");
  EXPECT_EQ(read_text(480, 444, 14), "-100 EACH SEC.");
  const int phase = game.run.tick_state.phase;

  Keys keys;
  Picture tally = solve_level_one(keys);
  ASSERT_FALSE(tally.empty()) << "no tally";
  const bool flashing_first = phase % 2 == 0;   // the first candidate flashes
  std::string score_line, time_line;
  {
    LookAt look(tally);
    EXPECT_EQ(read_line(0, 130), "YOU PASSED THE LEVEL!");
    EXPECT_EQ(read_line(0, 146), "HIDDEN MONSTER - N/A");
    EXPECT_EQ(read_line(0, 162), flashing_first ? "FLASHING FIRST - YES" : "FLASHING FIRST -  NO");
    EXPECT_EQ(read_line(0, 210), "NO TRAPPING    20000");
    char objects[32];
    snprintf(objects, sizeof objects, "OBJECTS        %05d", 250 + (flashing_first ? 8000 : 250));
    EXPECT_EQ(read_line(0, 226), objects) << "the tally adds up";
    score_line = read_line(0, 258);
    EXPECT_EQ(read_line(0, 274), "BEST SCORE     00000");
    time_line = read_line(0, 306);
    EXPECT_EQ(read_line(0, 322), "BEST TIME 0000.00 SECS.");
    EXPECT_EQ(read_line(0, 354), "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!");
    EXPECT_EQ(read_line(0, 444), "PRESS SPACE FOR NEXT LEVEL");
  }
  int score = 0;
  ASSERT_EQ(sscanf(score_line.c_str(), "YOUR SCORE %d", &score), 1) << score_line;
  const int ticks = tally_ticks(time_line);
  EXPECT_EQ(score, 30000 - 100 * (ticks / 60) + 250 + (flashing_first ? 8000 : 250)) << time_line;

  // Stored as level one's movie; the next level is played.
  const std::string m = stored_movie(game, 1);
  ASSERT_GT(m.size(), 21u);
  EXPECT_EQ(movie_score(m), score);
  EXPECT_EQ(m.substr(4, 16), std::string("tester") + std::string(10, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(m[20]), phase);
  EXPECT_EQ(movie_ticks(reinterpret_cast<const uint8_t*>(m.data()), static_cast<int>(m.size())), ticks);
  EXPECT_EQ(game.run.level, 2);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(top_line().substr(0, 10), "LEVEL 0002");

  // Escape: level 2 has no movie, so level 0 is shown; F8 steps to level 1,
  // which now has one, and the demonstration plays the run back.
  press(SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(game.run.level, 0);
  press(SDLK_F8);
  EXPECT_EQ(game.run.level, 1);
  EXPECT_EQ(game.run.tick_state.phase, phase);
  EXPECT_EQ(top_line().substr(0, 30), "LEVEL 0001 TESTER             ");
  int last_ticks = 0, last_score = 0;
  for (int f = 0; f < 2000 && game.run.level == 1; ++f) {
    last_ticks = game.run.scoring.game_ticks;
    last_score = game.run.scoring.score;
    frame();
  }
  EXPECT_EQ(last_ticks + 1, ticks) << "the demonstration escapes on the same tick";
  EXPECT_EQ(last_score, score);
  EXPECT_EQ(game.run.level, 0) << "level 2 has no movie";

  // The rules replayed headless give the same.
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 1, &r));
  EXPECT_EQ(r.outcome, OUTCOME_ESCAPED);
  EXPECT_EQ(r.ticks, ticks);
  EXPECT_EQ(r.score, score);
  EXPECT_EQ(r.stored_score, score);
}

TEST_F(Game, TakeOverContinuesTheDemonstrationAndStoresTheWholeRun) {
  // The master dawdles for two seconds after his first step.
  const std::string master = made_movie(game, 120, 4, "master");
  ASSERT_FALSE(master.empty());
  const int master_score = movie_score(master);
  start(store_of(master), {"-q", "-l", "1"});
  ASSERT_EQ(game.run.level, 1);
  EXPECT_EQ(top_line().substr(0, 30), "LEVEL 0001 MASTER             ");

  frames(8);          // with the first frame, 9 ticks of the movie
  press(SDLK_F12);   // and its 10th: 1 right, 9 idle
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_TRUE(game.run.in_control);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
  const Actor before = game.run.hero_state.hero;
  const int ticks_before = game.run.scoring.game_ticks;
  EXPECT_EQ(ticks_before, 10);
  frames(20);
  EXPECT_EQ(game.run.hero_state.hero.x, before.x) << "nothing moves before the first command";
  EXPECT_EQ(game.run.scoring.game_ticks, ticks_before);
  EXPECT_EQ(top_line().substr(0, 30), "LEVEL 0001 MASTER             ") << "the name stays";
  EXPECT_EQ(bottom_words(), "YOU HAVE CONTROL NOW") << "the bottom line says who steers now";
  frames(NOTICE_FRAMES);
  EXPECT_EQ(bottom_words(), "PLAYER:TESTER") << "and then names the player";

  Keys keys;
  Picture tally = solve_level_one(keys);
  ASSERT_FALSE(tally.empty());
  std::string message;
  int score = 0;
  {
    LookAt look(tally);
    ASSERT_EQ(sscanf(read_line(0, 258).c_str(), "YOUR SCORE %d", &score), 1);
    EXPECT_EQ(read_line(0, 274), "BEST SCORE     " + std::to_string(master_score));
    message = read_line(0, 354);
  }
  EXPECT_GE(score, master_score);
  EXPECT_TRUE(message == "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!" ||
              message == "SCORE TIED WITH A BETTER TIME ON LEVEL 0001!")
      << message;

  // The new movie starts with the demonstrated part and replays to the exit.
  const std::string m = stored_movie(game, 1);
  ASSERT_GT(m.size(), 25u);
  EXPECT_EQ(movie_score(m), score);
  EXPECT_EQ(m[20], master[20]) << "the demonstration's phase";
  EXPECT_EQ(m.substr(21, 4), std::string("\x01\x04\x09\x00", 4));
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 1, &r));
  EXPECT_EQ(r.outcome, OUTCOME_ESCAPED);
  EXPECT_EQ(r.score, score);
}

// A movie that ends before the exit: the hero stands still once it has run
// out, and a take-over after that must keep those ticks in the recording.
TEST_F(Game, TakeOverOfAPlayedOutDemonstrationReplaysTheSame) {
  const std::string master = made_movie(game, 120, 4, "master");
  ASSERT_GT(master.size(), 25u);
  std::string cut = master.substr(0, 25);   // 1 right, 120 idle
  cut.replace(0, 4, 4, '\0');                // any finished run beats it
  start(store_of(cut), {"-q", "-l", "1"});
  ASSERT_EQ(game.run.level, 1);
  frames(150);
  press(SDLK_F12);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.scoring.game_ticks, 152) << "30 ticks after the movie ran out";

  Keys keys;
  Picture tally = solve_level_one(keys);
  ASSERT_FALSE(tally.empty());
  int ticks = 0;
  {
    LookAt look(tally);
    ticks = tally_ticks(read_line(0, 306));
  }
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 1, &r));
  EXPECT_EQ(r.outcome, OUTCOME_ESCAPED);
  EXPECT_EQ(r.ticks, ticks);
  EXPECT_EQ(r.score, r.stored_score);
}

TEST_F(Game, GivingUpRestartsAtOnceButBeingCaughtPlaysTheDeathFirst) {
  start(store_of(""), {"-l", "3"});
  press(SDLK_F4);
  ASSERT_EQ(game.run.level, 3);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  const int start_x = game.run.hero_state.hero.x;
  {
    EffectWatch death(EFFECT_DEATH);
    for (int key : {SDLK_k, SDLK_LSHIFT}) {
      Keys keys;
      keys.hold(right_key);
      frames(8);
      keys.hold(0);
      ASSERT_GT(game.run.hero_state.hero.x, start_x);
      press(key);
      EXPECT_EQ(game.run.hero_state.hero.x, start_x) << "restarted";
      EXPECT_EQ(game.run.scoring.game_ticks, 0);
      EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
    }
    EXPECT_FALSE(death.seen) << "giving up plays no death";
  }
  EffectWatch death(EFFECT_DEATH);
  Keys keys;
  keys.hold(right_key);
  int f = 0;
  for (; f < 600 && !death.seen; ++f) frame();
  keys.hold(0);
  EXPECT_TRUE(death.seen) << "caught within " << f << " frames";
  effect_wait_ends();
  EXPECT_FALSE(effect_playing(EFFECT_DEATH)) << "the game waited for the effect to end";
  EXPECT_EQ(game.run.hero_state.hero.x, start_x);
  EXPECT_EQ(game.run.hero_state.caught, 0);
  EXPECT_EQ(game.run.level, 3);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
}

TEST_F(Game, LevelKeysAndTheMouse) {
  start(store_of(made_movie(game, 0, 0, "master")), {"-q"});
  ASSERT_EQ(game.run.level, 1);
  struct Step {
    int key;
    Mode mode;
    int level;
  };
  const Step steps[] = {
      {SDLK_F7, Mode::DEMO, 0},       {SDLK_KP_MINUS, Mode::DEMO, 0}, {SDLK_EQUALS, Mode::DEMO, 1},
      {SDLK_F8, Mode::DEMO, 0},       // level 2 has no movie
      {SDLK_F4, Mode::PLAY, 1},       {SDLK_F8, Mode::PLAY, 2},       {SDLK_KP_PLUS, Mode::PLAY, 3},
      {SDLK_EQUALS, Mode::PLAY, 1},   // past the last level
      {SDLK_MINUS, Mode::PLAY, 0},    {SDLK_F7, Mode::PLAY, 0},
      {SDLK_F1, Mode::PLAY, 2},       {SDLK_F4, Mode::PLAY, 1},   // from play as from the menu
  };
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(mode_now(game), s.mode) << "key " << s.key;
    EXPECT_EQ(game.run.level, s.level) << "key " << s.key;
    EXPECT_EQ(top_line().substr(0, 10), "LEVEL 000" + std::to_string(s.level));
  }

  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 3;
  e.motion.y = 475;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 630;
  e.button.y = 5;
  SDL_PushEvent(&e);
  frame();
  EXPECT_EQ(pointer_x, 628);
  EXPECT_EQ(pointer_y, 12);
  EXPECT_EQ(pointer_buttons, 2);
  EXPECT_EQ(pointer_clicks, 2);
  frame();
  EXPECT_EQ(pointer_buttons, 2);
  EXPECT_EQ(pointer_clicks, 0);
}

// F9 opens the level chooser from the menu, the demonstration and play: a
// typed number or a click picks a level and its run starts; D shows its
// demonstration; a free level is said free; Escape goes back.
TEST_F(Game, LevelChooserPicksByNumberMouseAndKeys) {
  start(store_of(made_movie(game, 0, 0, "master")), {"-q"});
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);
  press(SDLK_F9);
  ASSERT_NE(game.modal.step, nullptr);
  EXPECT_EQ(read_line(8, 8), "YOUR LEVELS - PAGE 01 OF 34 - LEVEL: ~");
  auto slot_line = [](int slot, int dy) { return trim(read_text(chooser_picture_x(slot) - 4, chooser_picture_y(slot) + dy, 19)); };
  EXPECT_EQ(slot_line(0, 96), "001");
  EXPECT_EQ(read_text(chooser_picture_x(0) - 4, chooser_picture_y(0) + 110, 2), "* ") << "level 1 is passed";
  EXPECT_EQ(slot_line(1, 110), "NOT PASSED");
  EXPECT_EQ(slot_line(3, 110), "NO LEVEL");
  press(SDLK_2);
  press(SDLK_0);
  press(SDLK_5);
  EXPECT_EQ(chooser_selected(), 205);
  EXPECT_EQ(read_line(8, 8), "YOUR LEVELS - PAGE 18 OF 34 - LEVEL: 205~");
  EXPECT_EQ(slot_line(0, 110), "FREE FOR YOUR OWN");
  press(SDLK_RETURN);
  ASSERT_NE(game.modal.step, nullptr) << "a free level is not played";
  EXPECT_EQ(read_line(0, 450), "LEVEL 205 IS FREE: MAKE IT IN THE LEVEL EDITOR (F3)");
  press(SDLK_HOME);
  press(SDLK_RIGHT);
  press(SDLK_RIGHT);
  EXPECT_EQ(chooser_selected(), 3);
  press(SDLK_d);
  EXPECT_NE(game.modal.step, nullptr) << "level 3 has no movie to demonstrate";
  press(SDLK_3);
  press(SDLK_RETURN);
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 3);
  EXPECT_EQ(top_line().substr(0, 10), "LEVEL 0003");

  // From play: Escape gives the level back from its start; a click plays.
  press(SDLK_F9);
  ASSERT_NE(game.modal.step, nullptr);
  press(SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 3);
  press(SDLK_F9);
  EXPECT_EQ(chooser_selected(), 3) << "opens on the level played";
  EXPECT_EQ(screen_row(chooser_picture_y(2) - 3)[chooser_picture_x(2) + 10], white_index) << "framed";
  push_mouse_button(SDL_BUTTON_LEFT, true, chooser_picture_x(1) + 20, chooser_picture_y(1) + 20);
  push_mouse_button(SDL_BUTTON_LEFT, false, chooser_picture_x(1) + 20, chooser_picture_y(1) + 20);
  frame();
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 2);

  // From the demonstration, D demonstrates a passed level.
  press(SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::DEMO);
  press(SDLK_F9);
  press(SDLK_1);
  press(SDLK_d);
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(game.run.level, 1);
}

// ? shows every key on a page, with the player's own bindings; any key goes
// back to the menu, from the menu and from the demonstration.
TEST_F(Game, EveryKeyOnAPageOneKeyAway) {
  start(store_of(""), {"-q"});
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);
  EXPECT_EQ(read_line(140, 130 + 16 * 17), "?         EVERY KEY: PLAY, DEMO, MENU, EDITORS");
  up_key = SDLK_w;
  dig_left_key = SDLK_KP0;
  for (Mode from : {Mode::MENU, Mode::DEMO}) {
    if (from == Mode::DEMO) press(SDLK_ESCAPE);
    ASSERT_EQ(mode_now(game), from);
    press(SDLK_SLASH);
    ASSERT_NE(game.modal.step, nullptr);
    std::string page;
    for (int y = 0; y < 480; ++y) page += read_line(0, y) + "\n";
    for (const char* words : {"W, DOWN", "CLIMB UP, DOWN", "KP 0, LEFT ALT", "DIG LEFT, RIGHT",
                              "K, LEFT SHIFT", "GIVE UP AND RESTART THE LEVEL", "F12", "TAKE THE RUN OVER",
                              "F7, F8", "P, PAUSE", "PRINT, SYSREQ", "ALT+X, ALT+F4", "F10"})
      EXPECT_NE(page.find(words), std::string::npos) << words << " in\n" << page;
    press(SDLK_a);
    EXPECT_EQ(game.modal.step, nullptr);
    EXPECT_EQ(mode_now(game), Mode::MENU);
    EXPECT_EQ(read_line(140, 162).substr(0, 7), "PLAYER:") << "the menu is back";
  }
}

TEST_F(Game, NameEntryAndRemappingChangeTheMenuAndTheFiles) {
  start(store_of(""), {"-q"});
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);

  modal_frame(SDLK_F5, {SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE,
                        SDLK_BACKSPACE, SDLK_m, SDLK_o, SDLK_l, SDLK_e, SDLK_RETURN});
  EXPECT_EQ(mode_now(game), Mode::MENU);
  EXPECT_EQ(read_line(140, 162), "PLAYER:MOLE");
  EXPECT_EQ(burk_test::read_file("burk/player.nam"), std::string("MOLE") + std::string(12, '\0'));

  modal_frame(SDLK_F10, {SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_z, SDLK_c});
  EXPECT_EQ(read_line(140, 162), "PLAYER:MOLE") << "the menu is back";
  const std::string config = burk_test::read_file("burk/burkrc");
  EXPECT_NE(config.find("upkey=77\ndownkey=73\nleftkey=61\nrightkey=64\ndigleftkey=7a\ndigrightkey=63\n"),
            std::string::npos)
      << config;

  press(SDLK_F1);
  EXPECT_EQ(bottom_line().substr(0, 11), "PLAYER:MOLE");
  const int x = game.run.hero_state.hero.x;
  Keys keys;
  keys.hold(SDLK_d);
  frames(10);
  keys.hold(0);
  EXPECT_EQ(game.run.hero_state.hero.x, x + 20) << "the new right key steers";

  push_key(SDLK_LALT, true);
  tap_key(SDLK_x);
  push_tick();
  EXPECT_TRUE(frame_step(game)) << "Alt+x ends the frame loop";
}

// A store the game may not write: the tally of a run that beats the best
// says that it was not saved, and why; the store stays as it was.
TEST_F(Game, ARunTheStoreRefusesIsSaidNotSavedOnTheTally) {
  start(store_of(""), {"-q"});
  ASSERT_EQ(chmod("burk/levels.bkl", 0444), 0);
  press(SDLK_F1);
  Keys keys;
  Picture tally = solve_level_one(keys);
  ASSERT_FALSE(tally.empty()) << "no tally";
  {
    LookAt look(tally);
    EXPECT_EQ(read_line(0, 354), "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!");
    EXPECT_EQ(read_line(0, 380), "RUN ON LEVEL 0001 NOT SAVED:");
    EXPECT_EQ(read_line(0, 396), "THE LEVEL STORE IS READ-ONLY");
    EXPECT_EQ(read_line(0, 444), "PRESS SPACE FOR NEXT LEVEL");
  }
  EXPECT_EQ(game.run.level, 2) << "Space went on";
  EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store_of(""));
  EXPECT_NE(burk_test::read_file("BURKINFO.LOG").find("RUN ON LEVEL 0001 NOT SAVED: the level store is read-only\n"),
            std::string::npos);
}

// The menu's changes that go to a file the game may not write: the menu
// says which and why below its lines, the file stays; the change itself
// holds for this run of the game. The next menu that saves wipes the words.
TEST_F(Game, MenuChangesThatCannotBeKeptAreSaidNotSaved) {
  start(store_of(""), {"-q"});
  ASSERT_TRUE(burk_test::write_file("burk/player.nam", std::string("TESTER") + std::string(10, '\0')));
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);
  struct Case {
    const char* file;
    int trigger;
    std::vector<int> taps;
    const char *what, *why;
  };
  const Case cases[] = {
      {"player.nam", SDLK_F5, {SDLK_a, SDLK_RETURN}, "PLAYER NAME NOT SAVED:", "./BURK/PLAYER.NAM IS READ-ONLY"},
      {"burkrc", SDLK_F6, {}, "SPEED NOT SAVED:", "./BURK/BURKRC IS READ-ONLY"},
      {"burkrc", SDLK_F10, {SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_z, SDLK_c}, "KEYS NOT SAVED:",
       "./BURK/BURKRC IS READ-ONLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = std::string("burk/") + c.file, before = burk_test::read_file(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (c.taps.empty())
      press(c.trigger);
    else
      modal_frame(c.trigger, c.taps);
    chmod(path.c_str(), 0600);
    EXPECT_EQ(mode_now(game), Mode::MENU);
    EXPECT_EQ(read_line(0, 436), c.what);
    EXPECT_EQ(read_line(0, 452), c.why);
    EXPECT_EQ(burk_test::read_file(path), before);
  }
  EXPECT_EQ(read_line(140, 162), "PLAYER:TESTERA") << "the name holds for this run";
  EXPECT_EQ(up_key, SDLK_w);
  EXPECT_EQ(game_speed, 125);
  press(SDLK_F6);
  EXPECT_EQ(read_line(0, 436), "") << "saved: no words";
  EXPECT_NE(burk_test::read_file("burk/burkrc").find("\nspeed=50\n"), std::string::npos);
}

// Typing the name touches nothing but the name: its letters are no pause,
// no full screen, no level or mode keys, also when one is let go only after
// Return; then Space starts the game and its clock runs.
TEST_F(Game, NameEntryChangesNothingButTheName) {
  start(store_of(""), {"-q", "-l", "2"});
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);
  const std::string config = burk_test::read_file("burk/burkrc");
  const int level = game.run.level;
  const bool full = display_full_screen();
  std::vector<int> keys(6, SDLK_BACKSPACE);
  // One 'p' and one Pause typed, one 'p' held: three would-be toggles.
  for (int k : {SDLK_p, SDLK_a, SDLK_m, SDLK_SPACE, SDLK_f, SDLK_q, SDLK_k, SDLK_PAUSE, SDLK_F6, SDLK_F8, SDLK_MINUS,
                SDLK_F12})
    keys.push_back(k);
  press(SDLK_F5);
  for (int k : keys) press(k);
  ASSERT_NE(game.modal.step, nullptr) << "still typing";
  push_key(SDLK_p, true);   // one more, held across Return,
  press(SDLK_RETURN);
  ASSERT_FALSE(paused);
  push_key(SDLK_p, false);  // let go on the menu
  pump_events();            // (a paused frame would wait for ever)
  ASSERT_FALSE(paused);
  frame();
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(read_line(140, 162), "PLAYER:PAM FQK-P");
  EXPECT_EQ(burk_test::read_file("burk/player.nam"), "PAM FQK-P" + std::string(7, '\0'));
  EXPECT_EQ(mode_now(game), Mode::MENU);
  EXPECT_EQ(game.run.level, level);
  EXPECT_EQ(game_speed, NORMAL_SPEED);
  EXPECT_EQ(burk_test::read_file("burk/burkrc"), config);
  EXPECT_EQ(display_full_screen(), full) << "no full-screen toggle";

  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  Keys held;
  held.hold(right_key);
  frames(10);
  held.hold(0);
  EXPECT_EQ(game.run.scoring.game_ticks, 10) << "the clock runs";
  EXPECT_EQ(bottom_words(), "PLAYER:PAM FQK-P");
}

// Pausing says so on the bottom line and puts the line back after; the
// clock stands still meanwhile.
TEST_F(Game, PauseShowsOnTheBottomLine) {
  start(store_of(""), {"-q"});
  press(SDLK_F1);
  Keys keys;
  keys.hold(right_key);
  frames(5);
  for (int key : {SDLK_p, SDLK_PAUSE}) {
    const int ticks = game.run.scoring.game_ticks;
    tap_key(key);
    push_tick();
    // The frame's parts one by one: the poll that reads the key holds the
    // frame and says so at once; a fault here fails, it does not hang.
    frame_begin(game);
    ASSERT_EQ(frame_poll(game), FramePoll::WAIT) << "the pause holds the frame";
    EXPECT_EQ(bottom_words(), PAUSE_WORDS);
    EXPECT_EQ(frame_poll(game), FramePoll::WAIT) << "with the tick waiting";
    EXPECT_EQ(game.run.scoring.game_ticks, ticks) << "no tick while paused";
    tap_key(key);
    ASSERT_EQ(frame_poll(game), FramePoll::READY);
    ASSERT_FALSE(frame_run(game));
    EXPECT_FALSE(paused);
    EXPECT_EQ(bottom_words(), "PLAYER:TESTER") << "the line is put back";
    frames(3);
    EXPECT_EQ(game.run.scoring.game_ticks, ticks + 4) << "and the clock runs again";
  }
}

// PrtSc arrives as Print on X11 keymaps, as SysRq with Alt: both save the
// screen, and the words that name the file are not in the picture.
TEST_F(Game, CaptureWithPrintOrSysRqNamesTheFile) {
  start(store_of(""), {"-q"});
  press(SDLK_F1);
  press(SDLK_PRINT);
  ASSERT_EQ(access("cap000.lbm", R_OK), 0);
  EXPECT_EQ(bottom_words(), "SCREEN SAVED: CAP000.LBM");
  const std::string picture = burk_test::read_file("cap000.lbm");
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(0, 4) + picture.substr(8, 4), "FORMILBM");
  EXPECT_EQ(picture.substr(20, 4), std::string("\x02\x80\x01\xe0", 4)) << "640 x 480";
  press(SDLK_SYSREQ);
  ASSERT_EQ(access("cap001.lbm", R_OK), 0);
  EXPECT_EQ(bottom_words(), "SCREEN SAVED: CAP001.LBM");
  frames(NOTICE_FRAMES);
  EXPECT_EQ(bottom_words(), "PLAYER:TESTER");

  // In the editor the words go to its message line, its bottom is the palette.
  press(SDLK_F3);
  ASSERT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
  press(SDLK_PRINT);
  frame();
  EXPECT_EQ(trim(top_line()), "SCREEN SAVED AS CAP002.LBM");
  // On the menu, below its lines; what was there comes back.
  press(SDLK_ESCAPE);   // to play,
  press(SDLK_ESCAPE);   // to the demonstration,
  press(SDLK_SPACE);    // to the menu
  ASSERT_EQ(mode_now(game), Mode::MENU);
  press(SDLK_PRINT);
  EXPECT_EQ(bottom_words(), "SCREEN SAVED: CAP003.LBM");
  frames(NOTICE_FRAMES);
  EXPECT_EQ(bottom_line(), "");
}

// The tally can be captured while it shows; its own bottom line comes back.
TEST_F(Game, CaptureOfTheTally) {
  start(store_of(""), {"-q"});
  press(SDLK_F1);
  Keys keys;
  for (int f = 0; f < 2000 && !game.modal.step; ++f) {
    keys.hold(key_for(script_action(game)));
    frame();
  }
  keys.hold(0);
  for (int f = 0; f < 500 && read_centred("PRESS SPACE FOR NEXT LEVEL", 444) != "PRESS SPACE FOR NEXT LEVEL"; ++f) frame();
  ASSERT_NE(game.modal.step, nullptr);
  press(SDLK_PRINT);
  ASSERT_EQ(access("cap000.lbm", R_OK), 0);
  EXPECT_EQ(bottom_words(), "SCREEN SAVED: CAP000.LBM");
  frames(NOTICE_FRAMES);
  EXPECT_EQ(bottom_words(), "PRESS SPACE FOR NEXT LEVEL");
  press(SDLK_SPACE);
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(game.run.level, 2);
}

// The shipped levels have their names and hints: on the bottom line and the
// line under it as a run begins, in play and in the demonstration.
TEST_F(Game, LevelNameAndHintAsARunBegins) {
  const std::string masters = burk_test::read_file(data_dir() + "/masters.bkl");
  ASSERT_FALSE(masters.empty());
  start(masters, {"-q"});
  ASSERT_EQ(mode_now(game), Mode::DEMO);
  ASSERT_EQ(game.run.level, 1);
  EXPECT_EQ(bottom_words(), "FIRST STEPS") << "the demonstration names its level";
  EXPECT_EQ(hint_line(), "COLLECT EVERY OBJECT, THEN CLIMB THE LADDER OUT THROUGH THE TOP ROW.");
  EXPECT_EQ(read_text(480, 444, 14), "-100 EACH SEC.") << "the score's words keep their place";
  press(SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(bottom_words(), "FIRST STEPS");
  EXPECT_EQ(hint_line(), "COLLECT EVERY OBJECT, THEN CLIMB THE LADDER OUT THROUGH THE TOP ROW.");
  const int shown = notice_frames_left(game);
  EXPECT_GT(shown, NOTICE_FRAMES) << "long enough to read";
  frames(shown);
  EXPECT_EQ(bottom_words(), "PLAYER:TESTER");
  EXPECT_EQ(hint_line(), "");
  EXPECT_EQ(game.run.scoring.game_ticks, 0) << "words only: the run still waits for its first move";
  // Level 3's hint has a semicolon, which the font shows as a comma.
  press(SDLK_F8);
  EXPECT_EQ(game.run.level, 2);
  press(SDLK_F8);
  EXPECT_EQ(bottom_words(), "HAND OVER HAND");
  EXPECT_EQ(hint_line(), "HANG ON A BAR AND TRAVEL ALONG IT, PRESS DOWN TO LET GO.");
}

// Every shipped level's name and hint are on the screen whole as its run
// begins: each word of the level file's first line is found under the field.
// Paused, the same words are there; Tab in play shows them again.
TEST_F(Game, EveryLevelsNameAndHintAreShownWhole) {
  const std::string masters = burk_test::read_file(data_dir() + "/masters.bkl");
  ASSERT_FALSE(masters.empty());
  start(masters, {"-q"});
  press(SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  auto under_field = [&] {
    return read_line(0, 444) + " " + read_line(0, HINT_Y) + " " + read_line(0, HINT_Y + 12) + " ";
  };
  // The words of the file's first line "; Name: hint", as the font shows them.
  auto words_of = [](int level) {
    char path[64];
    snprintf(path, sizeof path, "/content/levels/%03d.txt", level);
    std::string text = burk_test::read_file(burk_test::source_dir() + path);
    std::string first = text.substr(1, text.find('\n') - 1);
    char shown[512];
    font_text(shown, sizeof shown, first.c_str());
    std::vector<std::string> words;
    std::string word;
    for (const char* p = shown;; ++p) {
      if (*p == ' ' || *p == 0) {
        if (word.size()) words.push_back(word);
        word.clear();
        if (!*p) break;
      } else {
        word += char(toupper(static_cast<unsigned char>(*p)));
      }
    }
    // The name ends at its colon, which is not shown.
    for (std::string& w : words)
      if (w.back() == ':') {
        w.pop_back();
        break;
      }
    return words;
  };
  for (int level = 1; level <= 200; ++level) {
    ASSERT_EQ(game.run.level, level);
    const std::string shown = under_field();
    for (const std::string& w : words_of(level))
      EXPECT_NE(shown.find(w + " "), std::string::npos) << "level " << level << ": " << w << " not in " << shown;
    if (level == 50 || level == 199) {
      frames(notice_frames_left(game));
      EXPECT_EQ(hint_line(), "");
      press(SDLK_TAB);
      EXPECT_EQ(under_field(), shown) << "Tab shows them again";
      frames(notice_frames_left(game));
      tap_key(SDLK_p);
      push_tick();
      std::string paused_words;
      const std::string last_word = words_of(level).back() + " ";
      std::thread helper([&] {
        // The pause words are drawn before the hint's lines: wait for its last word too.
        wait_until([&] {
          return read_text(608 - 8 * 16, 444, 16) == PAUSE_WORDS && under_field().find(last_word) != std::string::npos;
        }, 10000);
        paused_words = under_field();
        tap_key(SDLK_p);
      });
      ASSERT_FALSE(frame_step(game));
      helper.join();
      for (const std::string& w : words_of(level))
        EXPECT_NE(paused_words.find(w + " "), std::string::npos) << "paused " << level << ": " << w;
      EXPECT_EQ(hint_line(), "") << "put back as it was";
    }
    press(SDLK_F8);
  }
}

// The first enemy lesson says what trapping costs: in its hint, and under
// the field when the master's run traps an enemy; the tally then adds up.
TEST_F(Game, TrappingSaysWhatItCosts) {
  const std::string masters = burk_test::read_file(data_dir() + "/masters.bkl");
  ASSERT_FALSE(masters.empty());
  start(masters, {"-q", "-l", "6"});
  press(SDLK_F4);
  ASSERT_EQ(game.run.level, 6);
  EXPECT_NE((read_line(0, HINT_Y) + " " + read_line(0, HINT_Y + 12)).find("TRAPPING AN ENEMY COSTS 10000 POINTS"),
            std::string::npos);
  press(SDLK_ESCAPE);   // the demonstration of level 6
  ASSERT_EQ(mode_now(game), Mode::DEMO);
  ASSERT_EQ(game.run.level, 6);
  int f = 0;
  while (f < 5000 && !(game.run.scoring.penalties & 0x01)) {
    frame();
    ++f;
  }
  ASSERT_TRUE(game.run.scoring.penalties & 0x01) << "the master traps an enemy";
  EXPECT_EQ(bottom_words(), "TRAPPING COSTS 10000 POINTS");
  EXPECT_EQ(read_text(480, 444, 15), "-10000 TRAPPING");
}

// A designer's own names in burk/levelnames.txt: any layout, or only the one
// they were written for. A long hint is shown two lines a page, wrapped at
// words, and the pages turn.
TEST_F(Game, DesignersNamesAndLongHintsInPages) {
  ASSERT_EQ(mkdir("burk", 0700), 0);
  const std::string hint =
      "first page of words that goes on and on past the width of one line of the screen; and on the "
      "second line of the first page it still goes on and on, far beyond where the line ends so that a "
      "second page of words follows";
  char line2[64];
  snprintf(line2, sizeof line2, "002 %08x Wrong Layout: never shown\n", layout_fingerprint(reinterpret_cast<const uint8_t*>(packed_level(level_one()).data())));
  ASSERT_TRUE(burk_test::write_file("burk/levelnames.txt", "# mine\n001 - A Name Of Thirty-One Characters: " +
                                                                hint + "\n" + line2 + "003 " + "zz not a line\n"));
  start(store_of(""), {"-q"});
  press(SDLK_F1);
  ASSERT_EQ(game.run.level, 1);
  EXPECT_EQ(trim(read_text(320 - 4 * NOTICE_WIDTH, 444, NOTICE_WIDTH)), "A NAME OF THIRTY-ONE CHARACTERS") << "whole";
  const std::string first = "FIRST PAGE OF WORDS THAT GOES ON AND ON PAST THE WIDTH OF ONE LINE OF THE";
  EXPECT_EQ(hint_line(), first);
  EXPECT_EQ(read_line(0, HINT_Y + 12), "SCREEN, AND ON THE SECOND LINE OF THE FIRST PAGE IT STILL GOES ON AND ON, FAR");
  int f = 0;
  while (hint_line() == first && f < 1000) {
    frame();
    ++f;
  }
  EXPECT_EQ(hint_line(), "BEYOND WHERE THE LINE ENDS SO THAT A SECOND PAGE OF WORDS FOLLOWS");
  EXPECT_EQ(read_line(0, HINT_Y + 12), "");
  frames(notice_frames_left(game));
  EXPECT_EQ(hint_line(), "");
  EXPECT_EQ(bottom_words(), "PLAYER:TESTER");
  EXPECT_EQ(trim(read_text(0, 444, 58)), "PLAYER:TESTER") << "nothing of the long name is left";
  press(SDLK_F8);
  ASSERT_EQ(game.run.level, 2);
  EXPECT_EQ(bottom_words(), "PLAYER:TESTER") << "written for another layout";
  EXPECT_EQ(hint_line(), "");
}

// The frame clock as the timer thread runs it, on a made-up millisecond
// count: the timer is called every 10 ms and a tick falls due each period.
struct SimulatedClock {
  FrameClock clock{};
  uint32_t now_ms = 0x7FFFFF00u;   // wraps within the first minute
  uint64_t elapsed_ms = 0;
  SimulatedClock() { frame_clock_tick(clock, now_ms, current_frame_period_us()); }
  // Advances to the next tick; the milliseconds it took.
  int next_tick() {
    int waited = 0;
    do {
      now_ms += 10;
      waited += 10;
    } while (!frame_clock_tick(clock, now_ms, current_frame_period_us()) && waited < 1000);
    elapsed_ms += uint64_t(waited);
    return waited;
  }
};

// The speed is chosen on the menu and kept in burkrc; it paces frames (the
// play and the demonstration alike) and nothing else: a run played at the
// slowest speed is stored, replayed and shown on its tally the same.
TEST_F(Game, SpeedChosenOnTheMenuPacesTheFramesOnly) {
  const std::string tool = burk_test::binary_dir() + "/burrowkin-tool";
  start(store_of(""), {"-q"});
  press(SDLK_SPACE);
  ASSERT_EQ(mode_now(game), Mode::MENU);
  EXPECT_EQ(read_line(140, 274), "F6        GAME SPEED 50 60 70 80 >100< 125");
  EXPECT_EQ(burk_test::read_file("burk/burkrc").find("speed"), std::string::npos) << "a default file as before";
  press(SDLK_F6);
  EXPECT_EQ(read_line(140, 274), "F6        GAME SPEED 50 60 70 80 100 >125<");
  EXPECT_NE(burk_test::read_file("burk/burkrc").find("\nspeed=125\n"), std::string::npos);
  press(SDLK_F6);
  EXPECT_EQ(read_line(140, 274), "F6        GAME SPEED >50< 60 70 80 100 125");
  const std::string config = burk_test::read_file("burk/burkrc");
  EXPECT_EQ(config.substr(config.size() - 9), "speed=50\n") << config;

  // Kept for the next start.
  exit_handler();
  started = false;
  start(store_of(""), {"-q"});
  EXPECT_EQ(game_speed, 50);
  EXPECT_EQ(current_frame_period_us(), 40000u);

  // The demonstration of level 0 at half speed: a tick every 40 ms.
  SimulatedClock clock;
  auto clocked_frame = [&] {
    clock.next_tick();
    frame();
  };
  for (int f = 0; f < 50; ++f) clocked_frame();
  EXPECT_EQ(clock.elapsed_ms, 2000u);
  EXPECT_EQ(game.run.scoring.game_ticks, 51) << "one tick a frame, with the first frame";

  // A run played at that speed.
  press(SDLK_F1);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  clock.elapsed_ms = 0;
  Keys keys;
  Picture tally = solve_level_one(keys, clocked_frame);
  ASSERT_FALSE(tally.empty());
  int score = 0, ticks = 0;
  {
    LookAt look(tally);
    ASSERT_EQ(sscanf(read_line(0, 258).c_str(), "YOUR SCORE %d", &score), 1);
    ticks = tally_ticks(read_line(0, 306));
  }
  EXPECT_GE(clock.elapsed_ms, 40u * uint64_t(ticks)) << "the run took twice its game time";
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 1, &r));
  EXPECT_EQ(r.ticks, ticks);
  EXPECT_EQ(r.score, score);
  if (access(tool.c_str(), X_OK) != 0) return;
  const std::string expected = "level=1 outcome=escaped ticks=" + std::to_string(ticks) +
                               " score=" + std::to_string(score) + " stored_score=" + std::to_string(score);
  FILE* p = popen((tool + " replay --store burk/levels.bkl 1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  if (!fgets(line, sizeof line, p)) line[0] = 0;
  pclose(p);
  EXPECT_EQ(std::string(line).substr(0, expected.size()), expected) << line;
}

// Each step's period, counted over ten seconds of 10 ms timer calls; a
// stall gives one tick, not a burst.
TEST(FrameClock, EachSpeedTicksAtItsRate) {
  for (int percent : SPEED_PERCENTS) {
    SCOPED_TRACE(percent);
    set_game_speed(percent);
    FrameClock clock{};
    uint32_t now = 0xFFFFF000u;
    frame_clock_tick(clock, now, current_frame_period_us());
    int ticks = 0;
    for (int call = 0; call < 1000; ++call) ticks += frame_clock_tick(clock, now += 10, current_frame_period_us());
    EXPECT_EQ(ticks, 5 * percent);
    ticks = frame_clock_tick(clock, now += 3000, current_frame_period_us());
    for (int call = 0; call < 100; ++call) ticks += frame_clock_tick(clock, now += 10, current_frame_period_us());
    EXPECT_NEAR(ticks, 1 + percent / 2, 1);
  }
  set_game_speed(77);
  EXPECT_EQ(game_speed, 125) << "not a step: unchanged";
  set_game_speed(NORMAL_SPEED);
  EXPECT_EQ(current_frame_period_us(), 20000u);
  EXPECT_EQ(next_speed(125), 50);
  EXPECT_EQ(next_speed(80), 100);
}

// A pack built by the tool from three level files opens with -p: its names
// show, its master is demonstrated, the player's run is kept in the
// player's own copy, and the pack file is never written.
TEST_F(Game, APackOpensBesideTheShippedLevels) {
  const std::string fixtures = burk_test::source_dir() + "/tests/fixtures/pack/";
  burk_test::ToolRun built = burk_test::run_tool(
      {"pack", "mine.bkl", fixtures + "one.txt", fixtures + "two.txt", fixtures + "three.txt"});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_NE(built.out.find("pack mine.bkl: 3 levels, 2 masters, every master replays"), std::string::npos);
  const std::string pack = burk_test::read_file("mine.bkl");
  start(store_of(""), {"-q", "-p", "mine.bkl"});
  ASSERT_STREQ(current_pack(game), "mine");
  EXPECT_EQ(std::string(game.store.path), "./burk/packs/mine/levels.bkl");
  ASSERT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_EQ(game.run.level, 1);
  EXPECT_EQ(bottom_words(), "GREY HALL");
  // Level 2's master, demonstrated to its escape.
  press(SDLK_F8);
  ASSERT_EQ(game.run.level, 2);
  EXPECT_EQ(bottom_words(), "STRAIGHT OUT");
  int ticks = 0;
  for (int f = 0; f < 200 && game.run.level == 2; ++f) {
    ticks = game.run.scoring.game_ticks;
    frame();
  }
  EXPECT_EQ(game.run.level, 0) << "the master passed its level; level 3 has none to show";
  EXPECT_EQ(ticks, 24) << "at the tick the master escapes";
  // Level 3 has no master: the player's run is the best.
  start_level = 3;
  press(SDLK_F4);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(bottom_words(), "WALL RUN");
  Keys keys;
  for (int f = 0; f < 2000 && game.run.level == 3; ++f) {
    if (game.modal.step && read_centred("PRESS SPACE FOR NEXT LEVEL", 444) == "PRESS SPACE FOR NEXT LEVEL") {
      keys.hold(0);
      if (read_centred("SAVING...", 380) != "SAVING...") press(SDLK_SPACE);
      frame();
      continue;
    }
    if (!game.modal.step)
      keys.hold(key_for(f < 60 ? ACTION_RIGHT : ACTION_UP));   // to the wall, then up
    frame();
  }
  keys.hold(0);
  ASSERT_NE(game.run.level, 3);
  uint8_t header[MOVIE_HEADER];
  ASSERT_EQ(read_record(game.store, movie_record(3), header, MOVIE_HEADER), MOVIE_HEADER) << "kept in " << game.store.path;
  EXPECT_STREQ(read_movie_header(header).name, "tester");
  EXPECT_EQ(burk_test::read_file("mine.bkl"), pack) << "the pack file is never written";
  EXPECT_NE(burk_test::read_file("burk/packs/mine/levelnames.txt").find("003 "), std::string::npos);
  // The chooser lists the pack; Tab goes to the shipped levels, then to each
  // pack opened before or put into burk/packs/, passing over one that is none.
  ASSERT_EQ(burk_test::run_tool({"pack", "burk/packs/extra.bkl", fixtures + "two.txt"}).status, 0);
  ASSERT_TRUE(burk_test::write_file("burk/packs/junk.bkl", "not a store"));
  change_mode(game, Mode::MENU);
  show_menu(game);
  press(SDLK_F9);
  EXPECT_EQ(read_line(8, 8), "PACK MINE - PAGE 01 OF 34 - LEVEL: ~");
  EXPECT_EQ(read_text(chooser_picture_x(2) - 4, chooser_picture_y(2) + 90 + 6, 12), "003 WALL RUN");
  press(SDLK_TAB);
  EXPECT_EQ(current_pack(game), nullptr);
  EXPECT_EQ(std::string(game.store.path), "./burk/levels.bkl");
  EXPECT_EQ(read_line(8, 8), "YOUR LEVELS - PAGE 01 OF 34 - LEVEL: ~");
  press(SDLK_TAB);
  EXPECT_STREQ(current_pack(game), "extra");
  EXPECT_EQ(read_line(8, 8), "PACK EXTRA - PAGE 01 OF 34 - LEVEL: ~");
  EXPECT_EQ(read_text(chooser_picture_x(0) - 4, chooser_picture_y(0) + 90 + 6, 16), "001 STRAIGHT OUT");
  press(SDLK_TAB);
  EXPECT_STREQ(current_pack(game), "mine");
  EXPECT_NE(burk_test::read_file("BURKINFO.LOG").find("cannot open the pack junk: it is not a sound level store"),
            std::string::npos);
  ASSERT_EQ(read_record(game.store, movie_record(3), header, MOVIE_HEADER), MOVIE_HEADER) << "the player's run is still there";
  press(SDLK_ESCAPE);
  // Another pack of the same name never takes the place of the player's copy.
  ASSERT_EQ(mkdir("other", 0700), 0);
  ASSERT_EQ(burk_test::run_tool({"pack", "other/mine.bkl", fixtures + "two.txt"}).status, 0);
  const std::string copy = burk_test::read_file("burk/packs/mine/levels.bkl");
  burk_test::Child child =
      burk_test::start_program(burk_test::binary_dir() + "/burrowkin", {"-w", "-q", "-p", "other/mine.bkl"});
  std::string out;
  EXPECT_EQ(burk_test::finish_program(child, &out, 30), 1);
  EXPECT_NE(burk_test::read_file("BURKINFO.LOG").find("another pack of this name was opened before"), std::string::npos);
  EXPECT_EQ(burk_test::read_file("burk/packs/mine/levels.bkl"), copy);
}

// A frame that sleeps the wait the clock gives wakes as the tick falls due:
// never before it (it would find no tick and sleep again), never a whole
// millisecond after. The lateness varies the phase of each wait.
TEST(FrameClock, AWaitEndsAsTheTickFallsDue) {
  for (int percent : SPEED_PERCENTS) {
    SCOPED_TRACE(percent);
    set_game_speed(percent);
    const uint32_t period = current_frame_period_us();
    FrameClock clock{};
    uint32_t now = 0xFFFFFE00u;   // wraps on the way
    frame_clock_tick(clock, now, period);
    for (int k = 0; k < 300; ++k) {
      const uint32_t wait = frame_clock_wait_ms(clock, now);
      if (wait > 0) {
        FrameClock early = clock;
        EXPECT_FALSE(frame_clock_tick(early, now + wait - 1, period)) << "wait " << wait << " at " << k;
      }
      now += wait;
      ASSERT_TRUE(frame_clock_tick(clock, now, period)) << "woke before the tick, wait " << wait << " at " << k;
      now += uint32_t(k % 4);   // a frame's own work
    }
  }
  set_game_speed(NORMAL_SPEED);
}

// A level imported with the tool while the game runs shows its name and
// hint at its next run, without a restart.
TEST_F(Game, NamesImportedWhileTheGameRunsShowAtOnce) {
  start(store_of(""), {"-q"});
  press(SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  ASSERT_TRUE(burk_test::write_file("two.txt", "; Fresh Paint: imported a moment ago\n" + level_two()));
  burk_test::ToolRun r = burk_test::run_tool({"import", "2", "two.txt", "--force", "--store", "burk/levels.bkl"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 0; k < 3 && game.run.level < 2; ++k) press(SDLK_F8);   // from the built-in level's run
  ASSERT_EQ(game.run.level, 2);
  EXPECT_EQ(bottom_words(), "FRESH PAINT");
  EXPECT_EQ(hint_line(), "IMPORTED A MOMENT AGO");
}

// The tool replays a movie that the game stored, through the same rules.
TEST_F(Game, ToolReplaysAStoredRun) {
  const std::string tool = burk_test::binary_dir() + "/burrowkin-tool";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "burrowkin-tool not built";
  start(store_of(""), {"-q"});
  press(SDLK_F1);
  Keys keys;
  Picture tally = solve_level_one(keys);
  ASSERT_FALSE(tally.empty());
  const std::string m = stored_movie(game, 1);
  ASSERT_FALSE(m.empty());
  const int ticks = movie_ticks(reinterpret_cast<const uint8_t*>(m.data()), static_cast<int>(m.size()));
  const std::string expected = "level=1 outcome=escaped ticks=" + std::to_string(ticks) +
                               " score=" + std::to_string(movie_score(m)) +
                               " stored_score=" + std::to_string(movie_score(m));
  const std::string command = tool + " replay --store burk/levels.bkl 1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[256] = {};
  if (!fgets(line, sizeof line, p)) line[0] = 0;
  int status = pclose(p);
  EXPECT_EQ(std::string(line).substr(0, expected.size()), expected) << line;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// --- The hint ------------------------------------------------------------------------

std::string fixture_level(const char* name) {
  return packed_level(burk_test::read_file(burk_test::source_dir() + "/tests/fixtures/" + name));
}

struct Hint : Game {
  void TearDown() override {
    hint_shutdown(game);
    hint_set_budget(game, HINT_SECONDS, 0);
    Game::TearDown();
  }
  // Presses the hint key and runs frames while the search thinks (the run
  // must not move meanwhile); at most about 60 s of them.
  void ask_and_wait() {
    press(SDLK_h);   // the frame's tick runs before its keys are read
    const int ticks = game.run.scoring.game_ticks;
    ASSERT_TRUE(hint_thinking(game));
    EXPECT_EQ(bottom_words(), HINT_THINKING_WORDS);
    for (int f = 0; f < 6000 && hint_thinking(game); ++f) {
      SDL_Delay(10);
      frame();
      ASSERT_EQ(game.run.scoring.game_ticks, ticks) << "the run waits for the hint";
    }
    ASSERT_FALSE(hint_thinking(game));
  }
};

// The hint mid-run shows a stretch of the way on, then gives the run back
// as it was asked from; the player who follows the way shown gets out, and
// the tally then stores nothing, F12 neither.
TEST_F(Hint, ShowsAWayOnGivesTheRunBackAndTheRunIsNeverStored) {
  const std::string store = store_bytes({{level_record(1), fixture_level("needs_dig.txt")},
                                         {level_record(2), packed_level(level_two())}});
  start(store, {"-q"});
  hint_set_seconds(game, 100);  // a guard only: the search ends by itself, slower under sanitizers
  press(SDLK_F1);
  ASSERT_EQ(game.run.level, 1);
  Keys keys;
  keys.hold(right_key);
  frames(10);
  keys.hold(0);
  frames(2);

  ask_and_wait();
  static ::Run asked;
  asked = game.run;
  const int recorded = game.movie.movie_cursor;
  ASSERT_TRUE(hint_showing(game)) << bottom_words();
  EXPECT_EQ(bottom_words(), HINT_SHOWING_WORDS);
  keys.hold(left_key);   // the player's keys wait while the hint plays
  int longest = 0;
  for (int f = 0; f <= HINT_STRETCH_TICKS + 1 && hint_showing(game); ++f) {
    frame();
    longest = std::max(longest, game.run.scoring.game_ticks - asked.scoring.game_ticks);
  }
  keys.hold(0);
  // The stretch's last tick is taken back within its own frame.
  EXPECT_EQ(longest, HINT_STRETCH_TICKS - 1) << "the stretch is shown on the run";
  EXPECT_TRUE(hint_used(game));
  ASSERT_GT(hint_way(game).size(), size_t(HINT_STRETCH_TICKS)) << "the way out takes longer than one stretch";

  // Given back as it was: the field, the hero, the enemies, the clock, the recording.
  EXPECT_EQ(memcmp(&game.run.field, &asked.field, sizeof asked.field), 0);
  EXPECT_EQ(memcmp(&game.run.hero_state, &asked.hero_state, sizeof asked.hero_state), 0);
  EXPECT_EQ(memcmp(&game.run.enemies, &asked.enemies, sizeof asked.enemies), 0);
  EXPECT_EQ(game.run.scoring.game_ticks, asked.scoring.game_ticks);
  EXPECT_EQ(game.movie.movie_cursor, recorded);
  EXPECT_EQ(bottom_words(), HINT_BACK_WORDS);

  // The player follows the way shown, a tick a frame, and gets out.
  for (uint8_t action : hint_way(game)) {
    if (game.run.hero_state.escaped || game.modal.step) break;
    keys.hold(action == ACTION_UP           ? up_key
              : action == ACTION_DOWN       ? down_key
              : action == ACTION_LEFT       ? left_key
              : action == ACTION_RIGHT      ? right_key
              : action == ACTION_DIG_LEFT   ? dig_left_key
              : action == ACTION_DIG_RIGHT  ? dig_right_key
                                            : 0);
    frame();
  }
  keys.hold(0);
  effect_wait_ends();
  ASSERT_NE(game.modal.step, nullptr) << "the tally";
  EXPECT_EQ(read_line(0, 130), "YOU PASSED THE LEVEL!");
  EXPECT_EQ(read_line(0, 354), HINT_USED_WORDS);
  {
    // The recording holds the player's own moves and replays to the same escape.
    static ::Run run;
    static MovieState m;
    const std::string layout = fixture_level("needs_dig.txt");
    ReplayResult r;
    ASSERT_TRUE(replay_movie(run, m, 1, reinterpret_cast<const uint8_t*>(layout.data()), game.movie.movie_buffer,
                             game.movie.movie_cursor + 2, &r));
    EXPECT_EQ(r.outcome, OUTCOME_ESCAPED);
    EXPECT_EQ(r.score, game.run.scoring.score);
    EXPECT_EQ(r.ticks, game.run.scoring.game_ticks);
  }
  press(SDLK_F12);
  EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store) << "neither the tally nor F12 stored it";
  if (game.modal.step) press(SDLK_SPACE);
  EXPECT_EQ(game.run.level, 2);
  EXPECT_FALSE(hint_used(game)) << "the next run starts unmarked";
}

// A run with no way out: the bottom line says so and the run goes on.
TEST_F(Hint, NoWayOnIsSaidAndTheRunGoesOn) {
  start(store_bytes({{level_record(1), fixture_level("unsolvable.txt")}}), {"-q"});
  press(SDLK_F1);
  Keys keys;
  keys.hold(right_key);
  frames(5);
  ask_and_wait();
  EXPECT_FALSE(hint_showing(game));
  EXPECT_FALSE(hint_used(game));
  char words[80];
  hint_no_way_words(words, sizeof words);
  EXPECT_STREQ(words, "NO WAY ON FROM HERE: LEFT SHIFT RESTARTS");
  // Too long for the bottom line: said in two parts.
  EXPECT_EQ(bottom_words(), "NO WAY ON FROM HERE");
  const int ticks = game.run.scoring.game_ticks;
  frames(3);
  EXPECT_EQ(game.run.scoring.game_ticks, ticks + 3);
  frames(NOTICE_FRAMES / 2);
  EXPECT_EQ(bottom_words(), "LEFT SHIFT RESTARTS");
  keys.hold(0);
}

// Level 5 as a new player may play it: a hole dug and dropped through
// before the object on the top floor is taken. The hint proves there is no
// way on rather than searching in vain.
TEST_F(Hint, ADeadEndReachedInPlayIsNoWayOn) {
  const std::string level = packed_level(burk_test::read_file(burk_test::source_dir() + "/content/levels/005.txt"));
  start(store_bytes({{level_record(1), level}}), {"-q"});
  hint_set_budget(game, 100, 0);   // the answer must not wait on the budget
  press(SDLK_F1);
  Keys keys;
  keys.hold(dig_right_key);
  frames(2);
  keys.hold(0);
  frames(30);
  keys.hold(right_key);
  frames(14);
  keys.hold(0);
  frames(60);
  ASSERT_GE(cell_at(game.run.hero_state.hero.x, game.run.hero_state.hero.y) / MAP_COLUMNS, 5) << "under the top floor";
  ASSERT_FALSE(game.run.hero_state.caught);
  ask_and_wait();
  EXPECT_FALSE(hint_showing(game));
  EXPECT_EQ(bottom_words(), "NO WAY ON FROM HERE");
}

// No search is started for a hero who is caught or out, or in a run that is
// not the player's.
TEST_F(Hint, NoSearchForAHeroNotInPlay) {
  start(store_bytes({{level_record(1), fixture_level("needs_dig.txt")}}), {"-q"});
  hint_request(game);
  EXPECT_FALSE(hint_thinking(game)) << "a demonstration";
  press(SDLK_F1);
  frames(2);
  struct Case {
    const char* what;
    uint8_t HeroState::*flag;
  } cases[] = {{"caught", &HeroState::caught}, {"escaped", &HeroState::escaped}};
  for (const Case& c : cases) {
    game.run.hero_state.*c.flag = 1;
    hint_request(game);
    EXPECT_FALSE(hint_thinking(game)) << c.what;
    game.run.hero_state.*c.flag = 0;
  }
  EXPECT_EQ(hint_searches_running(game), 0);
  hint_request(game);
  EXPECT_TRUE(hint_thinking(game)) << "the player's run, the hero in play";
}

// The frame limits of the tests below: the hint once held the window for
// seconds; sanitizers make every frame slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double FRAME_LIMIT_MS = 250;
#else
constexpr double FRAME_LIMIT_MS = 50;
#endif

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Leaving, restarting or changing level while a hint searches: the frame
// that does it only asks the search to stop, and the search soon ends.
TEST_F(Hint, EndingTheRunWhileItSearchesTakesOneFrame) {
  const std::string builtin(reinterpret_cast<const char*>(BUILTIN_LEVEL), PACKED_LEVEL_SIZE);
  start(store_bytes({{level_record(1), builtin}, {level_record(2), builtin}}), {"-q"});
  hint_set_budget(game, 100, 0);   // a long search: it must be stopped, not ended
  struct Case {
    const char* what;
    int key;
  } cases[] = {{"leave", SDLK_ESCAPE}, {"restart", SDLK_LSHIFT}, {"next level", SDLK_F8}};
  for (const Case& c : cases) {
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!game.run.in_control || game.run.level != 1) press(SDLK_F1);
      ASSERT_TRUE(game.run.in_control && game.run.level == 1) << c.what;
      frames(2);
      press(SDLK_h);
      ASSERT_TRUE(hint_thinking(game)) << c.what;
      auto t0 = std::chrono::steady_clock::now();
      press(c.key);
      fastest = std::min(fastest, ms_since(t0));
      EXPECT_FALSE(hint_thinking(game)) << c.what;
      for (int f = 0; f < 500 && hint_searches_running(game) > 0; ++f) {
        SDL_Delay(2);
        frame();
      }
      EXPECT_EQ(hint_searches_running(game), 0) << c.what << ": the search was stopped";
      effect_wait_ends();
      if (game.modal.step) press(SDLK_SPACE);
    }
    EXPECT_LT(fastest, FRAME_LIMIT_MS) << c.what;
  }
}

// Quitting while a hint searches: the frame returns at once and the search
// is stopped and joined before the program goes on to its end.
TEST_F(Hint, QuittingWhileItSearchesTakesOneFrame) {
  const std::string builtin(reinterpret_cast<const char*>(BUILTIN_LEVEL), PACKED_LEVEL_SIZE);
  start(store_bytes({{level_record(1), builtin}}), {"-q"});
  hint_set_budget(game, 100, 0);
  press(SDLK_F1);
  frames(2);
  press(SDLK_h);
  ASSERT_TRUE(hint_thinking(game));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  push_tick();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(frame_step(game));
  EXPECT_LT(ms_since(t0), FRAME_LIMIT_MS);
  t0 = std::chrono::steady_clock::now();
  hint_shutdown(game);
  EXPECT_LT(ms_since(t0), 10 * FRAME_LIMIT_MS) << "the stop is honoured";
  EXPECT_EQ(hint_searches_running(game), 0);
}

// A search that runs out of its budget says so; H again searches with the
// next budget, and this one finds the way.
TEST_F(Hint, OutOfTimeOffersALongerSearch) {
  start(store_bytes({{level_record(1), fixture_level("needs_dig.txt")}}), {"-q"});
  // Budgets of states, so that a slow machine finds the same (the seconds
  // only guard): too few for the way out at first.
  hint_set_budget(game, 100, 20);
  press(SDLK_F1);
  Keys keys;
  keys.hold(right_key);
  frames(10);
  keys.hold(0);
  frames(2);
  EXPECT_EQ(hint_next_budget(game), 0);
  ask_and_wait();
  EXPECT_FALSE(hint_showing(game));
  EXPECT_EQ(hint_next_budget(game), 1);
  char words[80];
  hint_out_of_time_words(0, words, sizeof words);
  EXPECT_STREQ(words, "NONE FOUND IN 3 S: H SEARCHES 10 S");
  EXPECT_EQ(bottom_words(), "NONE FOUND IN 3 S");
  frames(NOTICE_FRAMES / 2);
  EXPECT_EQ(bottom_words(), "H SEARCHES 10 S");
  hint_set_budget(game, 100, 30000);   // the next budget, 10/3 of this, is plenty
  ask_and_wait();
  EXPECT_TRUE(hint_showing(game)) << bottom_words();
  EXPECT_TRUE(hint_used(game));
  EXPECT_EQ(hint_next_budget(game), 0) << "a way found: the next hint starts short again";
  hint_out_of_time_words(HINT_BUDGET_COUNT - 1, words, sizeof words);
  EXPECT_STREQ(words, "NONE FOUND IN 30 S") << "the last budget offers no longer one";
}

}  // namespace

// --- The configuration repairs itself ---------------------------------------------

namespace {

struct ConfigCase {
  std::string what;
  std::string burkrc;
  std::string menu_words;               // the menu's bottom line
  std::vector<std::string> said;        // on standard error
};

const char* const SETS = "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiral.lbm\n";
const char* const KEYS = "upkey=77\ndownkey=73\nleftkey=61\nrightkey=64\ndigleftkey=71\ndigrightkey=65\n";

}  // namespace

namespace {

// Each start goes on with the defaults for what is missing or unusable,
// says which lines were replaced (standard error, the log, the first menu's
// bottom line), leaves the file as it was, and the hero moves. A set name
// that is a path is refused: nothing outside burk/ is read or written.
TEST_F(Game, AConfigurationMissingLinesOrWithBadOnesRepairsItself) {
  const std::string ten_mb(10 << 20, 'x');
  const std::string bad_sets[] = {"../x.lbm", "/etc/x", ".hidden", "a/b.lbm", std::string("red\x01" "brick.lbm"),
                                  std::string(300, 'n')};
  std::vector<ConfigCase> cases = {
      {"empty", "", "BURKRC: DEFAULTS FOR UPKEY DOWNKEY LEFTKEY RIGHTKEY ...",
       {"./burk/burkrc: the upkey line is missing; upkey=111 is used",
        "./burk/burkrc: the hidden line is missing; hidden=spiral.lbm is used"}},
      {"sets only", SETS, "BURKRC: DEFAULTS FOR UPKEY DOWNKEY LEFTKEY RIGHTKEY ...",
       {"the digrightkey line is missing; digrightkey=134 is used"}},
      {"keys only", KEYS, "BURKRC: DEFAULTS FOR BACKGROUND HERO ENEMY HIDDEN",
       {"the background line is missing; background=redbrick.lbm is used"}},
      {"a set that does not load", std::string(SETS) + KEYS + "hero=junk.lbm\n", "BURKRC: DEFAULTS FOR HERO",
       {"./burk/burkrc: the hero set junk.lbm does not load (junk.lbm:", "hero=regularguy.lbm is used"}},
      {"a key no key has", std::string(SETS) + KEYS + "upkey=0\ndownkey=fffff\nspeed=33\n",
       "BURKRC: DEFAULTS FOR UPKEY DOWNKEY SPEED",
       {"./burk/burkrc line 11 (upkey=0) is no key; upkey=77 is used",
        "./burk/burkrc line 12 (downkey=fffff) is no key", "line 13 (speed=33) is not one of the speeds"}},
      {"a 10 MB line", "background=" + ten_mb + "\n" + SETS + KEYS + "hero=" + ten_mb + "\n",
       "BURKRC: DEFAULTS FOR BACKGROUND HERO",
       {"./burk/burkrc line 1 (background=xxxxxxxx", ") is too long; background=redbrick.lbm is used",
        "line 12 (hero=xxx"}},
  };
  for (const std::string& name : bad_sets) {
    std::string printable;
    for (char c : name) printable += c == 1 ? '?' : c;
    cases.push_back({"set name \"" + printable.substr(0, 20) + "\"", std::string(SETS) + KEYS + "enemy=" + name + "\n",
                     "BURKRC: DEFAULTS FOR ENEMY",
                     {"./burk/burkrc line 11 (enemy=" + printable.substr(0, 20), "; enemy=badguy.lbm is used"}});
  }
  // A picture where a path would lead: it must stay unread and unwritten.
  ASSERT_TRUE(burk_test::write_file("x.lbm", "not a picture"));
  for (const ConfigCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (started) exit_handler();
    started = false;
    std::filesystem::remove_all("burk");
    close_log();
    unlink("BURKINFO.LOG");
    ASSERT_EQ(mkdir("burk", 0700), 0);
    ASSERT_TRUE(burk_test::write_file("burk/burkrc", c.burkrc));
    ASSERT_TRUE(burk_test::write_file("burk/junk.lbm", "FORM junk"));
    testing::internal::CaptureStderr();
    start(store_of(""), {"-q"});
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& said : c.said) EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
    const std::string log = burk_test::read_file("BURKINFO.LOG");
    EXPECT_NE(log.find(c.said[0]), std::string::npos) << log;
    EXPECT_STREQ(set_file_names[0], "redbrick.lbm");
    EXPECT_STREQ(set_file_names[1], "regularguy.lbm");
    EXPECT_STREQ(set_file_names[2], "badguy.lbm");
    EXPECT_STREQ(set_file_names[3], "spiral.lbm");
    EXPECT_EQ(burk_test::read_file("burk/burkrc"), c.burkrc) << "rewritten only when the player changes a setting";

    press(SDLK_SPACE);
    ASSERT_EQ(mode_now(game), Mode::MENU);
    EXPECT_EQ(bottom_line(), c.menu_words);
    press(SDLK_F1);
    ASSERT_EQ(mode_now(game), Mode::PLAY);
    const int x = game.run.hero_state.hero.x;
    Keys keys;
    keys.hold(right_key);
    frames(20);
    keys.hold(0);
    EXPECT_GT(game.run.hero_state.hero.x, x) << "the hero moves";
    EXPECT_EQ(burk_test::read_file("x.lbm"), "not a picture");
  }
  // Nothing was made outside burk/ but the log.
  std::vector<std::string> here;
  DIR* d = opendir(".");
  ASSERT_NE(d, nullptr);
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') here.push_back(e->d_name);
  closedir(d);
  std::sort(here.begin(), here.end());
  EXPECT_EQ(here, (std::vector<std::string>{"BURKINFO.LOG", "burk", "data", "x.lbm"}));
}
}  // namespace
