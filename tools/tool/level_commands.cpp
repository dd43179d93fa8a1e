// SPDX-License-Identifier: GPL-2.0-or-later
// The store commands: list, export, import, replay, verify and pack.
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

// A level text is 15 short lines; anything this large is not one.
constexpr long LEVEL_TEXT_MAX = 64 * 1024;

// The lowest level allowed is 0 or 1 by allow_zero, the highest LEVEL_COUNT. *level is written
// only on success, so a caller's value survives a refused text.
bool parse_level(const std::string& text, bool allow_zero, int* level) {
  long v = 0;
  if (!parse_int(text, allow_zero ? 0 : 1, LEVEL_COUNT, &v)) return false;
  *level = int(v);
  return true;
}

// Sound store, or a message and false. A store that does not exist is
// accepted when allow_missing is set (level 0 needs none).
bool open_store(Game& game, const Args& a, bool allow_missing, bool* missing_out) {
  // Kept apart from the message, because a store that is not there is the one fault a caller may
  // choose to accept. It is passed on before the decision, so the caller learns it on failure too.
  bool missing = false;
  std::string why = check_store(a.store, &missing);
  if (missing_out) *missing_out = missing;
  // An empty text from check_store means no fault. An accepted missing store is only made the
  // game's store here; cmd_import creates the file itself.
  if (why.empty() || (missing && allow_missing)) return use_store(game, a.store);
  fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
  return false;
}

// The name is bytes 4 to 19 of the movie, ended early by a zero byte. The caller must first know
// that the record holds a whole header, as cmd_list does by comparing with MOVIE_HEADER.
static std::string movie_name(const uint8_t* movie_bytes) {
  std::string name;
  for (int k = 0; k < 16 && movie_bytes[4 + k]; k++) {
    char c = char(movie_bytes[4 + k]);
    // A quote or control character would break the name="..." field of the list line. Bytes from
    // 128 up become '?' as well, whether char is signed (they are below 32) or unsigned (above
    // 126).
    name += (c >= 32 && c < 127 && c != '"') ? c : '?';
  }
  return name;
}

// The score is the first four bytes, lowest first: 10 27 00 00 in hex gives 10000. The shifts are
// done unsigned, so a high bit in m[3] does not overflow a signed int.
static int32_t movie_score(const uint8_t* m) {
  return int32_t(uint32_t(m[0]) | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 24);
}

// --- list ----------------------------------------------------------------------

// The checked store kept open for reading every level (list, verify).
static bool open_reader(Game& game, const Args& a, StoreReader* store) {
  // This comes first because the reader takes its path from game.store. A missing store is refused
  // here: there would be nothing to read.
  if (!open_store(game, a, false)) return false;
  const StoreStatus opened = open_store_reader(store, game.store.path);
  if (opened == StoreStatus::OK) return true;
  fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_status_text(opened));
  return false;
}

// A level's layout and movie records from the open store (false, said on
// standard error, when either cannot be read).
static bool read_level_records(const Args& a, StoreReader& store, int n, uint8_t* layout, int* layout_length,
                        uint8_t* movie_bytes, int movie_max, int* movie_length) {
  *layout_length = reader_record(store, layout_record(n), layout, PACKED_LEVEL_SIZE + 1);
  *movie_length = reader_record(store, movie_record(n), movie_bytes, movie_max);
  // A length of 0 is no error but a record the level does not have; the callers handle it. Only
  // negative lengths carry a store status, and the layout's is reported first.
  if (*layout_length >= 0 && *movie_length >= 0) return true;
  fprintf(stderr, "burrowkin-tool: cannot read level %d from %s: %s\n", n, a.store.c_str(),
          store_status_text(store_status_of(*layout_length < 0 ? *layout_length : *movie_length)));
  // Closed here on failure, so the callers can return at once. After success the reader stays open
  // for the next level and the caller closes it after the loop.
  close_store_reader(&store);
  return false;
}

// Goes through all the levels on one open reader and builds each line whole before printing it. A
// damaged record is shown in its level's line and the listing goes on; a read error ends the
// command.
int cmd_list(const Args& a) {
  Game game{};   // the command plays a game of its own
  if (!a.positional.empty()) return usage_error("list takes no arguments, not \"%s\"", a.positional[0].c_str());
  static StoreReader store;
  if (!open_reader(game, a, &store)) return EXIT_USAGE;
  int shown = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    // One byte more than a layout needs, so that a record that is too long does not come back with
    // exactly PACKED_LEVEL_SIZE and pass for a good one.
    uint8_t packed[PACKED_LEVEL_SIZE + 1];
    static uint8_t movie_bytes[MOVIE_CAPACITY];
    int got = 0, mgot = 0;
    if (!read_level_records(a, store, n, packed, &got, movie_bytes, MOVIE_CAPACITY, &mgot)) return EXIT_USAGE;
    // Only a level with neither record is left out. A movie without a layout still gets a line,
    // with layout=none.
    if (got == 0 && mgot == 0) continue;
    shown++;
    std::string line = "level=" + std::to_string(n);
    if (got == PACKED_LEVEL_SIZE) {
      uint8_t map[MAP_CELLS];
      // Every cell starts as border, so a cell that unpack_level does not set is counted as border
      // and not as leftover stack bytes.
      memset(map, CELL_BORDER, sizeof map);
      unpack_level(packed, map);
      int count[16] = {};
      // The mask keeps the index within the 16 counters whatever the cell holds.
      for (int i = 0; i < MAP_CELLS; i++) count[map[i] & 15]++;
      // Flashing objects are part of the total and are also given on their own: 10 plain and 2
      // flashing print objects=12 and, further on, flashing=2.
      line += " objects=" + std::to_string(count[CELL_OBJECT] + count[CELL_FLASHING_OBJECT]);
      line += " enemies=" + std::to_string(count[CELL_ENEMY_START]);
      line += " hidden=" + std::to_string(count[CELL_HIDDEN_ENEMY]);
      line += " flashing=" + std::to_string(count[CELL_FLASHING_OBJECT]);
    } else if (got == 0) {
      line += " layout=none";
    } else {
      line += " layout=damaged(" + std::to_string(got) + "bytes)";
    }
    if (mgot == 0) {
      // The header must be complete before the time, score and name are taken from it, so a
      // shorter record only has its length printed.
      line += " movie=none";
    } else if (mgot < MOVIE_HEADER) {
      line += " movie=damaged(" + std::to_string(mgot) + "bytes)";
    } else {
      line += " movie=" + format_ticks(movie_ticks(movie_bytes, mgot));
      line += " score=" + std::to_string(movie_score(movie_bytes));
      line += " name=\"" + movie_name(movie_bytes) + "\"";
    }
    printf("%s\n", line.c_str());
  }
  close_store_reader(&store);
  // A sound store without levels is a normal result, so the exit status is still EXIT_OK.
  if (shown == 0) printf("no levels in %s\n", a.store.c_str());
  return EXIT_OK;
}

// Text to the named file, or to standard output without one; an exit status.
int write_text(const std::string* path, const char* text, size_t n) {
  // A null path selects standard output. The flush is done here, while a failure can still become
  // the exit status.
  if (!path) {
    fwrite(text, 1, n, stdout);
    return fflush(stdout) == 0 ? EXIT_OK : EXIT_USAGE;
  }
  FILE* f = fopen(path->c_str(), "wb");
  if (!f) {
    fprintf(stderr, "burrowkin-tool: cannot create %s: %s\n", path->c_str(), strerror(errno));
    return EXIT_USAGE;
  }
  bool ok = fwrite(text, 1, n, f) == n;
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, since buffered text may reach the disk only then.
  ok = (fclose(f) == 0) && ok;
  if (!ok) {
    fprintf(stderr, "burrowkin-tool: cannot write %s\n", path->c_str());
    return EXIT_USAGE;
  }
  return EXIT_OK;
}

// --- export / import -------------------------------------------------------------

// The level named by a command's first argument (0 to 400), with its store
// opened and its layout read. Gives -1 to go on, or the exit status.
int open_level(Game& game, const Args& a, int* level, uint8_t* packed) {
  // The callers check the number of arguments first: positional[0] must exist here.
  if (!parse_level(a.positional[0], true, level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  // Level 0 is built in, so it alone can be opened without a store file.
  if (!open_store(game, a, *level == 0)) return EXIT_USAGE;
  std::string why;
  if (!read_layout(game, *level, packed, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }
  // The exit statuses are not negative, so callers test for >= 0 to see whether to stop.
  return -1;
}

// Fills one LevelFile with the layout, the words and, with --with-movie or its like set in
// with_movie, the movie, then formats it as text. Output begins only once the formatting has
// succeeded, so a level that cannot be written leaves no partial file.
int cmd_export(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "export needs LEVEL [FILE]");
  static LevelFile file;
  // Words and movie are filled only in some cases below; cleared, they stand for "none" when the
  // text is formatted.
  file = LevelFile{};
  const int status = open_level(game, a, &level, file.layout);
  if (status >= 0) return status;
  if (level > 0) {
    // The words the game would show for this layout: its own, then those beside the store.
    read_level_names_beside(a.store.c_str());
    if (const char* name = level_name(level, file.layout)) {
      const char* hint = level_hint(level, file.layout);
      // A name "Pit" with the hint "Dig left" gives "Pit: Dig left"; without a hint it gives
      // "Pit:". Anything beyond the size of file.words is cut off.
      snprintf(file.words, sizeof file.words, "%s:%s%s", name, hint ? " " : "", hint ? hint : "");
    }
  }
  if (a.with_movie) {
    if (level == 0) {
      memcpy(file.movie, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
      file.movie_length = BUILTIN_MOVIE_LENGTH;
    } else {
      file.movie_length = read_record(game.store, movie_record(level), file.movie, MOVIE_CAPACITY);
      // Negative is a store that could not be read, EXIT_USAGE; zero is a level that has no movie,
      // EXIT_FAILED. Scripts can tell the two apart.
      if (file.movie_length < 0) {
        fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_status_text(store_status_of(file.movie_length)));
        return EXIT_USAGE;
      }
      if (file.movie_length == 0) {
        fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
        return EXIT_FAILED;
      }
    }
  }
  static char text[LEVEL_FILE_TEXT_MAX];
  size_t n = 0;
  if (format_level_file(file, text, sizeof text, &n) != LevelFileStatus::OK) {
    fprintf(stderr, "burrowkin-tool: level %d cannot be written as text (a cell code no level may hold, "
            "or a damaged movie)\n", level);
    return EXIT_USAGE;
  }
  return write_text(a.positional.size() == 1 ? nullptr : &a.positional[1], text, n);
}

// Reads the file in chunks and replaces *out. Every failure is reported here, so the caller only
// passes on the status; *out may then hold part of the file.
static bool read_text_file(const std::string& path, std::string* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) {
    fprintf(stderr, "burrowkin-tool: cannot open %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  out->clear();
  char chunk[4096];
  size_t got;
  bool ok = true;
  while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
    out->append(chunk, got);
    // Checked after each chunk, so even an endless input such as a device is held to the limit
    // plus one chunk of 4096 bytes.
    if (long(out->size()) > LEVEL_TEXT_MAX) {
      fprintf(stderr, "burrowkin-tool: %s is too large for a level text\n", path.c_str());
      ok = false;
      break;
    }
  }
  // fread returns 0 both at the end and on an error; only ferror shows that the text was cut
  // short.
  if (ok && ferror(f)) {
    fprintf(stderr, "burrowkin-tool: cannot read %s\n", path.c_str());
    ok = false;
  }
  fclose(f);
  // The parser gets the text as a C string and would stop at a zero byte, ignoring the rest
  // without a word.
  if (ok && out->find('\0') != std::string::npos) {
    fprintf(stderr, "burrowkin-tool: %s is not a text file\n", path.c_str());
    ok = false;
  }
  return ok;
}

// An empty store: the magic and no directory entries.
static bool create_empty_store(const std::string& path) {
  // O_EXCL makes the call fail if anything already has this name, so a file that appeared since
  // the check is not overwritten.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  static const uint8_t empty[8] = {'B', 'U', 'R', 'K', 0, 0, 0, 0};
  bool ok = write(fd, empty, sizeof empty) == ssize_t(sizeof empty);
  ok = (close(fd) == 0) && ok;
  // Reached only for a file this call created, so removing it cannot take away somebody else's
  // store.
  if (!ok) unlink(path.c_str());
  return ok;
}

// A level file read, parsed and its layout checked by the level rules: -1,
// or the exit status once the fault is said.
static int read_level_file_checked(const std::string& source, LevelFile* file) {
  std::string text;
  if (!read_text_file(source, &text)) return EXIT_USAGE;
  char error[160];
  int line = 0;
  // The line number filled in here gives the usual file:line: form of the message.
  if (parse_level_file(text.c_str(), file, &line, error, sizeof error) != LevelFileStatus::OK) {
    fprintf(stderr, "burrowkin-tool: %s:%d: %s\n", source.c_str(), line, error);
    return EXIT_USAGE;
  }
  uint8_t map[MAP_CELLS];
  memset(map, CELL_BORDER, sizeof map);
  unpack_level(file->layout, map);
  const LevelRule rule = validate_level(map, false);
  // A text that does not parse gives EXIT_USAGE, a well-formed level that breaks a rule gives
  // EXIT_FAILED.
  if (rule != LevelRule::PASSES) {
    fprintf(stderr, "burrowkin-tool: %s: %s\n", source.c_str(), level_rule_text(rule));
    return EXIT_FAILED;
  }
  return -1;
}

// The file, its layout and its movie are all checked before the store is touched. Then the store
// is opened or created, locked, searched for an old level and rewritten; the name goes into its
// own file last.
int cmd_import(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.size() != 2) return usage_error("%s", "import needs LEVEL FILE");
  if (!parse_level(a.positional[0], false, &level))
    return usage_error("levels 1 to 400 can be stored (0 is built in), not \"%s\"", a.positional[0].c_str());
  static LevelFile file;
  const int unread = read_level_file_checked(a.positional[1], &file);
  if (unread >= 0) return unread;
  char error[160];
  // A movie is kept only as a run that passes this very layout.
  if (file.movie_length > 0 &&
      check_movie_escapes(level, file.layout, file.movie, file.movie_length, error, sizeof error) !=
          LevelFileStatus::OK) {
    fprintf(stderr, "burrowkin-tool: %s: %s; nothing was stored\n", a.positional[1].c_str(), error);
    return EXIT_FAILED;
  }

  bool missing = false;
  // A missing store is let through, and the two checks on missing below decide whether it may be
  // created.
  if (!open_store(game, a, true, &missing)) return EXIT_USAGE;
  if (missing && !a.store_given) {
    // An empty store there would keep the game from copying its levels.
    fprintf(stderr, "burrowkin-tool: there is no store %s yet; start the game once with burrowkin, "
            "or name a store with --store FILE\n", a.store.c_str());
    return EXIT_USAGE;
  }
  // Only a store named with --store gets this far. Once created it is an ordinary store, and the
  // steps below need no special case.
  if (missing) {
    if (!create_empty_store(a.store)) {
      fprintf(stderr, "burrowkin-tool: cannot create %s: %s\n", a.store.c_str(), strerror(errno));
      return EXIT_USAGE;
    }
    fprintf(stderr, "burrowkin-tool: created the empty store %s\n", a.store.c_str());
  }
  // From the look at the old level to the rename, no other writer comes between.
  const StoreStatus locked = lock_store(game.store);
  if (locked != StoreStatus::OK) {
    fprintf(stderr, "burrowkin-tool: level %d was not stored, %s is unchanged: %s\n", level, a.store.c_str(),
            store_status_text(locked));
    return EXIT_USAGE;
  }
  // Releases the lock on every return from here on. It is declared only after lock_store
  // succeeded, so a lock that was not obtained is not released, and after game, so it is destroyed
  // before the store it refers to.
  struct Unlock {
    LevelStore& store;
    ~Unlock() { unlock_store(store); }
  } unlock{game.store};
  uint8_t old[PACKED_LEVEL_SIZE + 1];
  int got = read_record(game.store, layout_record(level), old, sizeof old);
  if (got < 0) {
    fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_status_text(store_status_of(got)));
    return EXIT_USAGE;
  }
  // Any stored layout, even one of the wrong length, needs --force. The bytes in old are not used,
  // only their length. This must stay under the lock, or another writer could add the level
  // between the look and the write.
  if (got > 0 && !a.force) {
    fprintf(stderr, "burrowkin-tool: level %d is already in %s; --force overwrites it\n", level,
            a.store.c_str());
    return EXIT_FAILED;
  }
  StoreStatus r = StoreStatus::OK;
  bool movie_deleted = false;
  if (file.movie_length > 0) {
    // The layout and its run in one rewrite.
    const StoreChange changes[2] = {{layout_record(level), file.layout, PACKED_LEVEL_SIZE},
                                    {movie_record(level), file.movie, file.movie_length}};
    r = write_records(game.store, changes, 2);
  } else {
    // The old movie was played on the old layout: it goes in the same rewrite.
    r = write_level_layout(game.store, level, file.layout, &movie_deleted);
  }
  if (r != StoreStatus::OK) {
    fprintf(stderr, "burrowkin-tool: level %d was not stored, %s is unchanged: %s\n", level, a.store.c_str(),
            store_status_text(r));
    return EXIT_USAGE;
  }
  if (file.movie_length > 0)
    printf("level %d stored in %s with its movie\n", level, a.store.c_str());
  else if (movie_deleted)
    printf("level %d stored in %s; its old movie was deleted\n", level, a.store.c_str());
  else
    printf("level %d stored in %s\n", level, a.store.c_str());
  // Without words the work is done, and the names file is left as it is.
  if (!file.words[0]) return EXIT_OK;
  // The first line's "; Name: hint", next to the store, as the game reads it
  // next to its own.
  char names[PATH_SIZE];
  // The name is written only if its path could be formed. A failure here does not undo the stored
  // level, which is why the message says both.
  if (!names_path_beside(a.store.c_str(), names, sizeof names) ||
      !write_level_name(names, level, file.layout, file.words)) {
    fprintf(stderr, "burrowkin-tool: level %d is stored, but its name could not be written beside %s\n", level,
            a.store.c_str());
    return EXIT_FAILED;
  }
  printf("its name and hint are in %s\n", names);
  return EXIT_OK;
}

// --- replay / verify ----------------------------------------------------------------

static bool escaped_with_stored_score(const ReplayResult& r) {
  // An escape alone is not enough: a run that gets out with another score than the movie recorded
  // has not replayed faithfully.
  return r.outcome == OUTCOME_ESCAPED && r.score == r.stored_score;
}

// Replays one level and prints its result line whether it passed or not; the exit status tells
// which.
int cmd_replay(const Args& a) {
  Game game{};   // the command plays a game of its own
  int level = 0;
  if (a.positional.size() != 1) return usage_error("%s", "replay needs LEVEL");
  uint8_t packed[PACKED_LEVEL_SIZE];
  const int status = open_level(game, a, &level, packed);
  if (status >= 0) return status;
  ReplayResult r;
  // replay_level finds the movie through game, whose store open_level has set. The layout in
  // packed is not used again; reading it turned away a level whose layout cannot be had.
  if (!replay_level(game, level, &r)) {
    fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
    return EXIT_FAILED;
  }
  char line[256];
  format_replay(r, line, sizeof line);
  printf("%s\n", line);
  return escaped_with_stored_score(r) ? EXIT_OK : EXIT_FAILED;
}

// Replays every movie in the store and goes on after a failure, so one run shows all the bad ones.
// Only a record that cannot be read from the store ends it early, without totals.
int cmd_verify(const Args& a) {
  Game game{};   // the command plays a game of its own
  if (!a.positional.empty()) return usage_error("verify takes no arguments, not \"%s\"", a.positional[0].c_str());
  static StoreReader store;
  if (!open_reader(game, a, &store)) return EXIT_USAGE;
  int movies = 0, failed = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    uint8_t layout[PACKED_LEVEL_SIZE + 1];
    static uint8_t bytes[MOVIE_CAPACITY];
    int layout_length = 0, m = 0;
    if (!read_level_records(a, store, n, layout, &layout_length, bytes, MOVIE_CAPACITY, &m)) return EXIT_USAGE;
    if (layout_length == 0 && m == 0) continue;
    // A level without a movie is named but counts neither as passed nor as failed.
    if (m == 0) {
      printf("level=%d movie=none\n", n);
      continue;
    }
    movies++;
    // The replay runs on its own run, from the records read here.
    static Run run;
    static MovieState played;
    ReplayResult r;
    // The length is tested first, so an absent or damaged layout is not played. Its movie still
    // counts as failed, because it cannot be shown to work.
    if (layout_length != PACKED_LEVEL_SIZE || !replay_movie(run, played, n, layout, bytes, m, &r)) {
      printf("level=%d outcome=unreadable\n", n);
      failed++;
      continue;
    }
    char line[256];
    format_replay(r, line, sizeof line);
    printf("%s\n", line);
    if (!escaped_with_stored_score(r)) failed++;
  }
  close_store_reader(&store);
  // Unreadable movies are among the failed: with 5 movies, one unreadable and one with a wrong
  // score, this prints 5 movies, 3 passed, 2 failed.
  printf("%d movies, %d passed, %d failed\n", movies, movies - failed, failed);
  return failed == 0 ? EXIT_OK : EXIT_FAILED;
}

// --- pack ------------------------------------------------------------------------------

// Every movie of the store named replays to an escape with its score; the
// result lines as verify prints them. The count of masters, or -1.
static int replay_masters(Game& game, const std::string& path, int levels) {
  // Makes the file the game's own store, so that replay_level reads its records from there.
  if (!use_store(game, path)) return -1;
  int masters = 0;
  for (int n = 1; n <= levels; n++) {
    uint8_t probe[1];
    // One byte is enough to learn whether there is a movie. A read error is skipped like an absent
    // movie, but then the count falls short and cmd_pack's comparison notices it.
    if (read_record(game.store, movie_record(n), probe, 1) <= 0) continue;
    ReplayResult r;
    char line[256];
    if (!replay_level(game, n, &r)) {
      printf("level=%d outcome=unreadable\n", n);
      return -1;
    }
    format_replay(r, line, sizeof line);
    printf("%s\n", line);
    if (!escaped_with_stored_score(r)) return -1;
    masters++;
  }
  return masters;
}

// Works in three stages: check every level in memory, write the store to a temporary file and
// rename it, then read the finished pack back and replay it.
int cmd_pack(const Args& a) {
  Game game{};   // the command plays a game of its own
  if (a.positional.size() < 2) return usage_error("%s", "pack needs FILE LEVEL.txt...");
  if (a.store_given) return usage_error("%s", "pack makes the store FILE; it takes no --store");
  const std::string& pack = a.positional[0];
  // The first argument is the pack itself. The others take their level numbers from their order:
  // the third text becomes level 3.
  const int levels = int(a.positional.size()) - 1;
  if (levels > LEVEL_COUNT) return usage_error("%s", "a pack holds at most 400 levels");
  char name[PACK_NAME_MAX + 1];
  const char* bad = "";
  if (!pack_name_of(pack.c_str(), name, sizeof name, &bad)) {
    fprintf(stderr, "burrowkin-tool: %s: %s\n", pack.c_str(), bad);
    return EXIT_USAGE;
  }
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as being there even when its target is
  // gone.
  if (lstat(pack.c_str(), &st) == 0 && !a.force) {
    fprintf(stderr, "burrowkin-tool: %s is already there; --force replaces it\n", pack.c_str());
    return EXIT_FAILED;
  }
  // Every level read and checked before anything is written.
  static LevelFile files[LEVEL_COUNT];
  static char words[PACK_WORDS_MAX];
  size_t words_used = 0;
  // Two entries for each level. They refer to the bytes in files, so those must stay unchanged
  // until write_new_store is done.
  static StoreChange records[2 * LEVEL_COUNT];
  int masters = 0;
  for (int n = 1; n <= levels; n++) {
    const std::string& source = a.positional[size_t(n)];
    LevelFile& f = files[n - 1];
    const int unread = read_level_file_checked(source, &f);
    if (unread >= 0) return unread;
    char error[160];
    if (f.movie_length > 0 &&
        check_movie_escapes(n, f.layout, f.movie, f.movie_length, error, sizeof error) != LevelFileStatus::OK) {
      fprintf(stderr, "burrowkin-tool: %s (level %d): %s; no pack was written\n", source.c_str(), n, error);
      return EXIT_FAILED;
    }
    masters += f.movie_length > 0;
    // The layout comes before the movie: level 1 takes entries 0 and 1, level 3 takes 4 and 5. A
    // level without a movie still has its entry, with length 0.
    records[2 * n - 2] = {layout_record(n), f.layout, PACKED_LEVEL_SIZE};
    records[2 * n - 1] = {movie_record(n), f.movie, f.movie_length};
    if (f.words[0]) {
      // Level 7 with the words "Pit: Dig left" becomes "007", the layout's fingerprint as eight
      // hex digits, then the words. The fingerprint ties the words to this very layout.
      int w = snprintf(words + words_used, sizeof words - words_used, "%03d %08x %s\n", n,
                       unsigned(layout_fingerprint(f.layout)), f.words);
      // snprintf returns the length it wanted, without the final zero. With 20 bytes left, a
      // result of 20 is already too long, since only 19 characters were kept.
      if (w < 0 || size_t(w) >= sizeof words - words_used) return usage_error("%s", "the names and hints do not fit");
      words_used += size_t(w);
    }
  }
  // Written whole beside it, then put in its place.
  const std::string temp = pack + ".new";
  FileStatus status = FileStatus::OK;
  // Clears away a leftover from an interrupted run, which would otherwise occupy the name of the
  // new file.
  unlink(temp.c_str());
  int fd = create_new_file(temp.c_str(), 0644, &status);
  if (fd < 0) {
    fprintf(stderr, "burrowkin-tool: cannot create %s: %s\n", temp.c_str(), strerror(errno));
    return EXIT_USAGE;
  }
  // The words follow directly after the store's records, behind their own magic. The first failed
  // write skips the rest.
  bool ok = write_new_store(fd, records, 2 * levels) &&
            write_all(fd, PACK_WORDS_MAGIC, sizeof PACK_WORDS_MAGIC - 1) && write_all(fd, words, words_used);
  // The data must be on disk before the rename, or a crash could leave the pack's name on an
  // incomplete file. fsync and close stand before the && so that they run even after a failed
  // write.
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  // The rename swaps the pack in one step. Until then an older pack is untouched, and on failure
  // only the temporary file is removed.
  if (!ok || rename(temp.c_str(), pack.c_str()) != 0) {
    unlink(temp.c_str());
    fprintf(stderr, "burrowkin-tool: cannot write %s\n", pack.c_str());
    return EXIT_USAGE;
  }
  // The pack as a player's game will read it.
  bool missing = false;
  std::string why = check_store(pack, &missing);
  // A replay that fails gives -1, which can never equal masters, so one comparison covers a faulty
  // store, a failed replay and a movie that went missing. The new pack stays in place even when
  // this check fails.
  const int replayed = why.empty() ? replay_masters(game, pack, levels) : -1;
  if (replayed != masters) {
    fprintf(stderr, "burrowkin-tool: %s was written but does not check: %s\n", pack.c_str(),
            why.empty() ? "a master does not replay" : why.c_str());
    return EXIT_FAILED;
  }
  printf("pack %s: %d levels, %d masters, every master replays\n", pack.c_str(), levels, masters);
  return EXIT_OK;
}
