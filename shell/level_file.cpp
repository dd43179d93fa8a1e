// SPDX-License-Identifier: GPL-2.0-or-later
// A level file: words, layout and best run in one text.
#include "shell/level_file.h"

#include "play/level_text.h"
#include "play/run.h"
#include "shell/movie_text.h"
#include "shell/replay.h"

#include <cstdio>
#include <cstring>

namespace {

// Where the text after the 15th row begins (its end when there is none).
const char* after_rows(const char* text) {
  int rows = 0;
  const char* p = text;
  while (*p && rows < FIELD_ROWS) {
    const char* end = strchr(p, '\n');
    if (p[0] != ';') ++rows;
    if (!end) return p + strlen(p);
    p = end + 1;
  }
  return p;
}

// The first line that is neither blank nor a comment.
const char* first_significant(const char* p) {
  while (*p) {
    const char* end = strchr(p, '\n');
    size_t n = end ? size_t(end - p) : strlen(p);
    if (!(n > 0 && p[0] == ';')) {
      for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\r' && p[i] != '\t') return p + i;
    }
    if (!end) break;
    p = end + 1;
  }
  return nullptr;
}

int lines_before(const char* text, const char* at) {
  int n = 0;
  for (const char* p = text; p < at; ++p) n += *p == '\n';
  return n;
}

}  // namespace

int parse_level_file(const char* text, LevelFile* out, char* error, size_t error_size) {
  *out = LevelFile{};
  const char* why = "";
  if (level_text_words(text, out->words, sizeof out->words, &why) < 0) {
    snprintf(error, error_size, "%s", why);
    return 1;
  }
  // The rows end where the movie begins; old layout texts have no movie, so
  // they read exactly as before.
  const char* tail = after_rows(text);
  static char head[64 * 1024];
  size_t head_length = size_t(tail - text);
  bool has_movie = first_significant(tail) != nullptr;
  if (!has_movie) head_length = strlen(text);
  if (head_length >= sizeof head) {
    snprintf(error, error_size, "too long for a level file");
    return 1;
  }
  memcpy(head, text, head_length);
  head[head_length] = 0;
  int line = parse_level_text(head, out->layout, error, error_size);
  if (line != 0) return line;
  if (!has_movie) return 0;
  int length = parse_movie_text(tail, out->movie, MOVIE_CAPACITY, error, error_size);
  if (length < 0) {
    // Not a movie at all: the rows' own fault, as a layout text reports it.
    const char* first = first_significant(tail);
    if (first && strncmp(first, "score", 5) != 0 && strncmp(first, "name", 4) != 0 && strncmp(first, "phase", 5) != 0)
      return parse_level_text(text, out->layout, error, error_size);
    return lines_before(text, tail) - length;
  }
  out->movie_length = length;
  return 0;
}

int format_level_file(const LevelFile& file, char* out, size_t out_size) {
  size_t n = 0;
  if (file.words[0]) {
    int w = snprintf(out, out_size, "; %s\n", file.words);
    if (w < 0 || size_t(w) >= out_size) return -1;
    n = size_t(w);
  }
  int w = format_level_text(file.layout, out + n, out_size - n);
  if (w < 0) return -1;
  n += size_t(w);
  if (file.movie_length <= 0) return int(n);
  w = format_movie_text(file.movie, file.movie_length, out + n, out_size - n);
  if (w < 0) return -1;
  n += size_t(w);
  // What the text cannot hold would not read back the same.
  static LevelFile back;
  char error[128];
  if (parse_level_file(out, &back, error, sizeof error) != 0 || back.movie_length != file.movie_length) return -1;
  if (memcmp(back.movie, file.movie, size_t(file.movie_length)) != 0) return -1;
  return int(n);
}

bool movie_escapes(int level, const uint8_t* layout, const uint8_t* bytes, int length, char* why, size_t why_size) {
  static Run run;
  static MovieState state;
  ReplayResult r{};
  if (length < MOVIE_HEADER + 2 || !replay_movie(run, state, level, layout, bytes, length, &r)) {
    snprintf(why, why_size, "the movie is too short to be a run");
    return false;
  }
  const char* outcome = r.outcome == OUTCOME_CAUGHT ? "is caught" : "runs out before the escape";
  if (r.outcome != OUTCOME_ESCAPED) {
    snprintf(why, why_size, "the movie does not escape on this layout: the hero %s at %d.%02d", outcome,
             r.ticks / 60, r.ticks % 60);
    return false;
  }
  if (r.score != r.stored_score) {
    snprintf(why, why_size, "the movie claims %d points, but its run on this layout scores %d", r.stored_score,
             r.score);
    return false;
  }
  if (why_size) why[0] = 0;
  return true;
}
