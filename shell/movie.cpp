// SPDX-License-Identifier: GPL-2.0-or-later
// Movies: the movie buffer, playback, recording and storing a level's best run.
#include "shell/movie.h"
#include "shell/game.h"
#include "shell/game_run.h"
#include "play/field.h"
#include "play/run.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/user_files.h"

#include <cstring>

// The built-in level's movie: "grey mole", 43450 points in 4392 ticks.
const uint8_t BUILTIN_MOVIE[BUILTIN_MOVIE_LENGTH] = {
    0xBA, 0xA9, 0x00, 0x00,   // 43450, least significant byte first
    'g', 'r', 'e', 'y', ' ', 'm', 'o', 'l', 'e', 0, 0, 0, 0, 0, 0, 0,
    1,                        // phase
    102, 3, 16, 2, 1, 0, 5, 3, 44, 2, 82, 0, 46, 1, 105, 4, 8, 5, 25, 4, 7, 5, 25, 4,
    5, 5, 5, 0, 46, 3, 4, 0, 6, 5, 3, 0, 24, 4, 7, 5, 6, 0, 24, 3, 6, 0, 9, 5,
    8, 0, 32, 3, 14, 0, 205, 4, 29, 1, 13, 3, 6, 1, 51, 3, 13, 4, 8, 5, 46, 4, 69, 1,
    85, 3, 3, 0, 6, 4, 31, 0, 33, 3, 16, 6, 24, 3, 7, 6, 3, 3, 5, 0, 21, 4, 15, 6,
    37, 4, 37, 0, 49, 2, 56, 4, 19, 3, 7, 1, 7, 3, 7, 1, 13, 3, 6, 1, 16, 3, 6, 1,
    13, 3, 8, 1, 11, 3, 9, 1, 13, 3, 12, 1, 120, 4, 12, 1, 5, 0, 4, 1, 40, 0, 66, 1,
    190, 3, 8, 6, 26, 3, 6, 6, 1, 3, 4, 0, 39, 4, 8, 5, 7, 0, 41, 3, 46, 0, 40, 3,
    1, 0, 38, 4, 27, 2, 17, 3, 5, 2, 80, 3, 102, 1, 22, 0, 5, 2, 1, 0, 38, 4, 7, 6,
    5, 0, 25, 3, 7, 6, 39, 3, 49, 1, 35, 4, 16, 0, 7, 2, 45, 0, 34, 3, 68, 1, 145, 4,
    23, 0, 139, 3, 142, 0, 42, 2, 34, 0, 41, 1, 177, 4, 6, 5, 5, 4, 8, 0, 13, 4, 7, 5,
    26, 4, 7, 5, 6, 0, 46, 3, 5, 0, 6, 5, 3, 0, 24, 4, 7, 5, 6, 0, 39, 3, 8, 6,
    2, 3, 3, 0, 168, 4, 82, 1, 131, 3, 25, 1,
};


// The highest command a pair may hold; next_movie_action turns anything above it into no command.
constexpr int LAST_ACTION = 6;

static_assert(MOVIE_CAPACITY == MOVIE_HEADER + 2 * 2047 + 1, "2047 whole pairs and a spare byte");
static_assert((BUILTIN_MOVIE_LENGTH - MOVIE_HEADER) % 2 == 0, "whole pairs");

// Reads bytes 0 to 20, so the caller must have at least 21 bytes there.
MovieHeader read_movie_header(const uint8_t* d) {
  MovieHeader h{};
  // Least significant byte first: BA A9 00 00 is 0xA9BA, or 43450. The unsigned casts keep a high
  // top byte from being shifted into the sign of an int.
  h.score = int32_t(uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24);
  memcpy(h.name, d + 4, 16);
  // A stored name may fill all 16 bytes and then has no terminator of its own.
  h.name[16] = 0;
  h.phase = d[20];
  return h;
}

// Behind the header come pairs of a tick count and an action; only the counts are added. 102, 3,
// 16, 2 makes 118 ticks. A length within the header gives 0.
int movie_ticks(const uint8_t* data, int length) {
  if (length > MOVIE_CAPACITY) length = MOVIE_CAPACITY;
  int sum = 0;
  for (int i = MOVIE_HEADER; i < length; i += 2) sum += data[i];
  return sum;
}

// Level 0 takes the built-in movie and levels 1 to LEVEL_COUNT their record in the store; any
// other level counts as having no movie. take_movie then sets up the state.
bool fill_movie_buffer(Game& game) {
  MovieState& m = game.movie;
  uint8_t* buf = m.movie_buffer;
  int n = game.run.level;
  int length = 0;
  if (n == 0) {
    memcpy(buf, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
    length = BUILTIN_MOVIE_LENGTH;
  } else if (n >= 1 && n <= LEVEL_COUNT) {
    length = read_record(game.store, movie_record(n), buf, MOVIE_CAPACITY);
    // A failed read is treated like a missing movie.
    if (length < 0) length = 0;
    if (length > MOVIE_CAPACITY) length = MOVIE_CAPACITY;
  }
  return take_movie(m, game.run, length);
}

// Expects the record's bytes in movie_buffer already. run.in_control decides between recording and
// playback; the result tells whether a movie was there, in both cases.
bool take_movie(MovieState& m, Run& run, int length) {
  uint8_t* buf = m.movie_buffer;
  if (length < 0) length = 0;
  if (length > MOVIE_CAPACITY) length = MOVIE_CAPACITY;
  m.best_ticks = 0;
  m.best_seconds = 0;
  m.best_score = 0;
  m.best_name[0] = 0;
  // What lies behind the record is not part of it; keep it from earlier runs
  // out of the header and the playback.
  memset(buf + length, 0, size_t(MOVIE_CAPACITY - length));
  bool obtained = length > 0;
  m.movie_length = length;
  m.movie_cursor = MOVIE_HEADER;

  if (obtained) {
    // The best figures are taken before the recording branch overwrites part of the buffer.
    m.best_score = read_movie_header(buf).score;
    m.best_ticks = movie_ticks(buf, length);
    // At 60 ticks a second, rounded down: 4392 ticks are 73 seconds.
    m.best_seconds = m.best_ticks / 60;
  }
  if (run.in_control) {
    // The run's phase goes into the header, from which playback takes its own starting phase.
    buf[20] = run.tick_state.phase;
    buf[MOVIE_HEADER] = 0;
    buf[MOVIE_HEADER + 1] = 0;
    // Length 0 marks a recording; next_movie_action gives no commands while it lasts.
    m.movie_length = 0;
  } else if (obtained) {
    MovieHeader h = read_movie_header(buf);
    memcpy(m.best_name, h.name, sizeof m.best_name);
    // A phase out of range can only come from a damaged record.
    run.tick_state.phase = uint8_t(h.phase % PHASES);
  }
  return obtained;
}

// Gives the command for one tick and uses it up: the counts are run down in the buffer itself, so
// a played movie has to be read anew to be whole again.
int next_movie_action(MovieState& m) {
  int c = m.movie_cursor;
  // After the last pair (or a damaged cursor) the hero gets no command.
  if (c < MOVIE_HEADER || c + 1 >= m.movie_length || c + 1 >= MOVIE_CAPACITY) return 0;
  uint8_t* buf = m.movie_buffer;
  int action = buf[c + 1];
  // The pair 102, 3 gives action 3 for 102 calls; the last one moves the cursor to the next pair.
  if (--buf[c] == 0) m.movie_cursor = c + 2;
  // An unknown action still uses its ticks, so the pairs after it keep their time.
  return action <= LAST_ACTION ? action : 0;
}

// The same bounds as in next_movie_action, so true means that it would return 0 without moving on.
// It is also true while recording.
bool movie_exhausted(const MovieState& m) {
  int c = m.movie_cursor;
  return c < MOVIE_HEADER || c + 1 >= m.movie_length || c + 1 >= MOVIE_CAPACITY;
}

MovieTail movie_tail(const MovieState& m) {
  int c = m.movie_cursor;
  // movie_length is left out of the test, because it is 0 while recording.
  if (c < MOVIE_HEADER || c + 1 >= MOVIE_CAPACITY) return MovieTail{c, 0, 0};
  return MovieTail{c, m.movie_buffer[c], m.movie_buffer[c + 1]};
}

void record_action(MovieState& m, int action) {
  // record_tail works on a copy, so a refused action leaves cursor and buffer unchanged.
  MovieTail t = movie_tail(m);
  if (!record_tail(t, action)) return;   // the tick goes unrecorded
  m.movie_cursor = t.cursor;
  m.movie_buffer[t.cursor] = t.count;
  m.movie_buffer[t.cursor + 1] = t.action;
}

