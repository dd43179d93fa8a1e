// SPDX-License-Identifier: GPL-2.0-or-later
// burrowkin-tool: the designers' command-line tool for level stores.
#include "shell/game_run.h"
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"
#include "burk_version.h"

#include "editors/level_rules.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/replay.h"
#include "shell/level_file.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/movie_text.h"
#include "shell/movie_track.h"
#include "base/player_dir.h"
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

namespace {

// Inside the player's directory, where the burrowkin command keeps it.
constexpr const char* DEFAULT_STORE = "burk/levels.bkl";
// A level text is 15 short lines; anything this large is not one.
constexpr long LEVEL_TEXT_MAX = 64 * 1024;

const char USAGE[] =
    "usage: burrowkin-tool COMMAND [ARGUMENTS] [--store FILE]\n"
    "\n"
    "commands:\n"
    "  list                       one line per stored level and its movie\n"
    "  export LEVEL [FILE] [--movie]\n"
    "                             the level as a level file: its name and hint as a first\n"
    "                             line \"; Name: hint\", the layout, and with --movie its\n"
    "                             movie after the rows (standard output by default)\n"
    "  import LEVEL FILE [--force]\n"
    "                             check a level file against the level rules and store it\n"
    "                             as LEVEL with its name and hint; a movie in the file is\n"
    "                             stored only when it replays to an escape with the score\n"
    "                             it claims, else nothing is; without one the level's old\n"
    "                             movie is deleted; --force overwrites\n"
    "  movie LEVEL [FILE]         the level's movie in the text form of content/movies\n"
    "                             (level 0: the built-in one; standard output by default)\n"
    "  render LEVEL FILE.png      the level as a run starts, as a PNG picture\n"
    "  replay LEVEL               replay the level's movie (level 0: the built-in one)\n"
    "  verify                     replay every movie of the store\n"
    "  track LEVEL [FILE]         the run state of the movie's replay, tick by tick, as the\n"
    "                             tests keep it in content/movies/NNN.track (level 0: the\n"
    "                             built-in movie; standard output by default)\n"
    "  solve LEVEL [--write] [--save FILE] [--name NAME] [--seconds S] [--states N]\n"
    "              [--threads T] [--phase P] [--beam W] [--quiet]\n"
    "                             search for a run that passes the level; --write stores\n"
    "                             it as the level's movie (player name \"solver\" or NAME),\n"
    "                             --save writes it as movie text;\n"
    "                             --seconds bounds the search (default 300), --states the\n"
    "                             states expanded (the same states give the same run),\n"
    "                             --threads the runs stepped side by side (default: every\n"
    "                             CPU the process may use; the result does not depend on it),\n"
    "                             --phase fixes the starting phase, --beam searches one\n"
    "                             beam width only (at most 16000); a line a second on\n"
    "                             standard error tells how it goes, unless --quiet;\n"
    "                             the result line ends with stop= and why it stopped:\n"
    "                             bound (nothing left out could beat the run found),\n"
    "                             exhausted, seconds, states, widest, idle or beam.\n"
    "                             Memory: at most about 180 MB and 4 MB for each thread\n"
    "                             more, whatever the time allowed (48000 states, 4M seen\n"
    "                             states, 4M moves; level 0 on 13 threads: 222 MB)\n"
    "\n"
    "  --store FILE               the level store (default ~/.burrowkin/burk/levels.bkl,\n"
    "                             the store the burrowkin command plays)\n"
    "  --help                     this text\n"
    "  --version                  the version of this build\n"
    "\n"
    "Graphics sets (render) come from ~/.burrowkin/burk, then the game's data\n"
    "directories.\n"
    "\n"
    "exit status: 0 success, 1 the result is not the one asked for, 2 bad arguments or files\n";

struct Args {
  std::string command;
  std::vector<std::string> positional;
  std::string store;
  bool store_given = false;
  bool version = false;
  bool force = false;
  bool with_movie = false;
  bool write = false;
  bool help = false;
  std::string name;
  bool name_given = false;
  double seconds = -1;
  int phase = -1;
  int beam = -1;
  long states = 0;
  int threads = 0;
  bool quiet = false;
  std::string save;
};

int usage_error(const char* format, const char* value) {
  fprintf(stderr, "burrowkin-tool: ");
  fprintf(stderr, format, value);
  fprintf(stderr, "\n(burrowkin-tool --help lists the commands)\n");
  return EXIT_USAGE;
}

bool parse_int(const std::string& text, long low, long high, long* out) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  long v = strtol(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// Options may stand anywhere after the command. Returns -1 to go on.
int parse_args(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; i++) {
    std::string s = argv[i];
    auto value = [&](const char* option, std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      (void)option;
      return true;
    };
    if (s == "--help" || s == "-h") {
      a->help = true;
    } else if (s == "--version") {
      a->version = true;
    } else if (s == "--store") {
      if (!value("--store", &a->store) || a->store.empty()) return usage_error("%s needs a file name", "--store");
      a->store_given = true;
    } else if (s == "--force") {
      a->force = true;
    } else if (s == "--movie") {
      a->with_movie = true;
    } else if (s == "--write") {
      a->write = true;
    } else if (s == "--name") {
      if (!value("--name", &a->name)) return usage_error("%s needs a player name", "--name");
      if (a->name.empty() || a->name.size() > size_t(PLAYER_NAME_LEN))
        return usage_error("a player name has 1 to 16 characters, not \"%s\"", a->name.c_str());
      a->name_given = true;
    } else if (s == "--seconds") {
      std::string v;
      if (!value("--seconds", &v)) return usage_error("%s needs a number", "--seconds");
      char* end = nullptr;
      double d = strtod(v.c_str(), &end);
      if (v.empty() || *end || !(d > 0) || d > 86400) return usage_error("bad --seconds value \"%s\"", v.c_str());
      a->seconds = d;
    } else if (s == "--phase") {
      std::string v;
      long p = 0;
      if (!value("--phase", &v) || !parse_int(v, 0, 23, &p))
        return usage_error("--phase takes a phase 0 to 23, not \"%s\"", v.c_str());
      a->phase = int(p);
    } else if (s == "--save") {
      if (!value("--save", &a->save) || a->save.empty()) return usage_error("%s needs a file name", "--save");
    } else if (s == "--beam") {
      std::string v;
      long b = 0;
      if (!value("--beam", &v) || !parse_int(v, 1, 100000, &b))
        return usage_error("--beam takes a width 1 to 100000, not \"%s\"", v.c_str());
      a->beam = int(b);
    } else if (s == "--states") {
      std::string v;
      long n = 0;
      if (!value("--states", &v) || !parse_int(v, 1, 2000000000, &n))
        return usage_error("--states takes a count 1 to 2000000000, not \"%s\"", v.c_str());
      a->states = n;
    } else if (s == "--threads") {
      std::string v;
      long n = 0;
      if (!value("--threads", &v) || !parse_int(v, 1, 64, &n))
        return usage_error("--threads takes a count 1 to 64, not \"%s\"", v.c_str());
      a->threads = int(n);
    } else if (s == "--quiet") {
      a->quiet = true;
    } else if (s.size() > 1 && s[0] == '-') {
      return usage_error("unknown option %s", s.c_str());
    } else if (a->command.empty()) {
      a->command = s;
    } else {
      a->positional.push_back(s);
    }
  }
  return -1;
}

bool parse_level(const std::string& text, bool allow_zero, int* level) {
  long v = 0;
  if (!parse_int(text, allow_zero ? 0 : 1, LEVEL_COUNT, &v)) return false;
  *level = int(v);
  return true;
}

// Sound store, or a message and false. A store that does not exist is
// accepted when allow_missing is set (level 0 needs none).
bool open_store(const Args& a, bool allow_missing, bool* missing_out = nullptr) {
  bool missing = false;
  std::string why = check_store(a.store, &missing);
  if (missing_out) *missing_out = missing;
  if (why.empty() || (missing && allow_missing)) return use_store(a.store);
  fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
  return false;
}

std::string movie_name(const uint8_t* movie_bytes) {
  std::string name;
  for (int k = 0; k < 16 && movie_bytes[4 + k]; k++) {
    char c = char(movie_bytes[4 + k]);
    name += (c >= 32 && c < 127 && c != '"') ? c : '?';
  }
  return name;
}

int32_t movie_score(const uint8_t* m) {
  return int32_t(uint32_t(m[0]) | uint32_t(m[1]) << 8 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 24);
}

// --- list ----------------------------------------------------------------------

int cmd_list(const Args& a) {
  if (!a.positional.empty()) return usage_error("list takes no arguments, not \"%s\"", a.positional[0].c_str());
  if (!open_store(a, false)) return EXIT_USAGE;
  int shown = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    uint8_t packed[PACKED_LEVEL_SIZE + 1];
    static uint8_t movie_bytes[MOVIE_CAPACITY];
    int got = read_record(layout_record(n), packed, sizeof packed);
    int mgot = read_record(movie_record(n), movie_bytes, MOVIE_CAPACITY);
    if (got < 0 || mgot < 0) {
      fprintf(stderr, "burrowkin-tool: cannot read level %d from %s: %s\n", n, a.store.c_str(),
              store_error_text(got < 0 ? got : mgot));
      return EXIT_USAGE;
    }
    if (got == 0 && mgot == 0) continue;
    shown++;
    std::string line = "level=" + std::to_string(n);
    if (got == PACKED_LEVEL_SIZE) {
      uint8_t map[MAP_CELLS];
      memset(map, CELL_BORDER, sizeof map);
      unpack_level(packed, map);
      int count[16] = {};
      for (int i = 0; i < MAP_CELLS; i++) count[map[i] & 15]++;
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
  if (shown == 0) printf("no levels in %s\n", a.store.c_str());
  return EXIT_OK;
}

// Text to the named file, or to standard output without one; an exit status.
int write_text(const std::string* path, const char* text, size_t n) {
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
int open_level(const Args& a, int* level, uint8_t* packed) {
  if (!parse_level(a.positional[0], true, level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (!open_store(a, *level == 0)) return EXIT_USAGE;
  std::string why;
  if (!read_layout(*level, packed, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }
  return -1;
}

int cmd_export(const Args& a) {
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "export needs LEVEL [FILE]");
  static LevelFile file;
  file = LevelFile{};
  const int status = open_level(a, &level, file.layout);
  if (status >= 0) return status;
  if (level > 0) {
    // The words the game would show for this layout: its own, then those beside the store.
    read_level_names_beside(a.store.c_str());
    if (const char* name = level_name(level, file.layout)) {
      const char* hint = level_hint(level, file.layout);
      snprintf(file.words, sizeof file.words, "%s:%s%s", name, hint ? " " : "", hint ? hint : "");
    }
  }
  if (a.with_movie) {
    if (level == 0) {
      memcpy(file.movie, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
      file.movie_length = BUILTIN_MOVIE_LENGTH;
    } else {
      file.movie_length = read_record(movie_record(level), file.movie, MOVIE_CAPACITY);
      if (file.movie_length < 0) {
        fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_error_text(file.movie_length));
        return EXIT_USAGE;
      }
      if (file.movie_length == 0) {
        fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
        return EXIT_FAILED;
      }
    }
  }
  static char text[LEVEL_FILE_TEXT_MAX];
  int n = format_level_file(file, text, sizeof text);
  if (n < 0) {
    fprintf(stderr, "burrowkin-tool: level %d cannot be written as text (a cell code no level may hold, "
            "or a damaged movie)\n", level);
    return EXIT_USAGE;
  }
  return write_text(a.positional.size() == 1 ? nullptr : &a.positional[1], text, size_t(n));
}

bool read_text_file(const std::string& path, std::string* out) {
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
    if (long(out->size()) > LEVEL_TEXT_MAX) {
      fprintf(stderr, "burrowkin-tool: %s is too large for a level text\n", path.c_str());
      ok = false;
      break;
    }
  }
  if (ok && ferror(f)) {
    fprintf(stderr, "burrowkin-tool: cannot read %s\n", path.c_str());
    ok = false;
  }
  fclose(f);
  if (ok && out->find('\0') != std::string::npos) {
    fprintf(stderr, "burrowkin-tool: %s is not a text file\n", path.c_str());
    ok = false;
  }
  return ok;
}

// An empty store: the magic and no directory entries.
bool create_empty_store(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  static const uint8_t empty[8] = {'B', 'U', 'R', 'K', 0, 0, 0, 0};
  bool ok = write(fd, empty, sizeof empty) == ssize_t(sizeof empty);
  ok = (close(fd) == 0) && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

int cmd_import(const Args& a) {
  int level = 0;
  if (a.positional.size() != 2) return usage_error("%s", "import needs LEVEL FILE");
  if (!parse_level(a.positional[0], false, &level))
    return usage_error("levels 1 to 400 can be stored (0 is built in), not \"%s\"", a.positional[0].c_str());
  std::string text;
  if (!read_text_file(a.positional[1], &text)) return EXIT_USAGE;
  static LevelFile file;
  char error[160];
  int line = parse_level_file(text.c_str(), &file, error, sizeof error);
  if (line != 0) {
    fprintf(stderr, "burrowkin-tool: %s:%d: %s\n", a.positional[1].c_str(), line, error);
    return EXIT_USAGE;
  }
  uint8_t map[MAP_CELLS];
  memset(map, CELL_BORDER, sizeof map);
  unpack_level(file.layout, map);
  if (const char* rule = validate_level(map, false)) {
    fprintf(stderr, "burrowkin-tool: %s: %s\n", a.positional[1].c_str(), rule);
    return EXIT_FAILED;
  }
  // A movie is kept only as a run that passes this very layout.
  if (file.movie_length > 0 && !movie_escapes(level, file.layout, file.movie, file.movie_length, error, sizeof error)) {
    fprintf(stderr, "burrowkin-tool: %s: %s; nothing was stored\n", a.positional[1].c_str(), error);
    return EXIT_FAILED;
  }

  bool missing = false;
  if (!open_store(a, true, &missing)) return EXIT_USAGE;
  if (missing && !a.store_given) {
    // An empty store there would keep the game from copying its levels.
    fprintf(stderr, "burrowkin-tool: there is no store %s yet; start the game once with burrowkin, "
            "or name a store with --store FILE\n", a.store.c_str());
    return EXIT_USAGE;
  }
  if (missing) {
    if (!create_empty_store(a.store)) {
      fprintf(stderr, "burrowkin-tool: cannot create %s: %s\n", a.store.c_str(), strerror(errno));
      return EXIT_USAGE;
    }
    fprintf(stderr, "burrowkin-tool: created the empty store %s\n", a.store.c_str());
  }
  uint8_t old[PACKED_LEVEL_SIZE + 1];
  int got = read_record(layout_record(level), old, sizeof old);
  if (got < 0) {
    fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_error_text(got));
    return EXIT_USAGE;
  }
  if (got > 0 && !a.force) {
    fprintf(stderr, "burrowkin-tool: level %d is already in %s; --force overwrites it\n", level,
            a.store.c_str());
    return EXIT_FAILED;
  }
  int r = 0;
  if (file.movie_length > 0) {
    // The layout and its run in one rewrite.
    const StoreChange changes[2] = {{layout_record(level), file.layout, PACKED_LEVEL_SIZE},
                                    {movie_record(level), file.movie, file.movie_length}};
    r = write_records(changes, 2);
  } else {
    // The old movie was played on the old layout: it goes in the same rewrite.
    r = write_level_layout(level, file.layout);
  }
  if (r < 0) {
    fprintf(stderr, "burrowkin-tool: level %d was not stored, %s is unchanged: %s\n", level, a.store.c_str(),
            store_error_text(r));
    return EXIT_USAGE;
  }
  if (file.movie_length > 0)
    printf("level %d stored in %s with its movie\n", level, a.store.c_str());
  else if (r == LAYOUT_STORED_MOVIE_DELETED)
    printf("level %d stored in %s; its old movie was deleted\n", level, a.store.c_str());
  else
    printf("level %d stored in %s\n", level, a.store.c_str());
  if (!file.words[0]) return EXIT_OK;
  // The first line's "; Name: hint", next to the store, as the game reads it
  // next to its own.
  char names[PATH_SIZE];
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

bool escaped_with_stored_score(const ReplayResult& r) {
  return r.outcome == OUTCOME_ESCAPED && r.score == r.stored_score;
}

int cmd_replay(const Args& a) {
  int level = 0;
  if (a.positional.size() != 1) return usage_error("%s", "replay needs LEVEL");
  uint8_t packed[PACKED_LEVEL_SIZE];
  const int status = open_level(a, &level, packed);
  if (status >= 0) return status;
  ReplayResult r;
  if (!replay_level(level, &r)) {
    fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
    return EXIT_FAILED;
  }
  char line[256];
  format_replay(r, line, sizeof line);
  printf("%s\n", line);
  return escaped_with_stored_score(r) ? EXIT_OK : EXIT_FAILED;
}

int cmd_verify(const Args& a) {
  if (!a.positional.empty()) return usage_error("verify takes no arguments, not \"%s\"", a.positional[0].c_str());
  if (!open_store(a, false)) return EXIT_USAGE;
  int movies = 0, failed = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    uint8_t probe[MOVIE_HEADER];
    int layout = read_record(layout_record(n), probe, 1);
    int m = read_record(movie_record(n), probe, MOVIE_HEADER);
    if (layout < 0 || m < 0) {
      fprintf(stderr, "burrowkin-tool: cannot read level %d from %s: %s\n", n, a.store.c_str(),
              store_error_text(layout < 0 ? layout : m));
      return EXIT_USAGE;
    }
    if (layout == 0 && m == 0) continue;
    if (m == 0) {
      printf("level=%d movie=none\n", n);
      continue;
    }
    movies++;
    ReplayResult r;
    if (!replay_level(n, &r)) {
      printf("level=%d outcome=unreadable\n", n);
      failed++;
      continue;
    }
    char line[256];
    format_replay(r, line, sizeof line);
    printf("%s\n", line);
    if (!escaped_with_stored_score(r)) failed++;
  }
  printf("%d movies, %d passed, %d failed\n", movies, movies - failed, failed);
  return failed == 0 ? EXIT_OK : EXIT_FAILED;
}

// --- movie ---------------------------------------------------------------------------

int cmd_track(const Args& a) {
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "track needs LEVEL [FILE]");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (!open_store(a, level == 0)) return EXIT_USAGE;
  RunTrack track;
  ReplayResult r;
  if (!record_track(level, &track, &r)) {
    fprintf(stderr, "burrowkin-tool: level %d has no movie\n", level);
    return EXIT_FAILED;
  }
  const std::string text = format_track(level, track);
  return write_text(a.positional.size() == 2 ? &a.positional[1] : nullptr, text.data(), text.size());
}

int cmd_movie(const Args& a) {
  int level = 0;
  if (a.positional.empty() || a.positional.size() > 2) return usage_error("%s", "movie needs LEVEL [FILE]");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (!open_store(a, level == 0)) return EXIT_USAGE;
  static uint8_t bytes[MOVIE_CAPACITY];
  int length = BUILTIN_MOVIE_LENGTH;
  if (level == 0) {
    memcpy(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  } else {
    length = read_record(movie_record(level), bytes, MOVIE_CAPACITY);
    if (length < 0) {
      fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_error_text(length));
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
  int n = format_movie_text(bytes, length, text, sizeof text);
  // What the text cannot hold (a line break in the name, a pair of 0 ticks)
  // would not read back the same; the name ends at its first zero byte.
  char* zero = static_cast<char*>(memchr(bytes + 4, 0, 16));
  if (zero) memset(zero, 0, size_t(reinterpret_cast<char*>(bytes) + 20 - zero));
  static uint8_t back[MOVIE_CAPACITY];
  char error[128] = "too long";
  int got = n < 0 ? -1 : parse_movie_text(text, back, MOVIE_CAPACITY, error, sizeof error);
  if (got != length || memcmp(back, bytes, size_t(length)) != 0) {
    if (got == length) snprintf(error, sizeof error, "the name does not read back the same");
    fprintf(stderr, "burrowkin-tool: the movie of level %d cannot be written as text: %s\n", level, error);
    return EXIT_USAGE;
  }
  return write_text(a.positional.size() == 1 ? nullptr : &a.positional[1], text, size_t(n));
}

// --- render ------------------------------------------------------------------------

int cmd_render(const Args& a) {
  int level = 0;
  if (a.positional.size() != 2) return usage_error("%s", "render needs LEVEL FILE.png");
  uint8_t packed[PACKED_LEVEL_SIZE];
  const int status = open_level(a, &level, packed);
  if (status >= 0) return status;
  return render_level(level, a.positional[1]);
}

// --- solve -------------------------------------------------------------------------

int cmd_solve(const Args& a) {
  int level = 0;
  if (a.positional.size() != 1) return usage_error("%s", "solve needs LEVEL");
  if (!parse_level(a.positional[0], true, &level))
    return usage_error("a level is 0 to 400, not \"%s\"", a.positional[0].c_str());
  if (a.write && level == 0) return usage_error("%s", "level 0 is built in; its movie is never written");
  if (!open_store(a, level == 0)) return EXIT_USAGE;
  uint8_t packed[PACKED_LEVEL_SIZE];
  std::string why;
  if (!read_layout(level, packed, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }

  SolveLimits limits;
  if (a.seconds > 0) limits.seconds = a.seconds;
  if (a.beam > 0) limits.beam = a.beam;
  if (a.states > 0) limits.expansions = a.states;
  if (a.threads > 0) limits.threads = a.threads;
  limits.progress = !a.quiet;
  if (a.phase >= 0) limits.first_phase = limits.last_phase = a.phase;
  SolveResult result;
  solve_level(level, limits, &result);
  if (!result.solved) {
    printf("level=%d outcome=unsolved expanded=%ld search_seconds=%.2f stop=%s\n", level, result.expanded,
           result.seconds, stop_name(result.stop));
    return EXIT_FAILED;
  }
  char line[256];
  format_replay(result.result, line, sizeof line);
  printf("%s phase=%d expanded=%ld search_seconds=%.2f found_seconds=%.2f threads=%d stop=%s\n", line,
         result.phase, result.expanded, result.seconds, result.found_seconds, result.threads, stop_name(result.stop));
  fflush(stdout);
  // The movie must replay to the very result printed above.
  if (!check_solution(level, result, &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_FAILED;
  }
  std::string name = a.name_given ? a.name : "solver";
  if (!a.save.empty()) {
    // The movie as the store would hold it, in the text form of content/movies.
    std::vector<uint8_t> bytes = result.movie;
    uint32_t score = uint32_t(result.result.score);
    for (int k = 0; k < 4; k++) bytes[size_t(k)] = uint8_t(score >> (8 * k));
    memset(bytes.data() + 4, 0, 16);
    memcpy(bytes.data() + 4, name.data(), std::min<size_t>(16, name.size()));
    static char text[MOVIE_CAPACITY * 5 + 128];
    int n = format_movie_text(bytes.data(), int(bytes.size()), text, sizeof text);
    int status = n < 0 ? EXIT_USAGE : write_text(&a.save, text, size_t(n));
    if (status != EXIT_OK) return status;
  }
  if (!a.write) return EXIT_OK;
  if (!write_solution(level, result, name.c_str(), &why)) {
    fprintf(stderr, "burrowkin-tool: %s\n", why.c_str());
    return EXIT_USAGE;
  }
  printf("movie of level %d stored in %s\n", level, a.store.c_str());
  return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  // The tool reports on its own output; it leaves no BURKINFO.LOG in
  // whatever directory it is run from.
  disable_log();
  Args a;
  int status = parse_args(argc, argv, &a);
  if (status >= 0) return status;
  if (a.help) {
    fputs(USAGE, stdout);
    return EXIT_OK;
  }
  if (a.version) {
    printf("burrowkin-tool %s\n", BURK_VERSION);
    return EXIT_OK;
  }
  if (a.command.empty()) {
    fputs(USAGE, stderr);
    return EXIT_USAGE;
  }
  // The player's directory is the user directory: its store by default, its
  // configuration and edited graphics sets before the game's data.
  char home[PATH_SIZE], why[PATH_SIZE + 128];
  bool have_home = player_dir_path(home, sizeof home, why, sizeof why);
  if (have_home && !set_user_base(home)) {
    snprintf(why, sizeof why, "the path of the player's directory is too long: %.200s...", home);
    have_home = false;
  }
  if (have_home) {
    if (!a.store_given) a.store = std::string(home) + "/" + DEFAULT_STORE;
  } else if (!a.store_given) {
    fprintf(stderr, "burrowkin-tool: %s; name the store with --store FILE\n", why);
    return EXIT_USAGE;
  }
  // Options that the command does not take are mistakes, not silently ignored.
  const std::string& c = a.command;
  if (a.force && c != "import") return usage_error("--force is an option of import, not of %s", c.c_str());
  if (a.with_movie && c != "export") return usage_error("--movie is an option of export, not of %s", c.c_str());
  if ((a.write || a.name_given || a.seconds > 0 || a.phase >= 0 || a.beam > 0 || !a.save.empty() ||
       a.states > 0 || a.threads > 0 || a.quiet) &&
      c != "solve")
    return usage_error("--write, --save, --name, --seconds, --phase, --beam, --states, --threads and --quiet are options of solve, not of %s",
                       c.c_str());
  if (a.name_given && !a.write && a.save.empty())
    return usage_error("%s", "--name names the player of a movie that --write or --save keeps");
  if (c == "list") return cmd_list(a);
  if (c == "export") return cmd_export(a);
  if (c == "import") return cmd_import(a);
  if (c == "movie") return cmd_movie(a);
  if (c == "render") return cmd_render(a);
  if (c == "replay") return cmd_replay(a);
  if (c == "verify") return cmd_verify(a);
  if (c == "track") return cmd_track(a);
  if (c == "solve") return cmd_solve(a);
  return usage_error("unknown command \"%s\"", c.c_str());
}
