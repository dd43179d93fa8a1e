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

// Reads a level file. 0 when it reads, else the 1-based line of the first
// fault, with the fault in error.
int parse_level_file(const char* text, LevelFile* out, char* error, size_t error_size);
// Writes one; the length, or -1 when out is too small or a cell code or
// the movie has no text form.
int format_level_file(const LevelFile& file, char* out, size_t out_size);
// Room format_level_file may need.
constexpr size_t LEVEL_FILE_TEXT_MAX = 2 + sizeof(LevelFile::words) + 1 + FIELD_ROWS * (FIELD_COLUMNS + 1) +
                                       64 + 5 * MOVIE_CAPACITY;

// Replays the movie on the layout as level n: true when it escapes with the
// score it claims; otherwise why says what came of it.
bool movie_escapes(int level, const uint8_t* layout, const uint8_t* movie, int length, char* why, size_t why_size);
