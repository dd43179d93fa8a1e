// SPDX-License-Identifier: GPL-2.0-or-later
// User directory, data search path, configuration file, player name and log.
#include "shell/user_files.h"
#include "shell/game.h"
#include "base/safe_files.h"
#include "shell/level_store.h"
#include "shell/speed.h"

#include <SDL/SDL.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

char config_file_name[CONFIG_NAME_MAX + 1] = "burkrc";
const char* levels_file_name = LEVELS_STORE_NAME;
char player_name[PLAYER_NAME_LEN + 1];


// Room for the subdirectory and any file name after it in a PATH_SIZE path.

constexpr int KEYWORD_MAX = 15;
constexpr int COPY_CHUNK = 1024;

// Where "." is, for messages that must name the real place.
static const char* working_dir(char* out, size_t out_size) {
  if (!getcwd(out, out_size)) snprintf(out, out_size, "the working directory");
  return out;
}

void config_path(char* out, size_t out_size) { user_path(out, out_size, config_file_name); }

// --- Copy ----------------------------------------------------------------------

const char* file_copy_text(FileCopy result) {
  switch (result) {
    case FileCopy::OK: return "copied";
    case FileCopy::SOURCE_NOT_OPENED: return "the file to copy cannot be opened";
    case FileCopy::DESTINATION_NOT_CREATED: return "the copy cannot be created";
    case FileCopy::WRITE_FAILED: return "the copy could not be written whole";
    case FileCopy::READ_FAILED: return "the file to copy could not be read whole";
  }
  return "unknown";
}

// Copies in to out.
static FileCopy copy_fd(int in, int out) {
  uint8_t chunk[COPY_CHUNK];
  for (;;) {
    ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FileCopy::READ_FAILED;
    if (got == 0) return FileCopy::OK;
    if (!write_all(out, chunk, size_t(got))) return FileCopy::WRITE_FAILED;
  }
}

FileCopy copy_file(const char* source, const char* destination) {
  FileStatus status = FileStatus::OK;
  int in = open_regular(source, &status);
  if (in < 0) return FileCopy::SOURCE_NOT_OPENED;
  // The destination is new: nothing already there, a link least of all, is
  // written through.
  int out = create_new_file(destination, 0600, &status);
  if (out < 0) {
    close(in);
    return FileCopy::DESTINATION_NOT_CREATED;
  }
  FileCopy result = copy_fd(in, out);
  close(in);
  if (close(out) != 0 && result == FileCopy::OK) result = FileCopy::WRITE_FAILED;
  return result;
}

// The first start's copy of the store goes through levels.new, so a crash
// half-way never leaves half a store that would pass for a whole one.
// DESTINATION_NOT_CREATED also when anything at all is at the store's name.
static FileCopy copy_store(Game& game, const char* source) {
  FileStatus status = FileStatus::OK;
  int in = open_regular(source, &status);
  if (in < 0) return FileCopy::SOURCE_NOT_OPENED;
  struct stat old;
  if (check_replaceable(game.store.path, &old) != FileStatus::OK || old.st_mode != 0) {
    close(in);
    errno = EEXIST;
    return FileCopy::DESTINATION_NOT_CREATED;
  }
  Replacement r;
  if (begin_replace(&r, game.store.path, game.store.temp_path, nullptr, 0600) != FileStatus::OK) {
    close(in);
    return FileCopy::DESTINATION_NOT_CREATED;
  }
  FileCopy result = copy_fd(in, r.fd);
  close(in);
  if (result != FileCopy::OK) {
    abandon_replace(&r);
    return result;
  }
  return finish_replace(&r) == FileStatus::OK ? FileCopy::OK : FileCopy::WRITE_FAILED;
}

// --- Configuration ---------------------------------------------------------------

enum ConfigParser { PARSE_HEX, PARSE_TEXT, PARSE_SPEED };

struct ConfigKey {
  const char* keyword;
  int* key;        // PARSE_HEX, PARSE_SPEED
  char* text;      // PARSE_TEXT
  ConfigParser parser;
};

static const ConfigKey config_keys[] = {
    {"upkey", &up_key, nullptr, PARSE_HEX},
    {"downkey", &down_key, nullptr, PARSE_HEX},
    {"leftkey", &left_key, nullptr, PARSE_HEX},
    {"rightkey", &right_key, nullptr, PARSE_HEX},
    {"digleftkey", &dig_left_key, nullptr, PARSE_HEX},
    {"digrightkey", &dig_right_key, nullptr, PARSE_HEX},
    {"background", nullptr, set_file_names[0], PARSE_TEXT},
    {"hero", nullptr, set_file_names[1], PARSE_TEXT},
    {"enemy", nullptr, set_file_names[2], PARSE_TEXT},
    {"hidden", nullptr, set_file_names[3], PARSE_TEXT},
    {"speed", &game_speed, nullptr, PARSE_SPEED},
};
constexpr int CONFIG_KEY_COUNT = int(sizeof config_keys / sizeof config_keys[0]);
static_assert(CONFIG_KEY_COUNT == 11, "six keys, four graphics sets and the speed");
constexpr int SET_KEYS_END = 10;   // the ten lines every file has
constexpr int FIRST_SET_KEY = 6;

static const char* const SHIPPED_SETS[GFX_SET_COUNT] = {"redbrick.lbm", "regularguy.lbm", "badguy.lbm",
                                                         "spiral.lbm"};

// A file of any size is read through to its end or this many bytes; a line
// longer than VALUE_MAX is refused, and the lines after it still count.
constexpr long CONFIG_READ_LIMIT = 16L << 20;
constexpr int VALUE_MAX = 1023;
constexpr int READ_CHUNK = 4096;

// The lines read_config replaced by their defaults, said once at start.
struct Repair {
  int key;        // index into config_keys
  int line;       // 0: the file has no such line
  char value[40]; // the start of the refused value, printable
  char why[96];
};
constexpr int REPAIRS_MAX = 24;
static Repair repairs[REPAIRS_MAX];
static int repair_count;
static char repaired_file[PATH_SIZE];

static bool repair_words_taken;

static void note_repair(int key, int line, const char* value, const char* why) {
  if (repair_count >= REPAIRS_MAX) return;
  Repair& r = repairs[repair_count++];
  r.key = key;
  r.line = line;
  size_t n = 0;
  for (const char* p = value ? value : ""; *p && n + 1 < sizeof r.value; ++p)
    r.value[n++] = *p >= 0x20 && *p < 0x7f ? *p : '?';
  r.value[n] = 0;
  snprintf(r.why, sizeof r.why, "%s", why);
}

// Applies the value; the fault in words when it cannot be used (the
// variable then keeps its default or an earlier line's value).
static const char* apply_value(const ConfigKey& k, const char* value) {
  if (k.parser == PARSE_SPEED) {
    int percent = 0;
    if (sscanf(value, "%d", &percent) != 1 || !is_speed_step(percent)) return "is not one of the speeds";
    set_game_speed(percent);
    return nullptr;
  }
  if (k.parser == PARSE_TEXT) {
    // A name is a file in the player's or the game's directory, nowhere else.
    const NameFault fault = plain_file_name_fault(value, SET_NAME_MAX);
    if (fault != NameFault::NONE) return name_fault_text(fault);
    size_t n = strnlen(value, SET_NAME_MAX);
    memcpy(k.text, value, n);
    k.text[n] = 0;
    return nullptr;
  }
  unsigned int v = 0;
  if (sscanf(value, "%x", &v) != 1) return "is not a key number (hexadecimal)";
  if (v == 0 || v >= unsigned(SDLK_LAST)) return "is no key";
  *k.key = int(v);
  return nullptr;
}

void set_default_config() {
  set_game_speed(NORMAL_SPEED);
  up_key = SDLK_UP;
  down_key = SDLK_DOWN;
  left_key = SDLK_LEFT;
  right_key = SDLK_RIGHT;
  dig_left_key = SDLK_LCTRL;
  dig_right_key = SDLK_LALT;
  for (int k = 0; k < GFX_SET_COUNT; k++) snprintf(set_file_names[k], sizeof set_file_names[k], "%s", SHIPPED_SETS[k]);
}

const char* shipped_set_name(int set) { return set >= 0 && set < GFX_SET_COUNT ? SHIPPED_SETS[set] : ""; }

void read_config() {
  set_default_config();
  repair_count = 0;
  repair_words_taken = false;
  char path[PATH_SIZE];
  config_path(path, sizeof path);
  snprintf(repaired_file, sizeof repaired_file, "%s", path);
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) return;

  enum { LINE_START, SKIP_LINE, KEYWORD, VALUE } state = LINE_START;
  char keyword[KEYWORD_MAX + 1];
  int keyword_length = 0;
  static char value[VALUE_MAX + 1];
  int value_length = 0;
  bool value_long = false;
  const ConfigKey* found = nullptr;
  bool seen[CONFIG_KEY_COUNT] = {};
  int line = 1;
  bool ended = false;   // a zero byte ends the text
  char chunk[READ_CHUNK];
  for (long total = 0; !ended && total < CONFIG_READ_LIMIT;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;   // a failed read ends the file there
    total += got;
    for (ssize_t i = 0; i < got; i++) {
      char c = chunk[i];
      if (c == 0) {
        ended = true;
        break;
      }
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
      if (c == '\r') continue;
      bool letter = c >= 'a' && c <= 'z';
      switch (state) {
        case LINE_START:
          if (c == '\n') break;
          if (letter) {
            keyword[0] = c;
            keyword_length = 1;
            state = KEYWORD;
          } else {
            state = SKIP_LINE;
          }
          break;
        case SKIP_LINE:
          if (c == '\n') state = LINE_START;
          break;
        case KEYWORD:
          if (letter && keyword_length < KEYWORD_MAX) {
            keyword[keyword_length++] = c;
          } else if (c == '=') {
            keyword[keyword_length] = 0;
            found = nullptr;
            for (const ConfigKey& k : config_keys)
              if (strcmp(k.keyword, keyword) == 0) found = &k;
            value_length = 0;
            value_long = false;
            state = VALUE;
          } else {
            state = LINE_START;
          }
          break;
        case VALUE:
          if (c == '\n') {
            value[value_length] = 0;
            if (found) {
              int k = int(found - config_keys);
              const char* fault = value_long ? "is too long" : apply_value(*found, value);
              if (fault) note_repair(k, line, value, fault);
              else seen[k] = true;
            }
            state = LINE_START;
          } else if (value_length < VALUE_MAX) {
            value[value_length++] = c;
          } else {
            value_long = true;
          }
          break;
      }
      if (c == '\n') line++;
    }
  }
  close(fd);
  if (state == VALUE && found) {
    value[value_length] = 0;
    note_repair(int(found - config_keys), line, value, "has no line feed at its end");
  }
  for (int k = 0; k < SET_KEYS_END; k++) {
    bool refused = false;
    for (int r = 0; r < repair_count; r++) refused = refused || repairs[r].key == k;
    if (!seen[k] && !refused) note_repair(k, 0, "", "is missing");
  }
}

SetLoad load_configured_sets(int* failed_set) {
  for (int k = 0; k < GFX_SET_COUNT; k++) {
    SetLoad result = load_gfx_set(k);
    if (result != SetLoad::OK && strcmp(set_file_names[k], SHIPPED_SETS[k]) != 0) {
      // A set of the player's that does not load: the shipped one instead.
      const char* error = set_load_message();
      char why[96];
      snprintf(why, sizeof why, "does not load (%.*s)", int(strcspn(error, "\n")), error);
      char name[SET_NAME_MAX + 1];
      snprintf(name, sizeof name, "%s", set_file_names[k]);
      note_repair(FIRST_SET_KEY + k, -1, name, why);
      snprintf(set_file_names[k], sizeof set_file_names[k], "%s", SHIPPED_SETS[k]);
      result = load_gfx_set(k);
    }
    if (result != SetLoad::OK) {
      *failed_set = k;
      return result;
    }
    merge_set_colours(k);
  }
  return SetLoad::OK;
}

int config_repair_count() { return repair_count; }

// The value the line now has, for the message.
static void default_text(int key, char* out, size_t out_size) {
  const ConfigKey& k = config_keys[key];
  if (k.parser == PARSE_TEXT) snprintf(out, out_size, "%s", k.text);
  else if (k.parser == PARSE_SPEED) snprintf(out, out_size, "%d", *k.key);
  else snprintf(out, out_size, "%x", unsigned(*k.key));
}

void tell_config_repairs(const char* program) {
  for (int r = 0; r < repair_count; r++) {
    const Repair& p = repairs[r];
    char now[SET_NAME_MAX + 1];
    default_text(p.key, now, sizeof now);
    char where[PATH_SIZE + 64];
    if (p.line > 0)
      snprintf(where, sizeof where, "%s line %d (%s=%s)", repaired_file, p.line, config_keys[p.key].keyword, p.value);
    else if (p.line < 0)
      snprintf(where, sizeof where, "%s: the %s set %s", repaired_file, config_keys[p.key].keyword, p.value);
    else
      snprintf(where, sizeof where, "%s: the %s line", repaired_file, config_keys[p.key].keyword);
    fprintf(stderr, "%s: %s %s; %s=%s is used\n", program, where, p.why, config_keys[p.key].keyword, now);
    log_message("%s %s; %s=%s is used\n", where, p.why, config_keys[p.key].keyword, now);
  }
}

void take_config_repair_words(char* out, size_t out_size) {
  if (out_size == 0) return;
  out[0] = 0;
  if (repair_count == 0 || repair_words_taken) return;
  repair_words_taken = true;
  char words[REPAIRS_MAX * 16 + 32] = "BURKRC: DEFAULTS FOR";
  size_t used = strlen(words);
  for (int r = 0; r < repair_count; r++) {
    bool again = false;
    for (int q = 0; q < r; q++) again = again || repairs[q].key == repairs[r].key;
    if (again) continue;
    words[used++] = ' ';
    for (const char* c = config_keys[repairs[r].key].keyword; *c; ++c) words[used++] = char(*c - 'a' + 'A');
    words[used] = 0;
  }
  // Too long for the line: whole words, then "...".
  if (used >= out_size) {
    size_t cut = out_size >= 5 ? out_size - 5 : 0;
    while (cut > 0 && words[cut] != ' ') cut--;
    snprintf(words + cut, sizeof words - cut, " ...");
  }
  snprintf(out, out_size, "%s", words);
}

// Longest line: the longest keyword, "=", a set name or eight hex digits, "\n".
constexpr int CONFIG_LINE_MAX = 11 + 1 + SET_NAME_MAX + 1;
constexpr int CONFIG_WRITE_MAX = CONFIG_KEY_COUNT * CONFIG_LINE_MAX;
static_assert(SET_NAME_MAX <= VALUE_MAX, "the reader takes in every value the writer writes");

bool replace_file(const char* path, const void* bytes, size_t n, FileStatus* status) {
  FileStatus ignored;
  FileStatus& why = status ? *status : ignored;
  why = FileStatus::CANNOT_OPEN;
  char temp[PATH_SIZE];
  if (snprintf(temp, sizeof temp, "%s.new", path) >= int(sizeof temp)) return false;
  struct stat old;
  if ((why = check_replaceable(path, &old)) != FileStatus::OK) return false;
  Replacement r;
  if ((why = begin_replace(&r, path, temp, &old, 0600)) != FileStatus::OK) return false;
  if (!write_all(r.fd, bytes, n)) {
    abandon_replace(&r);
    why = FileStatus::IO_ERROR;
    return false;
  }
  return (why = finish_replace(&r)) == FileStatus::OK;
}

bool write_config(const char* path, FileStatus* status) {
  if (status) *status = FileStatus::IO_ERROR;   // until replace_file says otherwise
  char text[CONFIG_WRITE_MAX + 1];
  int used = 0;
  for (int k = 6; k < SET_KEYS_END; k++) {
    int n = snprintf(text + used, sizeof text - size_t(used), "%s=%.*s\n", config_keys[k].keyword, SET_NAME_MAX,
                     config_keys[k].text);
    if (n < 0 || n >= int(sizeof text) - used) return false;
    used += n;
  }
  for (int k = 0; k < 6; k++) {
    int n = snprintf(text + used, sizeof text - size_t(used), "%s=%x\n", config_keys[k].keyword,
                     unsigned(*config_keys[k].key));
    if (n < 0 || n >= int(sizeof text) - used) return false;
    used += n;
  }
  // Only when changed, so a file with the defaults stays the ten lines.
  if (game_speed != NORMAL_SPEED) {
    int n = snprintf(text + used, sizeof text - size_t(used), "speed=%d\n", game_speed);
    if (n < 0 || n >= int(sizeof text) - used) return false;
    used += n;
  }
  return replace_file(path, text, size_t(used), status);
}

// --- Player name -------------------------------------------------------------------

void load_player_name() {
  char path[PATH_SIZE];
  if (!build_path(path, sizeof path, PLAYER_NAME_FILE, 0)) return;
  FileStatus status = FileStatus::OK;
  int fd = open_regular(path, &status);
  if (fd < 0) {
    if (status != FileStatus::MISSING) report_refused_file(path, status);
    return;
  }
  ssize_t got = read(fd, player_name, PLAYER_NAME_LEN);
  (void)got;   // a short file replaces only what it has
  close(fd);
  player_name[PLAYER_NAME_LEN] = 0;
}

FileStatus save_player_name() {
  char path[PATH_SIZE];
  if (!build_path(path, sizeof path, PLAYER_NAME_FILE, 0)) return FileStatus::CANNOT_OPEN;
  // Zero bytes after the name, whatever the buffer held before.
  char name[PLAYER_NAME_LEN] = {};
  memcpy(name, player_name, strnlen(player_name, PLAYER_NAME_LEN));
  FileStatus status = FileStatus::OK;
  replace_file(path, name, PLAYER_NAME_LEN, &status);
  return status;
}

// --- Start-up --------------------------------------------------------------------

// True once a store another program is copying in stands at the store's path,
// waiting at most a few seconds for its copy to finish.
static bool wait_for_store_copied_beside(Game& game) {
  int saved = errno;
  for (int i = 0; i < 300; i++) {
    struct stat st;
    if (stat(game.store.path, &st) == 0 && S_ISREG(st.st_mode)) return true;
    if (lstat(game.store.temp_path, &st) != 0) break;   // nobody is copying
    usleep(10000);
  }
  errno = saved;
  return false;
}

const char* user_files_set_up_text(UserFilesSetUp result) {
  switch (result) {
    case UserFilesSetUp::READY: return "the user files are ready";
    case UserFilesSetUp::NO_USER_DIR: return "the user directory cannot be made";
    case UserFilesSetUp::STORE_PATH_TOO_LONG: return "the path of the level store is too long";
    case UserFilesSetUp::STORE_NOT_A_FILE: return "the level store is not a regular file";
    case UserFilesSetUp::STORE_NOT_COPIED: return "the level store cannot be copied in";
    case UserFilesSetUp::CONFIG_NOT_A_FILE: return "the configuration file is not a regular file";
    case UserFilesSetUp::CONFIG_NOT_CREATED: return "the configuration file cannot be created";
  }
  return "unknown";
}

UserFilesSetUp set_up_user_files(Game& game) {
  char user_dir[PATH_SIZE];
  user_dir_path(user_dir, sizeof user_dir);
  char here[PATH_SIZE];
  struct stat st;
  if (stat(user_dir, &st) != 0) {
    log_message("No directory %s/!!! Setting one up...\n", user_dir);
    // Only the player's own files live there.
    if (mkdir(user_dir, 0700) != 0) {
      // The log may be as unwritable as the directory: say it where it is seen.
      int e = errno;
      fprintf(stderr, "burrowkin: cannot create the user directory %s in %s: %s\n", user_dir,
              working_dir(here, sizeof here), strerror(e));
      log_message("Failed to create directory %s, exiting\n", user_dir);
      return UserFilesSetUp::NO_USER_DIR;
    }
  }

  if (!build_path(game.store.path, sizeof game.store.path, levels_file_name, 0) ||
      !build_path(game.store.temp_path, sizeof game.store.temp_path, STORE_TEMP_NAME, 0)) {
    fprintf(stderr, "burrowkin: the path of the level store in %s is too long\n", user_dir);
    log_message("failed to copy\n");
    return UserFilesSetUp::STORE_PATH_TOO_LONG;
  }

  FileStatus status = FileStatus::OK;
  int fd = open_regular(game.store.path, &status);
  if (fd < 0 && status == FileStatus::NOT_REGULAR) {
    // Copying over it would not help: a FIFO or a device is not ours to replace.
    fprintf(stderr, "burrowkin: the level store %s is not a regular file (a FIFO, a device or a directory)\n",
            game.store.path);
    log_message("%s is not a regular file (a FIFO, a device or a directory), exiting\n", game.store.path);
    return UserFilesSetUp::STORE_NOT_A_FILE;
  }
  if (fd < 0) {
    log_message("No %s, setting one up...\n", game.store.path);
    log_message("Trying to copy %s...\n", user_dir);
    char source[PATH_SIZE];
    int create_errno = 0, write_errno = 0;
    for (int n = 0;; n++) {
      if (!build_path(source, sizeof source, levels_file_name, n)) {
        char tried[4 * PATH_SIZE];
        describe_search(levels_file_name, 1, tried, sizeof tried);
        if (write_errno)
          fprintf(stderr, "burrowkin: cannot write the level store %s in %s: %s\n", game.store.path,
                  working_dir(here, sizeof here), strerror(write_errno));
        else if (create_errno)
          fprintf(stderr, "burrowkin: cannot create the level store %s in %s: %s\n", game.store.path,
                  working_dir(here, sizeof here), strerror(create_errno));
        else
          fprintf(stderr, "burrowkin: no level store %s to copy into %s; looked for %s (in %s)\n",
                  levels_file_name, user_dir, tried, working_dir(here, sizeof here));
        log_message("failed to copy\n");
        return UserFilesSetUp::STORE_NOT_COPIED;
      }
      errno = 0;
      const FileCopy result = copy_store(game, source);
      if (result == FileCopy::OK) break;
      // Another start of the game copied it at the same moment: theirs will do.
      if (result == FileCopy::DESTINATION_NOT_CREATED && wait_for_store_copied_beside(game)) break;
      if (result == FileCopy::DESTINATION_NOT_CREATED) create_errno = errno;
      // A full disk: the copy was there and could not be written.
      if (result == FileCopy::WRITE_FAILED && !write_errno) write_errno = errno ? errno : EIO;
    }
    log_message("...copied.\n");
    note_file_written();
  } else {
    close(fd);
    remove_stale_store_temp(game.store);
    // Say so now: a damaged store is read as empty and never written.
    char why[160];
    if (check_store(game.store.path, why, sizeof why) == StoreStatus::DAMAGED) {
      fprintf(stderr, "burrowkin: the level store %s is damaged (%s); it is left as it is and not written\n",
              game.store.path, why);
      log_message("%s is damaged: %s\n", game.store.path, why);
    }
  }

  char path[PATH_SIZE];
  config_path(path, sizeof path);
  fd = open_regular(path, &status);
  if (fd < 0 && status == FileStatus::NOT_REGULAR) {
    fprintf(stderr, "burrowkin: the configuration file %s is not a regular file (a FIFO, a device or a directory)\n",
            path);
    log_message("%s is not a regular file (a FIFO, a device or a directory), exiting\n", path);
    return UserFilesSetUp::CONFIG_NOT_A_FILE;
  }
  if (fd < 0) {
    log_message("No %s, setting one up...\n", path);
    set_default_config();
    if (!write_config(path)) {
      int e = errno;
      fprintf(stderr, "burrowkin: cannot create the configuration file %s in %s: %s\n", path,
              working_dir(here, sizeof here), strerror(e));
      log_message("Couldn't create %s\n", path);
      return UserFilesSetUp::CONFIG_NOT_CREATED;
    }
  } else {
    close(fd);
  }
  return UserFilesSetUp::READY;
}
