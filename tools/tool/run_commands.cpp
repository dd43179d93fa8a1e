// SPDX-License-Identifier: GPL-2.0-or-later
// The commands that run a level: track, movie, render and solve.
#include "shell/game.h"
#include "tools/tool/args.h"
#include "tools/tool/commands.h"
#include "shell/game_run.h"
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"

#include "editors/level_rules.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/replay.h"
#include "shell/level_file.h"
#include "shell/level_names.h"
#include "shell/level_pack.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/movie_text.h"
#include "shell/movie_track.h"
#include "base/player_dir.h"
#include "base/safe_files.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// --- movie ---------------------------------------------------------------------------

int cmd_track(const Args& a) {
  // Nothing is written until the whole text is made, so a level without a movie leaves no
  // half-made output.
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "track needs LEVEL [FILE]");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (!open_store(game, a, level == 0)) return EXIT_USAGE;
  RunTrack track;
  ReplayResult r;
  if (!record_track(game, level, &track, &r)) {
    fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
    return EXIT_FAILED;
  }
  const std::string text = format_track(level, track);
  return write_text(a.positional.size() == 2 ? &a.positional[1] : nullptr, text.data(), text.size());
}

// The record's bytes are turned into text, the text is parsed again, and the outcome is compared
// with the record. Writing comes last, so text that would not give the same record back is refused
// with a message instead.
int cmd_movie(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "movie needs LEVEL [FILE]");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (!open_store(game, a, level == 0)) return EXIT_USAGE;
  static uint8_t bytes[MOVIE_CAPACITY];
  // This length stands for level 0, whose movie is compiled in. For other levels the read below
  // replaces it.
  int length = BUILTIN_MOVIE_LENGTH;
  if (level == 0) {
    memcpy(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  } else {
    // The result is a length, 0 for an absent record, or a negative status. An absent movie ends
    // with EXIT_FAILED and an unreadable store with EXIT_USAGE, so scripts can tell them apart.
    length = read_record(game.store, movie_record(level), bytes, MOVIE_CAPACITY);
    if (length < 0) {
      fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_status_text(store_status_of(length)));
      return EXIT_USAGE;
    }
    if (length == 0) {
      fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
      return EXIT_FAILED;
    }
  }
  // 21 header bytes and whole pairs, or the text would not stand for the record.
  if (length < MOVIE_HEADER + 2 || (length - MOVIE_HEADER) % 2) {
    fprintf(stderr, "burrowkin-tool: the movie of level %d is damaged (%d bytes)\n", level, length);
    return EXIT_USAGE;
  }
  // Twelve pairs of at most 8 characters a line, and the header lines.
  static char text[MOVIE_CAPACITY * 5 + 128];
  // A negative n means the record could not be formatted. The parser is then skipped and got
  // becomes -1, which cannot equal a length that passed the check above.
  int n = format_movie_text(bytes, length, text, sizeof text);
  // What the text cannot hold (a line break in the name, a pair of 0 ticks)
  // would not read back the same; the name ends at its first zero byte.
  char* zero = static_cast<char*>(memchr(bytes + 4, 0, 16));
  // The name field is bytes 4 to 19. With a first zero at byte 10, the ten bytes 10 to 19 are
  // cleared. Leftovers behind the end of the name would otherwise fail the comparison below,
  // though the name itself survives the text.
  if (zero) memset(zero, 0, size_t(reinterpret_cast<char*>(bytes) + 20 - zero));
  static uint8_t back[MOVIE_CAPACITY];
  // This wording stands when formatting fails, since the parser is then not run and cannot supply
  // a reason.
  char error[128] = "too long";
  int got = n < 0 ? -1 : parse_movie_text(text, back, MOVIE_CAPACITY, error, sizeof error);
  // The lengths are compared first, so memcmp runs over bytes that the parser has filled.
  if (got != length || memcmp(back, bytes, size_t(length)) != 0) {
    // A record of full length did fit, so the initial "too long" would be the wrong reason here.
    if (got == length) snprintf(error, sizeof error, "the name does not read back the same");
    fprintf(stderr, "burrowkin-tool: the movie of level %d cannot be written as text: %s\n", level, error);
    return EXIT_USAGE;
  }
  // n cannot be negative here, because a failed format has already returned through the mismatch
  // above.
  return write_text(a.positional.size() == 1 ? nullptr : &a.positional[1], text, size_t(n));
}

// --- render ------------------------------------------------------------------------

int cmd_render(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.size() != 2) return usage_error("%s", "render needs LEVEL FILE.png [--designer]");
  uint8_t packed[PACKED_LEVEL_SIZE];
  const int status = open_level(game, a, &level, packed);
  // A status of 0 or more is a finished exit status and is passed on. A negative one means the
  // command may go on.
  if (status >= 0) return status;
  // The level's name and hint, shown as the run starts.
  if (level > 0) read_level_names_beside(a.store.c_str());
  // When built with libpng, render_level ends the process itself through _exit, so cleanup placed
  // after this call would not run.
  return render_level(game, level, a.positional[1], a.designer);
}

// --- solve -------------------------------------------------------------------------

int cmd_solve(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  // A name matters just for a kept movie, so it is refused here before a search is spent on it.
  if (a.name_given && !a.write && a.save.empty())
    return usage_error("%s", "--name names the player of a movie that --write or --save keeps");
  if (a.positional.size() != 1) return usage_error("%s", "solve needs LEVEL");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  // Refused before the search starts. Level 0 can still be solved, and its movie kept as a text
  // file with --save.
  if (a.write && level == 0) return usage_error("%s", "level 0 is built in; its movie is never written");
  if (!open_store(game, a, level == 0)) return EXIT_USAGE;
  uint8_t packed[PACKED_LEVEL_SIZE];
  std::string why;
  // The layout is not used further down. Reading it makes an absent or damaged level end with a
  // clear message before the search begins.
  if (!read_layout(game, level, packed, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }

  SearchLimits limits;
  // Options of zero or less leave the defaults of SearchLimits in place.
  if (a.seconds > 0) limits.seconds = a.seconds;
  if (a.beam > 0) limits.beam = a.beam;
  if (a.states > 0) limits.expansions = a.states;
  if (a.threads > 0) limits.threads = a.threads;
  limits.progress = !a.quiet;
  // A given phase narrows the range to itself, so 5 searches 5 to 5. Without one the range is 0 to
  // 23, both ends included.
  int first_phase = a.phase >= 0 ? a.phase : 0, last_phase = a.phase >= 0 ? a.phase : 23;
  SolveResult result;
  solve_level(game, level, limits, &result, first_phase, last_phase);
  const SearchResult& found = result.search;
  if (!result.solved) {
    printf("level=%d outcome=unsolved objects=%d/%d expanded=%ld search_seconds=%.2f stop=%s\n", level,
           found.most_taken, found.objects, found.expanded, found.seconds, stop_name(found.stop));
    // The second line appears just when the diagnosis calls the level unsolvable. A search that
    // merely ran out prints the first line alone.
    if (result.diagnosis.unsolvable()) {
      char words[128];
      diagnosis_words(result.diagnosis, words, sizeof words);
      printf("unsolvable: %s\n", words);
    }
    return EXIT_FAILED;
  }
  char line[256];
  format_replay(result.result, line, sizeof line);
  printf("%s phase=%d expanded=%ld search_seconds=%.2f found_seconds=%.2f threads=%d stop=%s\n", line,
         result.phase, found.expanded, found.seconds, found.found_seconds, found.threads, stop_name(found.stop));
  // Output to a pipe is buffered, so it is flushed here to come out ahead of an error message from
  // the steps below.
  fflush(stdout);
  // The movie must replay to the very result printed above.
  if (!check_solution(game, level, result, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_FAILED;
  }
  std::string name = a.name_given ? a.name : "solver";
  if (!a.save.empty()) {
    // The movie as the store would hold it, in the text form of content/movies.
    std::vector<uint8_t> bytes = result.movie;
    uint32_t score = uint32_t(result.result.score);
    // The score goes into bytes 0 to 3, lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
    // check_solution has already made sure that the header bytes exist.
    for (int k = 0; k < 4; k++) bytes[size_t(k)] = uint8_t(score >> (8 * k));
    // The field is zeroed before the copy so that a short name is padded: "solver" fills six bytes
    // and leaves ten zeros. A name of 16 characters or more fills the field with no zero at its
    // end.
    memset(bytes.data() + 4, 0, 16);
    memcpy(bytes.data() + 4, name.data(), std::min<size_t>(16, name.size()));
    static char text[MOVIE_CAPACITY * 5 + 128];
    int n = format_movie_text(bytes.data(), int(bytes.size()), text, sizeof text);
    int status = n < 0 ? EXIT_USAGE : write_text(&a.save, text, size_t(n));
    // A failed save returns before the store is touched, even when --write was given too.
    if (status != EXIT_OK) return status;
  }
  if (!a.write) return EXIT_OK;
  if (!write_solution(game, level, result, name.c_str(), &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }
  printf("movie of level %d stored in %s\n", level, a.store.c_str());
  return EXIT_OK;
}
