// SPDX-License-Identifier: GPL-2.0-or-later
// The solver's answers checked and stored: replayed from the level's start
// as a run and as the demonstration of its record, and written as the
// level's best run.
#include "shell/game.h"
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"

#include "base/safe_files.h"
#include "play/field.h"
#include "play/run.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/run_store.h"
#include "shell/replay.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// --- Checking and storing --------------------------------------------------------

namespace {

// The score kept in a record's header, stored_score, is left out, because a live run has no record
// to read it from. Callers that replay a record compare it themselves.
bool same_result(const ReplayResult& a, const ReplayResult& b) {
  return a.outcome == b.outcome && a.ticks == b.ticks && a.score == b.score && a.flashing == b.flashing &&
         a.hidden == b.hidden && a.penalties == b.penalties;
}

std::string describe(const char* what, const ReplayResult& r) {
  char line[256];
  format_replay(r, line, sizeof line);
  return std::string(what) + ": " + line;
}

// Puts the movie into the buffer as a finished recording and stores it as
// the tally would.
void store_found_movie(Game& game, int level, const SolveResult& found, const char* name) {
  // The whole buffer is cleared first, so no bytes of an earlier, longer recording remain behind
  // this movie.
  memset(game.movie.movie_buffer, 0, sizeof game.movie.movie_buffer);
  memcpy(game.movie.movie_buffer, found.movie.data(), found.movie.size());
  // The cursor stands on the last pair, not behind it. With 21 header bytes and 10 pairs the movie
  // has 41 bytes and the cursor is 39. check_solution relies on the same rule when it adds 2.
  game.movie.movie_cursor = int(found.movie.size()) - 2;
  // store_movie is handed just the game, so score, level and player name must be in place before
  // the call.
  game.run.scoring.score = found.result.score;
  game.run.level = level;
  memset(player_name, 0, sizeof player_name);
  snprintf(player_name, sizeof player_name, "%s", name);
  // No result is looked at here. write_solution finds a failed store by reading the record back.
  store_movie(game);
}

bool replay_from_store(Game& game, int level, const SolveResult& found, std::string* why) {
  ReplayResult r;
  if (!replay_level(game, level, &r)) {
    *why = "the stored movie cannot be read back";
    return false;
  }
  ReplayResult expected = found.result;
  // same_result does not cover the header's score, so it is compared separately.
  if (!same_result(r, expected) || r.stored_score != expected.score) {
    *why = describe("the stored movie replays differently", r);
    return false;
  }
  return true;
}

}  // namespace

bool check_solution(Game& game, int level, const SolveResult& found, std::string* why) {
  // A header and one pair are the least that can be played. The reads at byte 20 and the lengths
  // less 20 below depend on this.
  if (found.movie.size() < size_t(MOVIE_HEADER) + 2) {
    *why = "the solver found no movie";
    return false;
  }
  // As a player's run, tick by tick.
  if (!headless_begin(game, level, false, found.movie[20])) {
    *why = "the level cannot be started";
    return false;
  }
  ReplayResult r = result_now(game, level, OUTCOME_UNFINISHED);
  // A pair is a count and an input byte: a count of 3 plays three ticks with the same input. The
  // test on i + 1 keeps a lone last byte from being read as a pair.
  for (size_t i = MOVIE_HEADER; i + 1 < found.movie.size() && r.outcome == OUTCOME_UNFINISHED; i += 2) {
    for (int n = 0; n < found.movie[i]; n++) {
      headless_frame(game, found.movie[i + 1]);
      // Escape is tested first, so a tick that sets both flags counts as an escape.
      if (game.run.hero_state.escaped) r.outcome = OUTCOME_ESCAPED;
      else if (game.run.hero_state.caught) r.outcome = OUTCOME_CAUGHT;
      if (r.outcome != OUTCOME_UNFINISHED) break;
    }
  }
  int outcome = r.outcome;
  // result_now builds the result afresh from the game, so the outcome found in the loop is carried
  // over by hand.
  r = result_now(game, level, outcome);
  // The run records itself while it plays, and that recording must match the movie. Bytes 0 to 19
  // hold score and name and are left out; the comparison starts at the last header byte.
  bool same_recording = size_t(game.movie.movie_cursor + 2) == found.movie.size() &&
                        memcmp(game.movie.movie_buffer + 20, found.movie.data() + 20, found.movie.size() - 20) == 0;
  if (!same_result(r, found.result) || !same_recording) {
    *why = describe("the movie replays differently as a run", r);
    return false;
  }
  // Level 0 has no record in the store, so there is no demonstration to check.
  if (level == 0) return true;

  // As a demonstration of the record the store would hold, replayed from
  // memory: nothing is copied, so a kill leaves nothing behind.
  uint8_t layout[PACKED_LEVEL_SIZE];
  if (!read_layout(game, level, layout, why)) return false;
  static uint8_t record[MOVIE_CAPACITY];
  const size_t length = found.movie.size();
  if (length > sizeof record) {
    *why = "the movie is longer than a movie record";
    return false;
  }
  memcpy(record, found.movie.data(), length);
  uint32_t score = uint32_t(found.result.score);
  // The score is laid out lowest byte first, as in a stored record: 300 becomes 2C 01 00 00. The
  // replay hands it back as stored_score, which is checked below.
  for (int k = 0; k < 4; k++) record[k] = uint8_t(score >> (8 * k));
  memset(record + 4, 0, 16);
  memcpy(record + 4, "solver", 6);
  // The demonstration has a run and a movie state of its own, so the game's own stay as the first
  // replay left them.
  static Run run;
  static MovieState played;
  ReplayResult shown;
  if (!replay_movie(run, played, level, layout, record, int(length), &shown)) {
    *why = "the movie cannot be played as a demonstration";
    return false;
  }
  if (!same_result(shown, found.result) || shown.stored_score != found.result.score) {
    *why = describe("the movie replays differently as a demonstration", shown);
    return false;
  }
  return true;
}

// The movie is checked twice after storing: its bytes are read back and compared, then the record
// is replayed.
bool write_solution(Game& game, int level, const SolveResult& found, const char* name, std::string* why) {
  if (level < 1) {
    *why = "level 0's movie is built in and never written";
    return false;
  }
  store_found_movie(game, level, found, name);
  uint8_t back[MOVIE_CAPACITY];
  // Movies have the odd record numbers, so level 3 uses record 5.
  int got = read_record(game.store, 2 * level - 1, back, MOVIE_CAPACITY);
  // A failed or short read differs in length and stops before memcmp. Score and name are written
  // on storing, so the comparison begins at byte 20.
  if (got != int(found.movie.size()) || memcmp(back + 20, found.movie.data() + 20, found.movie.size() - 20) != 0) {
    *why = std::string("could not store the movie in ") + game.store.path;
    return false;
  }
  return replay_from_store(game, level, found, why);
}
