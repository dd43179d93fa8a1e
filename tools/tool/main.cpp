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

namespace {

// Inside the player's directory, where the burrowkin command keeps it.
constexpr const char* DEFAULT_STORE = "burk/levels.bkl";
// A level text is 15 short lines; anything this large is not one.
constexpr long LEVEL_TEXT_MAX = 64 * 1024;

struct Args {
  std::string command;
  std::vector<std::string> positional;
  uint32_t given = 0;  // the OPT_ bits of the options on the command line
  std::string store;
  bool store_given = false;
  bool version = false;
  bool force = false;
  bool with_movie = false;
  bool designer = false;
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

// Digits only, ten at most: every range asked for fits.
bool parse_int(const std::string& text, long low, long high, long* out) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  long v = strtol(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *out = v;
  return true;
}

// --- the options -------------------------------------------------------------------

// One bit for each option, so that a command names the options it takes.
enum : uint32_t {
  OPT_HELP = 1u << 0,
  OPT_VERSION = 1u << 1,
  OPT_STORE = 1u << 2,
  OPT_FORCE = 1u << 3,
  OPT_WRITE = 1u << 4,
  OPT_NAME = 1u << 5,
  OPT_SECONDS = 1u << 6,
  OPT_PHASE = 1u << 7,
  OPT_SAVE = 1u << 8,
  OPT_BEAM = 1u << 9,
  OPT_STATES = 1u << 10,
  OPT_THREADS = 1u << 11,
  OPT_QUIET = 1u << 12,
  OPT_MOVIE = 1u << 13,
  OPT_DESIGNER = 1u << 14,
};
// Taken by every command.
constexpr uint32_t OPT_EVERY_COMMAND = OPT_HELP | OPT_VERSION | OPT_STORE;

// Stores an option in the arguments; value is null for an option without one.
// Gives -1 to go on, or the exit status.
using OptionParse = int (*)(const char* value, Args* a);

struct Option {
  const char* name;
  const char* alias;      // a second spelling, or null
  uint32_t bit;
  bool takes_value;
  const char* missing;    // the message when the value is missing
  OptionParse parse;
  const char* help;       // the --help line of an option every command takes; null for the others
};

int set_help(const char*, Args* a) { a->help = true; return -1; }
int set_version(const char*, Args* a) { a->version = true; return -1; }
int set_force(const char*, Args* a) { a->force = true; return -1; }
int set_write(const char*, Args* a) { a->write = true; return -1; }
int set_quiet(const char*, Args* a) { a->quiet = true; return -1; }
int set_movie(const char*, Args* a) { a->with_movie = true; return -1; }
int set_designer(const char*, Args* a) { a->designer = true; return -1; }

int set_store(const char* v, Args* a) {
  if (!*v) return usage_error("%s needs a file name", "--store");
  a->store = v;
  a->store_given = true;
  return -1;
}

int set_save(const char* v, Args* a) {
  if (!*v) return usage_error("%s needs a file name", "--save");
  a->save = v;
  return -1;
}

int set_name(const char* v, Args* a) {
  a->name = v;
  if (a->name.empty() || a->name.size() > size_t(PLAYER_NAME_LEN))
    return usage_error("a player name has 1 to 16 characters, not \"%s\"", v);
  a->name_given = true;
  return -1;
}

int set_seconds(const char* v, Args* a) {
  char* end = nullptr;
  double d = strtod(v, &end);
  if (!*v || *end || !(d > 0) || d > 86400) return usage_error("bad --seconds value \"%s\"", v);
  a->seconds = d;
  return -1;
}

// A whole number in the range the help names; "TAKES LOW to HIGH" when not.
template <typename T>
int set_number(const char* v, long low, long high, const char* takes, T* out) {
  long n = 0;
  if (!parse_int(v, low, high, &n))
    return usage_error("%s", (std::string(takes) + " " + std::to_string(low) + " to " + std::to_string(high) +
                              ", not \"" + v + "\"").c_str());
  *out = T(n);
  return -1;
}

int set_phase(const char* v, Args* a) { return set_number(v, 0, 23, "--phase takes a phase", &a->phase); }

int set_beam(const char* v, Args* a) {
  static_assert(SEARCH_WIDEST_BEAM == 16000, "the help names the widest beam");
  return set_number(v, 1, SEARCH_WIDEST_BEAM, "--beam takes a width", &a->beam);
}

int set_states(const char* v, Args* a) { return set_number(v, 1, 2000000000, "--states takes a count", &a->states); }

int set_threads(const char* v, Args* a) { return set_number(v, 1, 64, "--threads takes a count", &a->threads); }

// What a missing value's message says for the options whose parse would
// otherwise only see an empty value.
constexpr const char* NEEDS_FILE = "%s needs a file name";

const Option OPTIONS[] = {
    {"--store", nullptr, OPT_STORE, true, NEEDS_FILE, set_store,
     "  --store FILE               the level store (default ~/.burrowkin/burk/levels.bkl,\n"
     "                             the store the burrowkin command plays)\n"},
    {"--help", "-h", OPT_HELP, false, nullptr, set_help, "  --help                     this text\n"},
    {"--version", nullptr, OPT_VERSION, false, nullptr, set_version,
     "  --version                  the version of this build\n"},
    {"--force", nullptr, OPT_FORCE, false, nullptr, set_force, nullptr},
    {"--write", nullptr, OPT_WRITE, false, nullptr, set_write, nullptr},
    {"--name", nullptr, OPT_NAME, true, "%s needs a player name", set_name, nullptr},
    {"--seconds", nullptr, OPT_SECONDS, true, "%s needs a number", set_seconds, nullptr},
    {"--phase", nullptr, OPT_PHASE, true, nullptr, set_phase, nullptr},
    {"--save", nullptr, OPT_SAVE, true, NEEDS_FILE, set_save, nullptr},
    {"--beam", nullptr, OPT_BEAM, true, nullptr, set_beam, nullptr},
    {"--states", nullptr, OPT_STATES, true, nullptr, set_states, nullptr},
    {"--threads", nullptr, OPT_THREADS, true, nullptr, set_threads, nullptr},
    {"--quiet", nullptr, OPT_QUIET, false, nullptr, set_quiet, nullptr},
    {"--movie", nullptr, OPT_MOVIE, false, nullptr, set_movie, nullptr},
    {"--designer", nullptr, OPT_DESIGNER, false, nullptr, set_designer, nullptr},
};
constexpr size_t OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];
static_assert(OPTION_COUNT <= 32, "one bit of a uint32_t for each option");

const Option* find_option(const std::string& s) {
  for (const Option& o : OPTIONS)
    if (s == o.name || (o.alias && s == o.alias)) return &o;
  return nullptr;
}

// Options may stand anywhere after the command. Returns -1 to go on.
int parse_args(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; i++) {
    std::string s = argv[i];
    if (const Option* o = find_option(s)) {
      a->given |= o->bit;
      const char* value = nullptr;
      if (o->takes_value) {
        // Without a value the parse sees "", which each refuses in its words.
        if (i + 1 >= argc) {
          if (o->missing) return usage_error(o->missing, o->name);
          value = "";
        } else {
          value = argv[++i];
        }
      }
      const int status = o->parse(value, a);
      if (status >= 0) return status;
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

// The checked store kept open for reading every level (list, verify).
bool open_reader(const Args& a, StoreReader* store) {
  if (!open_store(a, false)) return false;
  int opened = open_store_reader(store, levels_path);
  if (opened == 0) return true;
  fprintf(stderr, "burrowkin-tool: cannot read %s: %s\n", a.store.c_str(), store_error_text(opened));
  return false;
}

// A level's layout and movie records from the open store (false, said on
// standard error, when either cannot be read).
bool read_level_records(const Args& a, StoreReader& store, int n, uint8_t* layout, int* layout_length,
                        uint8_t* movie_bytes, int movie_max, int* movie_length) {
  *layout_length = reader_record(store, layout_record(n), layout, PACKED_LEVEL_SIZE + 1);
  *movie_length = reader_record(store, movie_record(n), movie_bytes, movie_max);
  if (*layout_length >= 0 && *movie_length >= 0) return true;
  fprintf(stderr, "burrowkin-tool: cannot read level %d from %s: %s\n", n, a.store.c_str(),
          store_error_text(*layout_length < 0 ? *layout_length : *movie_length));
  close_store_reader(&store);
  return false;
}

int cmd_list(const Args& a) {
  if (!a.positional.empty()) return usage_error("list takes no arguments, not \"%s\"", a.positional[0].c_str());
  static StoreReader store;
  if (!open_reader(a, &store)) return EXIT_USAGE;
  int shown = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    uint8_t packed[PACKED_LEVEL_SIZE + 1];
    static uint8_t movie_bytes[MOVIE_CAPACITY];
    int got = 0, mgot = 0;
    if (!read_level_records(a, store, n, packed, &got, movie_bytes, MOVIE_CAPACITY, &mgot)) return EXIT_USAGE;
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
  close_store_reader(&store);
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
  // From the look at the old level to the rename, no other writer comes between.
  int locked = lock_store();
  if (locked < 0) {
    fprintf(stderr, "burrowkin-tool: level %d was not stored, %s is unchanged: %s\n", level, a.store.c_str(),
            store_error_text(locked));
    return EXIT_USAGE;
  }
  struct Unlock {
    ~Unlock() { unlock_store(); }
  } unlock;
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
  static StoreReader store;
  if (!open_reader(a, &store)) return EXIT_USAGE;
  int movies = 0, failed = 0;
  for (int n = 1; n <= LEVEL_COUNT; n++) {
    uint8_t layout[PACKED_LEVEL_SIZE + 1];
    static uint8_t bytes[MOVIE_CAPACITY];
    int layout_length = 0, m = 0;
    if (!read_level_records(a, store, n, layout, &layout_length, bytes, MOVIE_CAPACITY, &m)) return EXIT_USAGE;
    if (layout_length == 0 && m == 0) continue;
    if (m == 0) {
      printf("level=%d movie=none\n", n);
      continue;
    }
    movies++;
    // The replay runs on its own run, from the records read here.
    static Run run;
    static MovieState played;
    ReplayResult r;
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
  printf("%d movies, %d passed, %d failed\n", movies, movies - failed, failed);
  return failed == 0 ? EXIT_OK : EXIT_FAILED;
}

// --- pack ------------------------------------------------------------------------------

// Every movie of the store named replays to an escape with its score; the
// result lines as verify prints them. The count of masters, or -1.
int replay_masters(const std::string& path, int levels) {
  if (!use_store(path)) return -1;
  int masters = 0;
  for (int n = 1; n <= levels; n++) {
    uint8_t probe[1];
    if (read_record(movie_record(n), probe, 1) <= 0) continue;
    ReplayResult r;
    char line[256];
    if (!replay_level(n, &r)) {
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

int cmd_pack(const Args& a) {
  if (a.positional.size() < 2) return usage_error("%s", "pack needs FILE LEVEL.txt...");
  if (a.store_given) return usage_error("%s", "pack makes the store FILE; it takes no --store");
  const std::string& pack = a.positional[0];
  const int levels = int(a.positional.size()) - 1;
  if (levels > LEVEL_COUNT) return usage_error("%s", "a pack holds at most 400 levels");
  char name[PACK_NAME_MAX + 1];
  const char* bad = "";
  if (!pack_name_of(pack.c_str(), name, sizeof name, &bad)) {
    fprintf(stderr, "burrowkin-tool: %s: %s\n", pack.c_str(), bad);
    return EXIT_USAGE;
  }
  struct stat st;
  if (lstat(pack.c_str(), &st) == 0 && !a.force) {
    fprintf(stderr, "burrowkin-tool: %s is already there; --force replaces it\n", pack.c_str());
    return EXIT_FAILED;
  }
  // Every level read and checked before anything is written.
  static LevelFile files[LEVEL_COUNT];
  static char words[PACK_WORDS_MAX];
  size_t words_used = 0;
  static StoreChange records[2 * LEVEL_COUNT];
  int masters = 0;
  for (int n = 1; n <= levels; n++) {
    const std::string& source = a.positional[size_t(n)];
    std::string text;
    if (!read_text_file(source, &text)) return EXIT_USAGE;
    LevelFile& f = files[n - 1];
    char error[160];
    int line = parse_level_file(text.c_str(), &f, error, sizeof error);
    if (line != 0) {
      fprintf(stderr, "burrowkin-tool: %s:%d: %s\n", source.c_str(), line, error);
      return EXIT_USAGE;
    }
    uint8_t map[MAP_CELLS];
    memset(map, CELL_BORDER, sizeof map);
    unpack_level(f.layout, map);
    if (const char* rule = validate_level(map, false)) {
      fprintf(stderr, "burrowkin-tool: %s: %s\n", source.c_str(), rule);
      return EXIT_FAILED;
    }
    if (f.movie_length > 0 && !movie_escapes(n, f.layout, f.movie, f.movie_length, error, sizeof error)) {
      fprintf(stderr, "burrowkin-tool: %s (level %d): %s; no pack was written\n", source.c_str(), n, error);
      return EXIT_FAILED;
    }
    masters += f.movie_length > 0;
    records[2 * n - 2] = {layout_record(n), f.layout, PACKED_LEVEL_SIZE};
    records[2 * n - 1] = {movie_record(n), f.movie, f.movie_length};
    if (f.words[0]) {
      int w = snprintf(words + words_used, sizeof words - words_used, "%03d %08x %s\n", n,
                       unsigned(layout_fingerprint(f.layout)), f.words);
      if (w < 0 || size_t(w) >= sizeof words - words_used) return usage_error("%s", "the names and hints do not fit");
      words_used += size_t(w);
    }
  }
  // Written whole beside it, then put in its place.
  const std::string temp = pack + ".new";
  int status = FILE_OK;
  unlink(temp.c_str());
  int fd = create_new_file(temp.c_str(), 0644, &status);
  if (fd < 0) {
    fprintf(stderr, "burrowkin-tool: cannot create %s: %s\n", temp.c_str(), strerror(errno));
    return EXIT_USAGE;
  }
  bool ok = write_new_store(fd, records, 2 * levels) &&
            write_all(fd, PACK_WORDS_MAGIC, sizeof PACK_WORDS_MAGIC - 1) && write_all(fd, words, words_used);
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), pack.c_str()) != 0) {
    unlink(temp.c_str());
    fprintf(stderr, "burrowkin-tool: cannot write %s\n", pack.c_str());
    return EXIT_USAGE;
  }
  // The pack as a player's game will read it.
  bool missing = false;
  std::string why = check_store(pack, &missing);
  const int replayed = why.empty() ? replay_masters(pack, levels) : -1;
  if (replayed != masters) {
    fprintf(stderr, "burrowkin-tool: %s was written but does not check: %s\n", pack.c_str(),
            why.empty() ? "a master does not replay" : why.c_str());
    return EXIT_FAILED;
  }
  printf("pack %s: %d levels, %d masters, every master replays\n", pack.c_str(), levels, masters);
  return EXIT_OK;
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
  if (a.positional.size() != 2) return usage_error("%s", "render needs LEVEL FILE.png [--designer]");
  uint8_t packed[PACKED_LEVEL_SIZE];
  const int status = open_level(a, &level, packed);
  if (status >= 0) return status;
  // The level's name and hint, shown as the run starts.
  if (level > 0) read_level_names_beside(a.store.c_str());
  return render_level(level, a.positional[1], a.designer);
}

// --- solve -------------------------------------------------------------------------

int cmd_solve(const Args& a) {
  int level = 0;
  if (a.name_given && !a.write && a.save.empty())
    return usage_error("%s", "--name names the player of a movie that --write or --save keeps");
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

  SearchLimits limits;
  if (a.seconds > 0) limits.seconds = a.seconds;
  if (a.beam > 0) limits.beam = a.beam;
  if (a.states > 0) limits.expansions = a.states;
  if (a.threads > 0) limits.threads = a.threads;
  limits.progress = !a.quiet;
  int first_phase = a.phase >= 0 ? a.phase : 0, last_phase = a.phase >= 0 ? a.phase : 23;
  SolveResult result;
  solve_level(level, limits, &result, first_phase, last_phase);
  const SearchResult& found = result.search;
  if (!result.solved) {
    printf("level=%d outcome=unsolved objects=%d/%d expanded=%ld search_seconds=%.2f stop=%s\n", level,
           found.most_taken, found.objects, found.expanded, found.seconds, stop_name(found.stop));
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

// --- the commands --------------------------------------------------------------------

struct Command {
  const char* name;
  int (*run)(const Args& a);
  uint32_t options;  // the OPT_ bits it takes besides OPT_EVERY_COMMAND
  const char* usage; // its lines of --help
};

const Command COMMANDS[] = {
    {"list", cmd_list, 0, "  list                       one line per stored level and its movie\n"},
    {"export", cmd_export, OPT_MOVIE,
     "  export LEVEL [FILE] [--movie]\n"
     "                             the level as a level file: its name and hint as a first\n"
     "                             line \"; Name: hint\", the layout, and with --movie its\n"
     "                             movie after the rows (standard output by default)\n"},
    {"import", cmd_import, OPT_FORCE,
     "  import LEVEL FILE [--force]\n"
     "                             check a level file against the level rules and store it\n"
     "                             as LEVEL with its name and hint; a movie in the file is\n"
     "                             stored only when it replays to an escape with the score\n"
     "                             it claims, else nothing is; without one the level's old\n"
     "                             movie is deleted; --force overwrites\n"},
    {"pack", cmd_pack, OPT_FORCE,
     "  pack FILE LEVEL.txt... [--force]\n"
     "                             build a pack, a store of the level files given as levels 1,\n"
     "                             2, ... with their names, hints and movies, that players\n"
     "                             open with burrowkin -p FILE; every movie must replay to an\n"
     "                             escape; the pack is checked as the game reads it\n"},
    {"movie", cmd_movie, 0,
     "  movie LEVEL [FILE]         the level's movie in the text form of content/movies\n"
     "                             (level 0: the built-in one; standard output by default)\n"},
    {"render", cmd_render, OPT_DESIGNER,
     "  render LEVEL FILE.png [--designer]\n"
     "                             the level as a run starts, as a PNG picture; --designer\n"
     "                             also shows what play hides: escape ladders drawn and\n"
     "                             marked S, false brick framed and marked X, hidden\n"
     "                             monsters' bricks marked M, the starts marked P and E\n"},
    {"replay", cmd_replay, 0,
     "  replay LEVEL               replay the level's movie (level 0: the built-in one)\n"},
    {"verify", cmd_verify, 0, "  verify                     replay every movie of the store\n"},
    {"track", cmd_track, 0,
     "  track LEVEL [FILE]         the run state of the movie's replay, tick by tick, as the\n"
     "                             tests keep it in content/movies/NNN.track (level 0: the\n"
     "                             built-in movie; standard output by default)\n"},
    {"solve", cmd_solve,
     OPT_WRITE | OPT_SAVE | OPT_NAME | OPT_SECONDS | OPT_STATES | OPT_THREADS | OPT_PHASE | OPT_BEAM | OPT_QUIET,
     "  solve LEVEL [--write] [--save FILE] [--name NAME] [--seconds S] [--states N]\n"
     "              [--threads T] [--phase P] [--beam W] [--quiet]\n"
     "                             search for a run that passes the level; --write stores\n"
     "                             it as the level's movie (player name \"solver\" or NAME),\n"
     "                             --save writes it as movie text;\n"
     "                             --seconds bounds the search (default 300), --states the\n"
     "                             states expanded, 1 to 2000000000 (the same states give the\n"
     "                             same run), --threads the runs stepped side by side, 1 to 64\n"
     "                             (default: every CPU the process may use; the result does\n"
     "                             not depend on it), --phase fixes the starting phase (0 to\n"
     "                             23), --beam searches one beam width only (1 to 16000); a\n"
     "                             line a second on standard error tells how it goes (the best\n"
     "                             run so far and how many objects it took), unless --quiet.\n"
     "                             First a check looks for objects and an exit the hero can\n"
     "                             never reach (enemies aside) and names their cells. The\n"
     "                             result line ends with stop= and why the search stopped:\n"
     "                               unreachable  an object or the exit can never be reached:\n"
     "                                            the level cannot be passed (cell named)\n"
     "                               exhausted    every state its moves reach was searched:\n"
     "                                            no better run exists (none, when unsolved)\n"
     "                               bound        nothing left out could beat the run found\n"
     "                               widest       the widest beam was searched and found no\n"
     "                                            run; a way may still exist\n"
     "                               idle         rounds stopped finding better runs: after\n"
     "                                            the widest beam, rounds from the best run\n"
     "                                            cut short search the rest of it again\n"
     "                               seconds      the time ran out (--seconds)\n"
     "                               states       the states ran out (--states)\n"
     "                               beam         the one --beam width was searched\n"
     "                             Memory: at most about 210 MB and 4 MB for each thread\n"
     "                             more, whatever the time allowed (66432 states, 4M seen\n"
     "                             states, 4M moves; level 0: 230 MB on 8 threads, 430 MB\n"
     "                             on 64)\n"},
};

const Command* find_command(const std::string& name) {
  for (const Command& c : COMMANDS)
    if (name == c.name) return &c;
  return nullptr;
}

// --help: the commands' lines, then the options every command takes.
void print_usage(FILE* out) {
  fputs("usage: burrowkin-tool COMMAND [ARGUMENTS] [--store FILE]\n\ncommands:\n", out);
  for (const Command& c : COMMANDS) fputs(c.usage, out);
  fputs("\n", out);
  for (const Option& o : OPTIONS)
    if (o.help) fputs(o.help, out);
  fputs("\n"
        "Graphics sets (render) come from ~/.burrowkin/burk, then the game's data\n"
        "directories.\n"
        "\n"
        "exit status: 0 success, 1 the result is not the one asked for, 2 bad arguments or files\n",
        out);
}

// Options that the command does not take are mistakes, not silently ignored.
// Gives -1 to go on, or the exit status.
int refuse_other_options(const Args& a, const Command& c) {
  const uint32_t foreign = a.given & ~(c.options | OPT_EVERY_COMMAND);
  if (!foreign) return -1;
  const Option* o = OPTIONS;
  while (!(o->bit & foreign)) o++;
  std::string takers;
  for (const Command& other : COMMANDS)
    if (other.options & o->bit) takers += std::string(takers.empty() ? "" : " or ") + other.name;
  fprintf(stderr, "burrowkin-tool: %s is an option of %s, not of %s\n", o->name, takers.c_str(), c.name);
  fprintf(stderr, "(burrowkin-tool --help lists the commands)\n");
  return EXIT_USAGE;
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
    print_usage(stdout);
    return EXIT_OK;
  }
  if (a.version) {
    printf("burrowkin-tool %s\n", BURK_VERSION);
    return EXIT_OK;
  }
  if (a.command.empty()) {
    print_usage(stderr);
    return EXIT_USAGE;
  }
  const Command* command = find_command(a.command);
  if (!command) return usage_error("unknown command \"%s\"", a.command.c_str());
  status = refuse_other_options(a, *command);
  if (status >= 0) return status;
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
  return command->run(a);
}
