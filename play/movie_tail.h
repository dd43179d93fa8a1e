// SPDX-License-Identifier: GPL-2.0-or-later
// The recording's size limits and its last pair: enough of the movie format
// to follow how long a run's recording has grown.
#pragma once
#include <cstdint>

constexpr int MOVIE_CAPACITY = 4116;
constexpr int MOVIE_HEADER = 21;           // score 4, name 16, phase 1

// The pair being recorded, without the pairs before it: enough to follow a
// recording's length (the search keeps one per state instead of a buffer).
struct MovieTail {
  int32_t cursor;   // count byte of the pair, as a movie's cursor
  uint8_t count;
  uint8_t action;
};
// Records one acted tick into the tail; false when the movie is full and the
// tick goes unrecorded.
bool record_tail(MovieTail& tail, int action);
