// SPDX-License-Identifier: GPL-2.0-or-later
// Movies: the movie buffer, playback, recording and storing a level's best run.
#pragma once
#include "play/movie_tail.h"

#include <cstdint>

struct Game;

struct Run;

constexpr int BUILTIN_MOVIE_LENGTH = 297;
extern const uint8_t BUILTIN_MOVIE[BUILTIN_MOVIE_LENGTH];

// The header of a movie record: its score (least significant byte first),
// the player's name (16 bytes, not always ended) and the phase byte.
struct MovieHeader {
  int32_t score;
  char name[17];   // always ended
  uint8_t phase;   // as stored; a run takes it modulo 24
};
// data holds at least MOVIE_HEADER bytes.
MovieHeader read_movie_header(const uint8_t* data);

struct MovieState {
  uint8_t movie_buffer[MOVIE_CAPACITY];
  int movie_cursor;        // count byte of the current pair (odd, >= 21)
  int best_score;
  int best_ticks;
  int best_seconds;
  char best_name[17];
  int movie_length;        // bytes of the movie being played back; 0 while recording
};

// The movie steps of begin_run: fills the game's movie for the level of its
// run from its store and sets the best values; true when a movie was obtained.
bool fill_movie_buffer(Game& game);
// The same for a movie whose buffer already holds length bytes of its record,
// beginning the given run: the best values, and the phase (a demonstration
// takes the movie's, a player's run writes its own into the header).
bool take_movie(MovieState& m, Run& run, int length);
// The next tick's Action; 0 once the movie is played out.
int next_movie_action(MovieState& m);
bool movie_exhausted(const MovieState& m);
void record_action(MovieState& m, int action);
MovieTail movie_tail(const MovieState& m);   // the tail of the movie being recorded
// Sum of the counts of a movie of the given length.
int movie_ticks(const uint8_t* data, int length);
