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
    // Only a ';' in the first column makes a comment. The pointer returned is at the first visible
    // character, so an indented keyword still compares equal in parse_level_file.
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

const char* level_file_status_text(LevelFileStatus status) {
  switch (status) {
    case LevelFileStatus::OK: return "read";
    case LevelFileStatus::BAD_WORDS: return "the name and hint line does not read";
    case LevelFileStatus::TOO_LONG: return "too long for a level file";
    case LevelFileStatus::BAD_LAYOUT: return "the layout does not read";
    case LevelFileStatus::BAD_MOVIE: return "the movie does not read";
    case LevelFileStatus::NO_ROOM: return "the text does not fit";
    case LevelFileStatus::NO_TEXT_FORM: return "a cell code or the movie has no text form";
    case LevelFileStatus::MOVIE_TOO_SHORT: return "the movie is too short to be a run";
    case LevelFileStatus::MOVIE_NO_ESCAPE: return "the movie does not escape on the layout";
    case LevelFileStatus::MOVIE_WRONG_SCORE: return "the movie claims another score than its run makes";
  }
  return "unknown";
}

// Reads the words, then the rows, then the movie if one follows. *line stays 0 on success and
// otherwise names the faulty line, counted from 1. After a failure *out may be partly filled.
LevelFileStatus parse_level_file(const char* text, LevelFile* out, int* line, char* error, size_t error_size) {
  *out = LevelFile{};
  *line = 0;
  const char* why = "";
  if (level_text_words(text, out->words, sizeof out->words, &why) < 0) {
    snprintf(error, error_size, "%s", why);
    *line = 1;
    return LevelFileStatus::BAD_WORDS;
  }
  // The rows end where the movie begins; old layout texts have no movie, so
  // they read exactly as before.
  const char* tail = after_rows(text);
  // Static to keep 64 KiB off the stack, and one per thread so that parses on different threads do
  // not share it.
  static thread_local char head[64 * 1024];
  size_t head_length = size_t(tail - text);
  bool has_movie = first_significant(tail) != nullptr;
  // Without a movie the whole text goes to the layout parser, including whatever follows the rows.
  if (!has_movie) head_length = strlen(text);
  if (head_length >= sizeof head) {
    snprintf(error, error_size, "too long for a level file");
    *line = 1;
    return LevelFileStatus::TOO_LONG;
  }
  memcpy(head, text, head_length);
  head[head_length] = 0;
  *line = parse_level_text(head, out->layout, error, error_size);
  if (*line != 0) return LevelFileStatus::BAD_LAYOUT;
  if (!has_movie) return LevelFileStatus::OK;
  int length = parse_movie_text(tail, out->movie, MOVIE_CAPACITY, error, error_size);
  if (length < 0) {
    // Not a movie at all: the rows' own fault, as a layout text reports it.
    const char* first = first_significant(tail);
    // A tail that starts with none of the movie's keywords is more likely a surplus row, so the
    // whole text is parsed as a layout to get that parser's line and message. If it accepts the
    // text, the file counts as one without a movie.
    if (first && strncmp(first, "score", 5) != 0 && strncmp(first, "name", 4) != 0 &&
        strncmp(first, "phase", 5) != 0) {
      *line = parse_level_text(text, out->layout, error, error_size);
      return *line != 0 ? LevelFileStatus::BAD_LAYOUT : LevelFileStatus::OK;
    }
    *line = lines_before(text, tail) - length;
    return LevelFileStatus::BAD_MOVIE;
  }
  // Set only once the movie has parsed, so a length above 0 means a complete movie.
  out->movie_length = length;
  return LevelFileStatus::OK;
}

// Writes words, rows and movie in the order parse_level_file reads them. *length stays 0 unless
// all succeeded, though out may already hold part of the text.
LevelFileStatus format_level_file(const LevelFile& file, char* out, size_t out_size, size_t* length) {
  *length = 0;
  size_t n = 0;
  if (file.words[0]) {
    int w = snprintf(out, out_size, "; %s\n", file.words);
    if (w < 0 || size_t(w) >= out_size) return LevelFileStatus::NO_ROOM;
    n = size_t(w);
  }
  // Room for every row with its newline and the final terminator is checked first, so that a
  // failure of format_level_text can be put down to a cell code.
  if (out_size - n < size_t(FIELD_ROWS * (FIELD_COLUMNS + 1) + 1)) return LevelFileStatus::NO_ROOM;
  int w = format_level_text(file.layout, out + n, out_size - n);
  if (w < 0) return LevelFileStatus::NO_TEXT_FORM;
  n += size_t(w);
  if (file.movie_length > 0) {
    if (file.movie_length < MOVIE_HEADER) return LevelFileStatus::NO_TEXT_FORM;   // no header, no text
    w = format_movie_text(file.movie, file.movie_length, out + n, out_size - n);
    if (w < 0) return LevelFileStatus::NO_ROOM;
    n += size_t(w);
    // What the text cannot hold would not read back the same.
    static thread_local LevelFile back;
    char error[128];
    int line = 0;
    // Only the movie is compared after reading back, by length and then byte for byte; a file
    // without a movie skips this check.
    if (parse_level_file(out, &back, &line, error, sizeof error) != LevelFileStatus::OK ||
        back.movie_length != file.movie_length || memcmp(back.movie, file.movie, size_t(file.movie_length)) != 0)
      return LevelFileStatus::NO_TEXT_FORM;
  }
  *length = n;
  return LevelFileStatus::OK;
}

// Replays the movie on a run and movie state of the thread's own, so no Game is touched. It passes
// only if the hero escapes and the score made equals the one stored in the movie.
LevelFileStatus check_movie_escapes(int level, const uint8_t* layout, const uint8_t* bytes, int length, char* why,
                                    size_t why_size) {
  static thread_local Run run;
  static thread_local MovieState state;
  ReplayResult r{};
  if (length < MOVIE_HEADER + 2 || !replay_movie(run, state, level, layout, bytes, length, &r)) {
    snprintf(why, why_size, "the movie is too short to be a run");
    return LevelFileStatus::MOVIE_TOO_SHORT;
  }
  const char* outcome = r.outcome == OUTCOME_CAUGHT ? "is caught" : "runs out before the escape";
  // The time in the message is seconds and leftover ticks, 60 to the second: 754 ticks read as
  // 12.34.
  if (r.outcome != OUTCOME_ESCAPED) {
    snprintf(why, why_size, "the movie does not escape on this layout: the hero %s at %d.%02d", outcome,
             r.ticks / 60, r.ticks % 60);
    return LevelFileStatus::MOVIE_NO_ESCAPE;
  }
  if (r.score != r.stored_score) {
    snprintf(why, why_size, "the movie claims %d points, but its run on this layout scores %d", r.stored_score,
             r.score);
    return LevelFileStatus::MOVIE_WRONG_SCORE;
  }
  if (why_size) why[0] = 0;
  return LevelFileStatus::OK;
}
