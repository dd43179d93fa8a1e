// SPDX-License-Identifier: GPL-2.0-or-later
// A level file: one text that carries a level whole from store to store.
//
//   ; Name: hint                  optional; the level's name and hint
//   ...15 rows of the layout...   as play/level_text.h reads them
//   score 43450                   optional; the best run, in the text form
//   name grey mole                of shell/movie_text.h, after the rows
//   phase 1
//   102:3 16:2 ...
//
// A plain layout text is a level file without words or movie.
#pragma once
#include "play/field.h"
#include "shell/level_names.h"
#include "shell/movie.h"

#include <cstddef>
#include <cstdint>

struct LevelFile {
  uint8_t layout[PACKED_LEVEL_SIZE];
  char words[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 8];   // "Name: hint", or empty
  uint8_t movie[MOVIE_CAPACITY];
  int movie_length;                                   // 0: no movie
};

// What came of reading, writing or checking a level file.
enum class LevelFileStatus : uint8_t {
  OK,
  BAD_WORDS,           // the "; Name: hint" line
  TOO_LONG,            // more text than a level file holds
  BAD_LAYOUT,          // the rows
  BAD_MOVIE,           // the lines after the rows
  NO_ROOM,             // written: the text does not fit
  NO_TEXT_FORM,        // written: a cell code or the movie has no text form
  MOVIE_TOO_SHORT,     // checked: too short to be a run
  MOVIE_NO_ESCAPE,     // checked: the hero is caught or runs out of time
  MOVIE_WRONG_SCORE,   // checked: the run scores other than the movie claims
};
// The result in words ("the movie does not escape on the layout").
const char* level_file_status_text(LevelFileStatus status);

// Reads a level file. Unless OK, *line is the 1-based line of the first
// fault and error describes it.
LevelFileStatus parse_level_file(const char* text, LevelFile* out, int* line, char* error, size_t error_size);
// Writes one, *length bytes of text.
LevelFileStatus format_level_file(const LevelFile& file, char* out, size_t out_size, size_t* length);
// Room format_level_file may need.
constexpr size_t LEVEL_FILE_TEXT_MAX = 2 + sizeof(LevelFile::words) + 1 + FIELD_ROWS * (FIELD_COLUMNS + 1) +
                                       64 + 5 * MOVIE_CAPACITY;

// Replays the movie on the layout as level n: OK when it escapes with the
// score it claims; otherwise why says what came of it.
LevelFileStatus check_movie_escapes(int level, const uint8_t* layout, const uint8_t* movie, int length, char* why,
                                    size_t why_size);
