// SPDX-License-Identifier: GPL-2.0-or-later
// Run tracks: the text reads back the same, and a comparison names the tick
// and the parts where a run leaves its track.
#include <gtest/gtest.h>

#include "shell/game.h"
#include "shell/movie_track.h"

#include <string>

namespace {

// Records the built-in movie's run once and hands the same track to both tests, so game matters
// only until that has succeeded. Callers must copy the track before changing it. If recording
// fails, made stays false and the next call tries again.
const RunTrack& builtin_track(Game& game) {
  static RunTrack track;
  static bool made = false;
  if (!made) {
    ReplayResult r;
    made = record_track(game, 0, &track, &r);
  }
  return track;
}

// The two check characters of tick t.
char& part_check(RunTrack& t, int tick) { return t.checks[size_t(2 * (tick - 1))]; }
// Ticks count from 1 and have two characters, the part check first: tick 100 has 198 and 199.
char& state_check(RunTrack& t, int tick) { return t.checks[size_t(2 * (tick - 1) + 1)]; }
// Another character that differs from c in the given bits.
char flip(char c, int bits) {
  // c must be one of these 64 characters. With bits below 64 the result stays in the table: 'a' is
  // 10, and 10 ^ 8 is 2, giving '2'.
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
  int v = int(std::string(digits).find(c));
  return digits[v ^ bits];
}

TEST(RunTrack, TextReadsBackTheSame) {
  Game game{};
  const RunTrack& t = builtin_track(game);
  ASSERT_EQ(t.end_tick, 4392);
  ASSERT_EQ(t.checks.size(), 2u * 4392);
  // There is a point at tick 0 and one after each full 60 ticks: 73 + 1.
  ASSERT_EQ(t.points.size(), 4392u / 60 + 1);
  RunTrack back;
  std::string error;
  ASSERT_TRUE(parse_track(format_track(0, t), &back, &error)) << error;
  EXPECT_EQ(back.movie_hash, t.movie_hash);
  EXPECT_EQ(back.end_result, t.end_result);
  EXPECT_EQ(back.checks, t.checks);
  EXPECT_EQ(compare_tracks(0, t, back), "");

  // A point's line has the tick, six parts and then, if checks follow, two characters for each
  // tick up to the next point. The last text fails on zz alone: with 1 there, it is the text
  // accepted below without its note.
  const char* bad[] = {
      "",                                                 // no lines at all
      "movie 1\nend 0 x\n",                               // no points
      "movie 1\nend 0 x\n60 0 0 0 0 0 0\n",               // points start at 0
      "movie 1\nend 0 x\n0 0 0 0 0 0 0 ab\n60 0 0 0 0 0 0\n",   // 1 tick, not 60, before 60
      "movie 1\nend 0 x\n0 0 0 0 0 0 0 abc\n",            // half a pair
      "movie 1\nend 0 x\n0 0 0 0 0 0 0 a*\n",             // not a check character
      "movie 1\nend 0 x\n0 0 0 0 0\n",                    // five parts
      "movie zz\nend 0 x\n0 0 0 0 0 0 0\n",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_track(text, &back, &error)) << text;
  EXPECT_TRUE(parse_track("; a note\nmovie 1\nend 0 x\n0 0 0 0 0 0 0\n", &back, &error)) << error;
}

TEST(RunTrack, ComparisonNamesTickAndParts) {
  Game game{};
  const RunTrack& expected = builtin_track(game);
  struct Case {
    const char* what;
    void (*change)(RunTrack&);
    const char* says;
  } cases[] = {
      {"the whole state at tick 100", [](RunTrack& t) { state_check(t, 100) = flip(state_check(t, 100), 1); },
       "leaves its recorded run at tick 100; at tick 120 all parts agree again; it still ends as recorded"},
      {"the holes at tick 61", [](RunTrack& t) { part_check(t, 61) = flip(part_check(t, 61), 8); },
       "at tick 61 (within 8 ticks the holes differ); at tick 120 all parts agree again"},
      {"hero and score at point 120",
       [](RunTrack& t) {
         // points[2] is tick 2 * 60 = 120. The checks stay as they were, so the difference shows
         // at the point and not at a tick before it.
         t.points[2].part[PART_HERO] ^= 1;
         t.points[2].part[PART_SCORE] ^= 1;
       },
       "at tick 120 (the hero, score differ); it still ends as recorded"},
      {"the layout", [](RunTrack& t) { t.points[0].part[PART_FIELD] ^= 1; }, "at tick 0 (the field differ)"},
      {"a shorter run",
       [](RunTrack& t) {
         // At 4000 ticks the last point is number 66, tick 3960, so 67 points remain. The ticks
         // that exist agree, which makes 4001 the first that differs.
         t.checks.resize(2 * 4000);
         t.points.resize(4000 / 60 + 1);
         t.end_tick = 4000;
         t.end_result = "caught";
       },
       "at tick 4001; it ends after 4000 ticks with caught, recorded: after 4392 ticks with level=0"},
      {"only the end", [](RunTrack& t) { t.end_result = "other"; }, "at its end; it ends after 4392 ticks with other"},
      {"another movie", [](RunTrack& t) { t.movie_hash ^= 1; }, "level 0: the track was recorded for another movie"},
  };
  for (const Case& c : cases) {
    RunTrack actual = expected;
    c.change(actual);
    std::string said = compare_tracks(0, expected, actual);
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
  }
}

}  // namespace
