// SPDX-License-Identifier: GPL-2.0-or-later
// The level-complete tally: its lines read back from the screen while it
// waits (a modal screen of the frame loop), the better and tie rules,
// storing the run, the keys that go on, and the level that follows.
#include <gtest/gtest.h>

#include "base/log.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/tally.h"
#include "tests/screen_text.h"
#include "tests/store_fixture.h"
#include "tests/support/support.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace screen_test;
using namespace store_test;

namespace {

// Plays the end of a level up to the tally screen, reads its lines back as text, and checks what
// reaches the store and which level comes next. A test writes a two-level store, sets up a
// finished run with chosen values, then passes the level and presses a key. The order matters: the
// run loads its level from that store, and the picture must be taken before the key closes the
// tally. The game state is global and shared with the shell, so the fixture resets it around each
// test. The store as first written is kept, to prove later that nothing changed.
const char* const LEVEL_ONE =
    "H                     E \n"
    "H                    @@@\n"
    "H\n"
    "HP$\n";
const char* const LEVEL_TWO = "P $ H\n";

constexpr int QUIT = -1;   // a window-close request instead of a key

// The run's end as a mode's step meets it, with the change of mode it asks
// for carried out as the frame does after its step.
void advance(Game& game, bool passed, int step) {
  advance_level(game, passed, step);
  carry_out_request(game);
}

struct TallyTest : ::testing::Test {
  Game game{};
  std::string store_at_start;

  void SetUp() override {
    burk_test::enter_temp_dir("tally");
    mkdir("burk", 0700);
    use_store_here(game);
    open_test_display();
    clear_sprites(game.run);
    reset_input();
    snprintf(player_name, sizeof player_name, "tester");
    pending_ticks = 0;
    frame_wait_ms = 0;
  }
  void TearDown() override {
    close_modal(game);
    game.run.active = false;
    burk_test::leave_temp_dir();
  }

  // An empty movie leaves level 1 without a record of a best run. Level 2 never gets a movie here
  // and is the last level stored.
  void write_store(const std::string& level_one_movie) {
    std::map<int, std::string> records = {{level_record(1), packed_level(LEVEL_ONE)},
                                          {level_record(2), packed_level(LEVEL_TWO)}};
    if (!level_one_movie.empty()) records[movie_record(1)] = level_one_movie;
    store_at_start = store_bytes(records);
    ASSERT_TRUE(burk_test::write_file("burk/levels.bkl", store_at_start));
  }

  // A player's run on the level that ends with these values and 5 ticks of
  // running right recorded.
  void run_ended(int level, int score, int seconds, int ticks, int bonus, int hidden, int flashing,
                 int penalties) {
    game.run.level = level;
    take_mode(game, Mode::PLAY);
    ASSERT_EQ(load_level(game, level), LevelLoad::OK);
    game.run.active = true;
    game.run.in_control = true;
    game.frame_counter = 7;
    begin_game_run(game);
    game.run.scoring.score = score;
    game.run.scoring.game_seconds = seconds;
    game.run.scoring.game_ticks = ticks;
    game.run.scoring.time_bonus = bonus;
    game.run.scoring.hidden_state = hidden;
    game.run.scoring.flashing_state = flashing;
    game.run.scoring.penalties = static_cast<uint8_t>(penalties);
    game.movie.movie_buffer[21] = 5;
    game.movie.movie_buffer[22] = 4;
  }

  // Passes the level, takes a picture of the tally and gives it the key in
  // the next frame; true when that frame ended the program.
  bool ended = false;
  Picture pass_with(int key) {
    advance(game, true, +1);
    Picture picture = take_picture();
    if (read_centred("PRESS SPACE FOR NEXT LEVEL", 444) != "PRESS SPACE FOR NEXT LEVEL") picture.clear();
    EXPECT_NE(game.modal.step, nullptr) << "the tally waits";
    push_tick();
    EXPECT_FALSE(frame_step(game)) << "no key yet: it goes on waiting";
    EXPECT_NE(game.modal.step, nullptr);
    if (key == QUIT) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    } else {
      tap_key(key);
    }
    push_tick();
    ended = frame_step(game);
    EXPECT_EQ(game.modal.step, nullptr) << "the tally closed";
    return picture;
  }

  std::string stored_movie(int level) {
    uint8_t buffer[MOVIE_CAPACITY];
    int n = read_record(game.store, movie_record(level), buffer, MOVIE_CAPACITY);
    return n > 0 ? std::string(reinterpret_cast<char*>(buffer), n) : std::string();
  }
};

// Lines are 16 pixels apart from y 130, so the line with index 13 is at 130 + 16 * 13 = 338. Pass
// whole as false when only the first lines are listed, as it otherwise demands a blank line after
// the last.
void expect_lines(const Picture& picture, const std::vector<std::string>& lines, bool whole = true) {
  ASSERT_FALSE(picture.empty()) << "the tally never showed";
  LookAt look(picture);
  int y = 130;
  for (const std::string& expected : lines) {
    // A newline in an expected line is part of the text handed to read_centred, but it draws as a
    // space and is compared as one.
    std::string shown = expected;
    for (char& c : shown)
      if (c == '\n') c = ' ';
    EXPECT_EQ(read_centred(expected, y), shown) << "line at y " << y;
    // Nothing else on the line: the text is centred where the formula says.
    EXPECT_EQ(read_line(0, y), trim(shown)) << "line at y " << y;
    y += 16;
  }
  if (whole) {
    EXPECT_EQ(read_line(0, y), "") << "no line after the last";
  }
}

TEST_F(TallyTest, HighScoreOnALevelWithoutMovie) {
  write_store("");
  run_ended(1, 31000, 20, 1234, 7, -1, 1, 0);
  Picture p = pass_with(SDLK_SPACE);
  expect_lines(p, {"YOU PASSED THE LEVEL!", "HIDDEN MONSTER - N/A\n", "FLASHING FIRST - YES\n", "-----------",
                   "TIME BONUS     00700", "NO TRAPPING    20000\n", "OBJECTS        10300", "-----------",
                   "YOUR SCORE     31000",
                   "BEST SCORE     00000", "-----------", "YOUR TIME 0020.34 SECS.", "BEST TIME 0000.00 SECS.", "",
                   "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!"},
               false);   // the saving words follow, at 380
  EXPECT_EQ(stored_movie(1), movie_bytes(31000, "tester", 7, {{5, 4}}));
  EXPECT_EQ(game.run.level, 2);
  EXPECT_EQ(mode_now(game), Mode::PLAY) << "the tally leaves the mode alone";
  EXPECT_TRUE(game.run.active);
  EXPECT_EQ(game.run.scoring.score, 30000) << "a new run began";
}

TEST_F(TallyTest, BetterTimeAtTheSameScoreIsATie) {
  write_store(movie_bytes(31000, "master", 3, {{200, 4}}));
  run_ended(1, 31000, 2, 150, 98, 0, -1, 1);
  Picture p = pass_with(SDLK_ESCAPE);
  expect_lines(p, {"YOU PASSED THE LEVEL!", "HIDDEN MONSTER -  NO\n", "FLASHING FIRST - N/A\n", "-----------",
                   "TIME BONUS     09800", "NO KILLING     10000\n", "OBJECTS        11200", "-----------",
                   "YOUR SCORE     31000",
                   "BEST SCORE     31000", "-----------", "YOUR TIME 0002.30 SECS.", "BEST TIME 0003.20 SECS.", "",
                   "SCORE TIED WITH A BETTER TIME ON LEVEL 0001!"},
               false);
  EXPECT_EQ(stored_movie(1), movie_bytes(31000, "tester", 7, {{5, 4}}));
}

TEST_F(TallyTest, NoBetterRunStoresNothingUnlessF12) {
  struct Case {
    int score, ticks, key;
    bool stored;
  };
  const Case cases[] = {{31000, 200, SDLK_SPACE, false},   // same score, same time
                        {100, 100, SDLK_ESCAPE, false},
                        {100, 100, SDLK_F12, true},        // F12 stores a worse run
                        {100, 100, QUIT, false}};
  for (const Case& c : cases) {
    write_store(movie_bytes(31000, "master", 3, {{200, 4}}));
    run_ended(1, c.score, c.ticks / 60, c.ticks, 0, 1, 0, 3);
    Picture p = pass_with(c.key);
    // With both penalties there is no bonus line and the separator moves up;
    // what was taken makes up the rest of the score.
    std::vector<std::string> lines = {"YOU PASSED THE LEVEL!", "HIDDEN MONSTER - YES\n", "FLASHING FIRST -  NO\n",
                                      "-----------", "TIME BONUS     00000",
                                      c.score == 100 ? "OBJECTS        00100" : "OBJECTS        31000", "-----------"};
    expect_lines(p, lines, false);
    LookAt look(p);
    EXPECT_EQ(read_line(0, 130 + 16 * 7), c.score == 100 ? "YOUR SCORE     00100" : "YOUR SCORE     31000");
    EXPECT_EQ(read_line(0, 130 + 16 * 12), "");   // no message
    if (c.stored) {
      EXPECT_EQ(stored_movie(1), movie_bytes(c.score, "tester", 7, {{5, 4}}));
    } else {
      EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store_at_start) << "key " << c.key;
    }
    EXPECT_EQ(game.run.level, 2);
    EXPECT_EQ(ended, c.key == QUIT) << "a window close ends the program after the tally";
  }
}

TEST_F(TallyTest, LevelZeroIsNeverStoredAndTheLastLevelLeadsToLevelOne) {
  write_store("");
  run_ended(0, 50000, 10, 600, 90, 1, 1, 0);
  Picture p = pass_with(SDLK_F12);
  {
    LookAt look(p);
    EXPECT_EQ(read_line(0, 130 + 16 * 6), "OBJECTS        21000");
    EXPECT_EQ(read_line(0, 130 + 16 * 9), "BEST SCORE     43450");
    EXPECT_EQ(read_line(0, 130 + 16 * 12), "BEST TIME 0073.12 SECS.");
    EXPECT_EQ(read_line(0, 130 + 16 * 14), "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0000!!!");
  }
  EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store_at_start);
  EXPECT_EQ(game.run.level, 1);

  run_ended(2, 31000, 10, 600, 90, 1, 1, 0);
  pass_with(SDLK_SPACE);
  EXPECT_EQ(game.run.level, 1) << "past the last stored level";
  EXPECT_EQ(stored_movie(2), movie_bytes(31000, "tester", 7, {{5, 4}}));
}

TEST_F(TallyTest, LevelKeysWithoutPassingShowNoTally) {
  write_store("");
  run_ended(2, 31000, 10, 600, 90, 1, 1, 0);
  advance(game, false, -1);   // returns without waiting for a key
  EXPECT_EQ(game.run.level, 1);
  EXPECT_EQ(stored_movie(2), "");
  EXPECT_EQ(read_line(0, 130), "") << "the field is drawn, not a tally";
}

TEST_F(TallyTest, AltXEndsTheProgram) {
  write_store("");
  run_ended(1, 31000, 20, 1234, 7, -1, 1, 0);
  advance(game, true, +1);
  push_key(SDLK_LALT, true);
  tap_key(SDLK_x);
  push_tick();
  EXPECT_TRUE(frame_step(game)) << "the frame loop ends";
  EXPECT_EQ(game.run.level, 1) << "straight out, from the tally";
  EXPECT_EQ(stored_movie(1), movie_bytes(31000, "tester", 7, {{5, 4}})) << "the better run was stored first";
}

// A store that refuses the run: the tally says so under its messages, and
// why, the log too, and the store stays as it was. F12 that fails keeps the
// tally up, so the player reads it; Space then goes on.
TEST_F(TallyTest, ARunTheStoreRefusesIsSaidNotSaved) {
  struct Case {
    const char* what;
    void (*spoil)();
    int key;
    std::vector<std::string> why;
  };
  const Case cases[] = {
      {"read-only", [] { chmod("burk/levels.bkl", 0444); }, SDLK_SPACE, {"THE LEVEL STORE IS READ-ONLY"}},
      {"read-only, F12", [] { chmod("burk/levels.bkl", 0444); }, SDLK_F12, {"THE LEVEL STORE IS READ-ONLY"}},
      {"levels.new in the way", [] { ASSERT_EQ(symlink("elsewhere", "burk/levels.new"), 0); }, SDLK_SPACE,
       {"LEVELS.NEW NEXT TO THE STORE IS A LINK, A FIFO OR ANOTHERS FILE, REMOVE IT BY", "HAND"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chmod("burk/levels.bkl", 0600);
    unlink("burk/levels.new");
    close_log();
    unlink("BURKINFO.LOG");
    const bool f12 = c.key == SDLK_F12;
    write_store(f12 ? movie_bytes(31000, "master", 3, {{200, 4}}) : "");
    c.spoil();
    run_ended(1, f12 ? 100 : 31000, 20, 1234, 7, -1, 1, 0);
    advance(game, true, +1);
    if (f12) {
      EXPECT_EQ(read_line(0, 380), "") << "a worse run: nothing stored, nothing said";
      tap_key(SDLK_F12);
      push_tick();
      EXPECT_FALSE(frame_step(game));
      EXPECT_NE(game.modal.step, nullptr) << "the tally stays";
    } else {
      EXPECT_EQ(read_line(0, 354), "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!");
      EXPECT_EQ(read_line(0, 380), "SAVING...") << "answered on a later frame";
      push_tick();
      EXPECT_FALSE(frame_step(game));
    }
    EXPECT_EQ(read_line(0, 380), "RUN ON LEVEL 0001 NOT SAVED:");
    for (size_t k = 0; k < c.why.size(); ++k) EXPECT_EQ(read_line(0, 396 + 16 * int(k)), c.why[k]);
    EXPECT_EQ(read_line(0, 396 + 16 * int(c.why.size())), "");
    EXPECT_EQ(read_line(0, 444), "PRESS SPACE FOR NEXT LEVEL");
    const std::string log = burk_test::read_file("BURKINFO.LOG");
    EXPECT_NE(log.find("RUN ON LEVEL 0001 NOT SAVED: "), std::string::npos) << log;
    tap_key(SDLK_SPACE);
    push_tick();
    EXPECT_FALSE(frame_step(game));
    EXPECT_EQ(game.modal.step, nullptr);
    EXPECT_EQ(game.run.level, 2);
    EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store_at_start) << "the store is unchanged";
  }
  chmod("burk/levels.bkl", 0600);
}

// The run is judged again when it is stored, a frame after the tally asked:
// a movie another program stored meanwhile that escapes with a better score
// stays, and the tally says why the run was not stored; one that does not
// escape, or escapes with less, gives way.
TEST_F(TallyTest, TheStoresBestAtTheMomentOfStoringDecides) {
  const char* const OUT = " P$S\n@@@@@@@@@@@@@@@@@@@@@@@@\n";
  // Escapes in 25 ticks with 30250 points.
  const std::string escapes = movie_bytes(30250, "solver", 3, {{24, 4}, {1, 1}});
  struct Case {
    const char* what;
    std::string meanwhile;
    int score;
    bool stored;
  } cases[] = {
      {"a better run stored meanwhile", escapes, 30000, false},
      {"the same score, stored in fewer ticks", escapes, 30250, false},
      {"a higher score that never escapes", movie_bytes(40000, "other", 3, {{24, 3}, {1, 1}}), 30000, true},
      {"a run stored meanwhile that ours beats", escapes, 31000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store_at_start = store_bytes({{level_record(1), packed_level(OUT)}});
    ASSERT_TRUE(burk_test::write_file("burk/levels.bkl", store_at_start));
    run_ended(1, c.score, 10, 600, 90, -1, -1, 0);
    advance(game, true, +1);
    EXPECT_EQ(read_line(0, 130 + 16 * 14), "YOU JUST GOT THE HIGH SCORE FOR LEVEL 0001!!!");
    EXPECT_EQ(read_line(0, 380), "SAVING...");
    ASSERT_EQ(write_record(game.store, movie_record(1), reinterpret_cast<const uint8_t*>(c.meanwhile.data()),
                           int(c.meanwhile.size())),
              StoreStatus::OK);
    push_tick();
    EXPECT_FALSE(frame_step(game));
    EXPECT_EQ(read_line(0, 380), c.stored ? "" : "A BETTER RUN WAS STORED MEANWHILE");
    EXPECT_EQ(stored_movie(1), c.stored ? movie_bytes(c.score, "tester", 7, {{5, 4}}) : c.meanwhile);
    tap_key(SDLK_SPACE);
    push_tick();
    EXPECT_FALSE(frame_step(game));
    EXPECT_EQ(game.modal.step, nullptr);
  }
}

// Another program writing the store holds its lock: the tally goes on
// saying SAVING... and keeps its keys, asking again each frame, and stores
// the run once the lock is free; the frames never wait for it.
TEST_F(TallyTest, ABusyStoreIsAskedAgainOnLaterFrames) {
  write_store("");
  int other = open("burk/levels.bkl", O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  run_ended(1, 31000, 20, 1234, 7, -1, 1, 0);
  advance(game, true, +1);
  for (int f = 0; f < 5; ++f) {
    if (f == 2) tap_key(SDLK_SPACE);
    push_tick();
    EXPECT_FALSE(frame_step(game));
    EXPECT_EQ(read_line(0, 380), "SAVING...");
    EXPECT_NE(game.modal.step, nullptr) << "the tally waits for the answer";
  }
  EXPECT_EQ(stored_movie(1), "");
  close(other);
  push_tick();
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(read_line(0, 380), "");
  EXPECT_EQ(stored_movie(1), movie_bytes(31000, "tester", 7, {{5, 4}}));
  EXPECT_NE(game.modal.step, nullptr);
  tap_key(SDLK_SPACE);
  push_tick();
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(game.run.level, 2);
}

// The game and the tool on one store: the tool stands still at its flush
// with the lock held while the game's tally asks to store a better run.
// The tally says SAVING... frame after frame, the store stays the tool's to
// finish; once the tool is done the run is stored into the tool's store:
// both changes are there.
TEST_F(TallyTest, TheGameAndTheToolTakeTurns) {
  write_store("");
  const std::string fixture = burk_test::source_dir() + "/tests/fixtures/needs_dig.txt";
  int tool = burk_test::shimmed_tool_started(
      "BURK_SHIM_ACTION=pause BURK_SHIM_CALLS=fsync BURK_SHIM_AT=1 BURK_SHIM_PAUSED=paused BURK_SHIM_RESUME=resume",
      {"import", "2", fixture, "--force", "--store", "burk/levels.bkl"}, "tool.out");
  ASSERT_TRUE(burk_test::appears("paused", tool)) << burk_test::read_file("tool.out");
  run_ended(1, 31000, 20, 1234, 7, -1, 1, 0);
  advance(game, true, +1);
  for (int f = 0; f < 3; ++f) {
    push_tick();
    EXPECT_FALSE(frame_step(game));
    EXPECT_EQ(read_line(0, 380), "SAVING...");
  }
  EXPECT_EQ(burk_test::read_file("burk/levels.bkl"), store_at_start);
  ASSERT_TRUE(burk_test::write_file("resume", ""));
  EXPECT_EQ(burk_test::finished(tool), 0) << burk_test::read_file("tool.out");
  push_tick();
  EXPECT_FALSE(frame_step(game));
  EXPECT_EQ(read_line(0, 380), "");
  EXPECT_EQ(stored_movie(1), movie_bytes(31000, "tester", 7, {{5, 4}}));
  uint8_t layout[PACKED_LEVEL_SIZE + 1];
  ASSERT_EQ(read_record(game.store, level_record(2), layout, sizeof layout), PACKED_LEVEL_SIZE);
  std::string text = burk_test::read_file(fixture);
  uint8_t expected[PACKED_LEVEL_SIZE];
  char error[128];
  ASSERT_EQ(parse_level_text(text.c_str(), expected, error, sizeof error), 0);
  EXPECT_EQ(memcmp(layout, expected, PACKED_LEVEL_SIZE), 0) << "the tool's level is kept";
}

}  // namespace
