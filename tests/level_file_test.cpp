// SPDX-License-Identifier: GPL-2.0-or-later
// A level file that does not read, write or replay says which part failed,
// and where.
#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_file.h"
#include "shell/movie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The built-in level with its words and its movie, as a level file.
LevelFile builtin_file() {
  LevelFile file{};
  memcpy(file.layout, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
  memcpy(file.movie, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  file.movie_length = BUILTIN_MOVIE_LENGTH;
  snprintf(file.words, sizeof file.words, "Grey Hall: up first");
  return file;
}

}  // namespace

TEST(LevelFile, AFaultSaysWhichPartAndItsLine) {
  static char text[LEVEL_FILE_TEXT_MAX];
  size_t length = 0;
  ASSERT_EQ(format_level_file(builtin_file(), text, sizeof text, &length), LevelFileStatus::OK);
  const std::string whole(text, length);
  // The text begins with one line for the words, so the rows start after the first newline. Each
  // row is 24 cells and a newline, which makes 375 characters for 15 rows.
  const std::string rows = whole.substr(whole.find('\n') + 1, FIELD_ROWS * (FIELD_COLUMNS + 1));
  const size_t phase = whole.find("phase ");
  // Cuts from the score line through the newline that ends the phase line, three lines in all.
  // Both searches take the first match, so the words set in builtin_file must not contain "score "
  // or "phase ".
  const std::string header = whole.substr(whole.find("score "), whole.find('\n', phase) + 1 - whole.find("score "));
  struct Case {
    const char* what;
    std::string text;
    LevelFileStatus want;
    int line;
  } cases[] = {
      {"the whole file", whole, LevelFileStatus::OK, 0},
      {"rows alone", rows, LevelFileStatus::OK, 0},
      {"a name of blanks", "; : a hint\n" + rows, LevelFileStatus::BAD_WORDS, 1},
      {"too long", std::string(70000, ';'), LevelFileStatus::TOO_LONG, 1},
      {"a stray row", rows + "  ##\n", LevelFileStatus::BAD_LAYOUT, 16},
      {"a bad pair", rows + header + "3:9\n", LevelFileStatus::BAD_MOVIE, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static LevelFile file;
    // Starts at -1 so that the 0 expected for a good text has to come from the parser.
    int line = -1;
    char error[160] = "";
    EXPECT_EQ(parse_level_file(c.text.c_str(), &file, &line, error, sizeof error), c.want) << error;
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(error[0] != 0, c.want != LevelFileStatus::OK);
  }
}

TEST(LevelFile, WhatCannotBeWrittenIsNotWritten) {
  static char text[LEVEL_FILE_TEXT_MAX];
  // Starts at 1 so that the check below shows a refused write setting the length to 0.
  size_t length = 1;
  EXPECT_EQ(format_level_file(builtin_file(), text, 100, &length), LevelFileStatus::NO_ROOM);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(format_level_file(builtin_file(), text, 400, &length), LevelFileStatus::NO_ROOM);   // the movie
  LevelFile odd = builtin_file();
  odd.layout[7] = 0xFF;   // code 15: no cell
  EXPECT_EQ(format_level_file(odd, text, sizeof text, &length), LevelFileStatus::NO_TEXT_FORM);
  LevelFile cut = builtin_file();
  cut.movie_length = 5;   // less than a movie's header
  EXPECT_EQ(format_level_file(cut, text, sizeof text, &length), LevelFileStatus::NO_TEXT_FORM);
}

TEST(LevelFile, AMovieMustEscapeWithTheScoreItClaims) {
  const LevelFile file = builtin_file();
  char why[160];
  EXPECT_EQ(check_movie_escapes(0, file.layout, file.movie, file.movie_length, why, sizeof why), LevelFileStatus::OK);
  // The buffer is not initialised, so a passing check has to write the empty string itself.
  EXPECT_STREQ(why, "");
  EXPECT_EQ(check_movie_escapes(0, file.layout, file.movie, 5, why, sizeof why), LevelFileStatus::MOVIE_TOO_SHORT);

  uint8_t walled[PACKED_LEVEL_SIZE];
  char error[160];
  // One empty row, three rows that ring the hero with @ on all eight sides, and eleven more empty
  // rows make 15. The object lies outside the ring.
  const std::string walled_rows = "\n @@@\n @P@ $\n @@@\n" + std::string(11, '\n');
  ASSERT_EQ(parse_level_text(walled_rows.c_str(), walled, error, sizeof error), 0) << error;
  EXPECT_EQ(check_movie_escapes(0, walled, file.movie, file.movie_length, why, sizeof why),
            LevelFileStatus::MOVIE_NO_ESCAPE);
  EXPECT_NE(std::string(why).find("does not escape"), std::string::npos) << why;

  static char text[LEVEL_FILE_TEXT_MAX];
  size_t length = 0;
  ASSERT_EQ(format_level_file(file, text, sizeof text, &length), LevelFileStatus::OK);
  std::string claims = text;
  const size_t score = claims.find("score ") + 6;
  // Replaces just the number that follows the 6 characters of "score ". The text still parses, so
  // the false claim comes to light in check_movie_escapes and not before.
  claims.replace(score, claims.find('\n', score) - score, "1");
  static LevelFile changed;
  int line = 0;
  ASSERT_EQ(parse_level_file(claims.c_str(), &changed, &line, error, sizeof error), LevelFileStatus::OK) << error;
  EXPECT_EQ(check_movie_escapes(0, changed.layout, changed.movie, changed.movie_length, why, sizeof why),
            LevelFileStatus::MOVIE_WRONG_SCORE);
}
