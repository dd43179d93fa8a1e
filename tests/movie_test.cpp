// SPDX-License-Identifier: GPL-2.0-or-later
// Movies: the built-in movie, filling the buffer, playback, recording, storing.
#include "rules_fixture.h"
#include "shell/level_store.h"
#include "shell/movie_text.h"
#include "shell/run_store.h"
#include "shell/user_files.h"
#include "support/support.h"

#include <cstdio>

using namespace rules_test;

namespace {
// A store in a temporary directory, empty at first.
struct TempStore {
  // The length 8 is given because the literal holds zero bytes; without it the string would end
  // after BURK and the file would be four bytes long.
  TempStore(Game& game, const char* tag) {
    dir = burk_test::enter_temp_dir(tag);
    name_store(game.store, (dir + "/levels.bkl").c_str());
    burk_test::write_file(game.store.path, std::string("BURK\0\0\0\0", 8));
  }
  ~TempStore() { burk_test::leave_temp_dir(); }
  std::string dir;
};

// Puts raw movie bytes in the buffer and rewinds, so next_movie_action starts at the first pair.
// No length is checked: the caller must keep bytes within movie_buffer.
void set_movie(Game& game, const std::vector<uint8_t>& bytes) {
  memset(game.movie.movie_buffer, 0, sizeof game.movie.movie_buffer);
  memcpy(game.movie.movie_buffer, bytes.data(), bytes.size());
  game.movie.movie_length = int(bytes.size());
  game.movie.movie_cursor = MOVIE_HEADER;
}

// Builds the 21 bytes before the pairs: the score in four bytes, lowest first (100 gives 100, 0,
// 0, 0), up to 16 name letters padded with zeros, then the phase. A name of 16 letters has no
// terminator.
std::vector<uint8_t> header(int score, const char* name, int phase) {
  std::vector<uint8_t> m(MOVIE_HEADER, 0);
  for (int k = 0; k < 4; k++) m[k] = uint8_t(uint32_t(score) >> (8 * k));
  for (int k = 0; name[k] && k < 16; k++) m[4 + k] = uint8_t(name[k]);
  m[20] = uint8_t(phase);
  return m;
}
}  // namespace

TEST(BuiltinMovie, FormatAndBestValues) {
  Game game{};
  EXPECT_EQ(BUILTIN_MOVIE[0] | BUILTIN_MOVIE[1] << 8 | BUILTIN_MOVIE[2] << 16 | BUILTIN_MOVIE[3] << 24, 43450);
  EXPECT_EQ(memcmp(BUILTIN_MOVIE + 4, "grey mole\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(BUILTIN_MOVIE[20], 1);
  // Pairs start at byte 21 with the count first, so counts lie at odd offsets and actions at even
  // ones: 102 ticks of action 3 here, 25 ticks of action 1 at 295.
  EXPECT_EQ(BUILTIN_MOVIE[21], 102);
  EXPECT_EQ(BUILTIN_MOVIE[22], 3);
  EXPECT_EQ(BUILTIN_MOVIE[295], 25);
  EXPECT_EQ(BUILTIN_MOVIE[296], 1);
  EXPECT_EQ(movie_ticks(BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH), 4392);
  for (int i = 22; i < BUILTIN_MOVIE_LENGTH; i += 2) ASSERT_LE(BUILTIN_MOVIE[i], 6) << i;
  // A count of 0 would play as 256 ticks, so a zero here would make the movie longer than it
  // looks.
  for (int i = 21; i < BUILTIN_MOVIE_LENGTH; i += 2) ASSERT_GE(BUILTIN_MOVIE[i], 1) << i;

  ASSERT_TRUE(headless_begin(game, 0, true, 7));
  EXPECT_EQ(game.movie.best_score, 43450);
  EXPECT_EQ(game.movie.best_ticks, 4392);
  EXPECT_EQ(game.movie.best_seconds, 73);
  EXPECT_EQ(game.movie.best_ticks % 60, 12);
  EXPECT_STREQ(game.movie.best_name, "grey mole");
  EXPECT_EQ(game.run.tick_state.phase, 1);   // the movie's phase, not the frame counter

  // A player's run on level 0 shows the same best values, without the name,
  // and records from the start of the pairs.
  ASSERT_TRUE(headless_begin(game, 0, false, 7));
  EXPECT_EQ(game.movie.best_score, 43450);
  EXPECT_EQ(game.movie.best_ticks, 4392);
  EXPECT_STREQ(game.movie.best_name, "");
  EXPECT_EQ(game.run.tick_state.phase, 7);
  EXPECT_EQ(game.movie.movie_buffer[20], 7);
  // A zero count marks the pair at the cursor as not begun.
  EXPECT_EQ(game.movie.movie_buffer[21], 0);
  EXPECT_EQ(game.movie.movie_cursor, 21);
}

TEST(Playback, CountsDownAndEndsWithNoCommand) {
  Game game{};
  std::vector<uint8_t> m = header(100, "x", 0);
  for (uint8_t b : {2, 3, 1, 4}) m.push_back(b);
  set_movie(game, m);
  std::vector<int> got;
  for (int i = 0; i < 6; i++) got.push_back(next_movie_action(game.movie));
  EXPECT_EQ(got, (std::vector<int>{3, 3, 4, 0, 0, 0}));
  EXPECT_EQ(game.movie.movie_cursor, 25);
  EXPECT_TRUE(movie_exhausted(game.movie));

  // A movie that fills the whole buffer stops inside it.
  std::vector<uint8_t> full = header(1, "x", 0);
  // From 21 bytes, 2047 pairs bring the size to 4115; one more pair would pass MOVIE_CAPACITY,
  // 4116, so a single byte is left over.
  while (full.size() + 2 <= size_t(MOVIE_CAPACITY)) {
    full.push_back(1);
    full.push_back(2);
  }
  full.push_back(9);   // the spare last byte is no pair
  set_movie(game, full);
  int n = 0;
  while (next_movie_action(game.movie) == 2) n++;
  EXPECT_EQ(n, 2047);
  // The cursor rests on the spare byte: a lone 9 must not be taken for a count whose action lies
  // past the end.
  EXPECT_EQ(game.movie.movie_cursor, MOVIE_CAPACITY - 1);
  EXPECT_EQ(next_movie_action(game.movie), 0);
}

// Bytes from a shared store: an action out of range is no command, a phase
// out of range is folded into 0..23, a count of 0 plays 256 ticks.
TEST(Playback, DamagedMoviesStaySafe) {
  Game game{};
  std::vector<uint8_t> m = header(5, "x", 30);
  // The first pair spends its one tick on the bad action 9, which comes out as 0; the second pair,
  // with the count of 0, is played after it.
  for (uint8_t b : {1, 9, 0, 4}) m.push_back(b);
  set_movie(game, m);
  EXPECT_EQ(next_movie_action(game.movie), 0);
  int fours = 0;
  while (next_movie_action(game.movie) == 4) fours++;
  EXPECT_EQ(fours, 256);

  TempStore store(game, "movie-damaged");
  uint8_t layout[PACKED_LEVEL_SIZE];
  memcpy(layout, BUILTIN_LEVEL, sizeof layout);
  // Level 1's layout is record 0 and its movie record 1; level 3 further down uses 4 and 5, so
  // level n has records 2n - 2 and 2n - 1.
  ASSERT_EQ(write_record(game.store, 0, layout, sizeof layout), StoreStatus::OK);
  ASSERT_EQ(write_record(game.store, 1, m.data(), int(m.size())), StoreStatus::OK);
  ASSERT_TRUE(headless_begin(game, 1, true, 0));
  EXPECT_EQ(game.run.tick_state.phase, 30 % 24);
  ASSERT_EQ(write_record(game.store, 1, m.data(), 5), StoreStatus::OK);   // shorter than a header
  ASSERT_TRUE(headless_begin(game, 1, true, 0));
  EXPECT_EQ(game.movie.best_score, 5);
  EXPECT_EQ(game.movie.best_ticks, 0);
  EXPECT_STREQ(game.movie.best_name, "x");   // byte 4 came with the record, the rest is zero
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 1, &r));
  EXPECT_EQ(r.outcome, OUTCOME_UNFINISHED);
}

TEST(Recording, PairsOfAtMost255) {
  Game game{};
  struct Case { std::vector<std::pair<int, int>> ticks; std::vector<uint8_t> pairs; };
  // A run of 300 ticks splits into 255 and 45, no command is recorded like an action, and a full
  // pair followed by another action leaves no empty pair between.
  const Case cases[] = {
      {{{300, 3}}, {255, 3, 45, 3}},
      {{{2, 4}, {1, 0}, {3, 4}}, {2, 4, 1, 0, 3, 4}},
      {{{255, 1}, {1, 2}}, {255, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    // Only the first count is cleared between cases. Later pairs still hold bytes of the case
    // before, such as the count 45 in the second pair, so record_action has to set a new pair's
    // count to 1 instead of adding to what is there.
    game.movie.movie_buffer[MOVIE_HEADER] = 0;
    game.movie.movie_cursor = MOVIE_HEADER;
    for (auto [n, a] : c.ticks)
      for (int i = 0; i < n; i++) record_action(game.movie, a);
    // The cursor points at the pair still being counted, not past it, hence the 2.
    std::vector<uint8_t> got(game.movie.movie_buffer + MOVIE_HEADER, game.movie.movie_buffer + game.movie.movie_cursor + 2);
    EXPECT_EQ(got, c.pairs);
  }
}

TEST(Recording, FullBufferStopsRecording) {
  Game game{};
  // A count of 254 leaves room for one more tick. The two calls after that need a new pair, which
  // would start on the last byte and have no place for its action, so they change nothing; 0x5A
  // shows whether that byte was touched.
  game.movie.movie_cursor = MOVIE_CAPACITY - 3;   // the last whole pair
  game.movie.movie_buffer[MOVIE_CAPACITY - 3] = 254;
  game.movie.movie_buffer[MOVIE_CAPACITY - 2] = 1;
  game.movie.movie_buffer[MOVIE_CAPACITY - 1] = 0x5A;
  record_action(game.movie, 1);
  EXPECT_EQ(game.movie.movie_buffer[MOVIE_CAPACITY - 3], 255);
  record_action(game.movie, 1);
  record_action(game.movie, 2);
  EXPECT_EQ(game.movie.movie_cursor, MOVIE_CAPACITY - 3);
  EXPECT_EQ(game.movie.movie_buffer[MOVIE_CAPACITY - 3], 255);
  EXPECT_EQ(game.movie.movie_buffer[MOVIE_CAPACITY - 2], 1);
  EXPECT_EQ(game.movie.movie_buffer[MOVIE_CAPACITY - 1], 0x5A);
}

// A player's run: nothing before the first command, then every tick.
TEST(Recording, BeginsWithTheFirstCommand) {
  Game game{};
  ASSERT_TRUE(headless_begin(game, 0, false, 0));
  // The three leading zeros leave no trace, while the zero between commands becomes a pair; the
  // counts 2 + 1 + 1 are the 4 game ticks.
  for (int a : {0, 0, 0, 4, 4, 0, 2}) headless_frame(game, a);
  std::vector<uint8_t> got(game.movie.movie_buffer + MOVIE_HEADER, game.movie.movie_buffer + game.movie.movie_cursor + 2);
  EXPECT_EQ(got, (std::vector<uint8_t>{2, 4, 1, 0, 1, 2}));
  EXPECT_EQ(game.run.scoring.game_ticks, 4);
}

TEST(StoreMovie, WritesTheRecordingAndReadsBack) {
  Game game{};
  TempStore store(game, "movie-store");
  uint8_t layout[PACKED_LEVEL_SIZE];
  memcpy(layout, BUILTIN_LEVEL, sizeof layout);
  ASSERT_EQ(write_record(game.store, 4, layout, sizeof layout), StoreStatus::OK);   // level 3
  // Sixteen letters fill the name field to its last byte, so the record has no terminator and the
  // phase follows directly; reading it back must add one.
  snprintf(player_name, sizeof player_name, "%s", "sixteen-letters!");

  ASSERT_TRUE(headless_begin(game, 3, false, 5));
  EXPECT_EQ(game.movie.best_score, 0);   // no movie yet
  EXPECT_EQ(game.movie.best_ticks, 0);
  for (int i = 0; i < 3; i++) headless_frame(game, ACTION_LEFT);
  game.run.scoring.score = 0x01020304;
  store_movie(game);
  uint8_t back[MOVIE_CAPACITY];
  ASSERT_EQ(read_record(game.store, 5, back, sizeof back), MOVIE_HEADER + 2);
  const uint8_t want[] = {4, 3, 2, 1, 's', 'i', 'x', 't', 'e', 'e', 'n', '-', 'l', 'e', 't', 't', 'e', 'r', 's', '!', 5, 3, 3};
  EXPECT_EQ(memcmp(back, want, sizeof want), 0);

  ASSERT_TRUE(headless_begin(game, 3, true, 0));
  EXPECT_EQ(game.movie.best_score, 0x01020304);
  EXPECT_EQ(game.movie.best_ticks, 3);
  EXPECT_STREQ(game.movie.best_name, "sixteen-letters!");
  EXPECT_EQ(game.run.tick_state.phase, 5);

  // Level 0's movie is never written.
  ASSERT_TRUE(headless_begin(game, 0, false, 0));
  headless_frame(game, ACTION_LEFT);
  std::string before = burk_test::read_file(game.store.path);
  store_movie(game);
  EXPECT_EQ(burk_test::read_file(game.store.path), before);
  // player_name is global, so it is emptied for the tests that run after this one.
  player_name[0] = 0;
}

// A name that would not read back the same from its text is refused; a line
// ending in a carriage return still reads.
TEST(MovieText, NameHoldsNoControlCharacters) {
  // One carriage return before the line end is dropped. With two, one stays in the name and is
  // refused like the tab.
  struct Case {
    const char* text;
    bool accepted;
    const char* name;
  } cases[] = {
      {"score 1\nname grey mole\r\nphase 1\n1:3\n", true, "grey mole"},
      {"score 1\nname grey\r\r\nphase 1\n1:3\n", false, ""},
      {"score 1\nname a\tb\nphase 1\n1:3\n", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t bytes[MOVIE_CAPACITY] = {};
    char error[128] = "";
    int n = parse_movie_text(c.text, bytes, MOVIE_CAPACITY, error, sizeof error);
    EXPECT_EQ(n > 0, c.accepted) << error;
    if (c.accepted) {
      EXPECT_STREQ(reinterpret_cast<char*>(bytes + 4), c.name);
    } else {
      EXPECT_STREQ(error, "control character in the name");
    }
  }
}
