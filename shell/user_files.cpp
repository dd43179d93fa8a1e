// SPDX-License-Identifier: GPL-2.0-or-later
// User directory, data search path, configuration file, player name and log.
#include "shell/user_files.h"
#include "shell/startup.h"

#include <SDL/SDL.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

char levels_path[PATH_SIZE];
char levels_temp_path[PATH_SIZE];
char set_file_names[4][SET_NAME_MAX + 1];
int up_key, down_key, left_key, right_key, dig_left_key, dig_right_key;

static const char* data_path = "data:/usr/local/games/burrowkin";
static const char* user_base = ".";
static const char* user_sub = "burk";

constexpr int CONFIG_READ_MAX = 1023;
constexpr int KEYWORD_MAX = 15;
constexpr int COPY_CHUNK = 1024;

static bool files_written;

void note_file_written() { files_written = true; }

bool take_file_writes() {
  bool written = files_written;
  files_written = false;
  return written;
}

// --- Paths -------------------------------------------------------------------

static bool fits(int written, size_t out_size) { return written >= 0 && size_t(written) < out_size; }

bool build_path(char* out, size_t out_size, const char* name, int n) {
  if (out_size == 0 || n < 0) return false;
  out[0] = 0;
  if (n == 0) return fits(snprintf(out, out_size, "%s/%s/%s", user_base, user_sub, name), out_size);
  const char* dir = data_path;
  for (int k = 1; k < n; k++) {
    dir = strchr(dir, ':');
    if (!dir) return false;
    dir++;
  }
  const char* end = strchr(dir, ':');
  int len = end ? int(end - dir) : int(strlen(dir));
  const char* slash = (len > 0 && dir[len - 1] == '/') ? "" : "/";
  bool ok = fits(snprintf(out, out_size, "%.*s%s%s", len, dir, slash, name), out_size);
  if (!ok) out[0] = 0;
  return ok;
}

void config_path(char* out, size_t out_size) {
  snprintf(out, out_size, "%s/%s/%s", user_base, user_sub, config_file_name);
}

// --- Log -----------------------------------------------------------------------

static int log_fd = -1;

void log_message(const char* format, ...) {
  if (log_fd < 0) log_fd = open("BURKINFO.LOG", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log_fd < 0) return;
  char line[LOG_LINE_SIZE];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  if (size_t(n) >= sizeof line) {
    // Say that it was cut rather than end a path somewhere in the middle.
    n = int(sizeof line) - 1;
    memcpy(line + n - 4, "...\n", 4);
  }
  if (write(log_fd, line, size_t(n)) < 0) return;
}

void close_log() {
  if (log_fd >= 0) close(log_fd);
  log_fd = -1;
}

// --- Copy ----------------------------------------------------------------------

int copy_file(const char* source, const char* destination) {
  int in = open(source, O_RDONLY);
  if (in < 0) return -1;
  int out = open(destination, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) {
    close(in);
    return -2;
  }
  int result = 0;
  uint8_t chunk[COPY_CHUNK];
  for (;;) {
    ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result = COPY_READ_ERROR;
      break;
    }
    if (got == 0) break;
    if (write(out, chunk, size_t(got)) != got) {
      result = -3;
      break;
    }
  }
  close(in);
  if (close(out) != 0 && result == 0) result = -3;
  return result;
}

// --- Configuration ---------------------------------------------------------------

enum ConfigParser { PARSE_HEX, PARSE_TEXT };

struct ConfigKey {
  const char* keyword;
  int* key;        // PARSE_HEX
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
};
constexpr int CONFIG_KEY_COUNT = int(sizeof config_keys / sizeof config_keys[0]);
static_assert(CONFIG_KEY_COUNT == 10, "six keys and four graphics sets");

static void apply_value(const ConfigKey& k, const char* value) {
  if (k.parser == PARSE_TEXT) {
    // Longer names than a set name holds are cut.
    size_t n = strnlen(value, SET_NAME_MAX);
    memcpy(k.text, value, n);
    k.text[n] = 0;
    return;
  }
  unsigned int v = 0;
  if (sscanf(value, "%x", &v) != 1) return;
  // Taken as it is: a number no key has simply never matches.
  *k.key = int(v);
}

void set_default_config() {
  up_key = SDLK_UP;
  down_key = SDLK_DOWN;
  left_key = SDLK_LEFT;
  right_key = SDLK_RIGHT;
  dig_left_key = SDLK_LCTRL;
  dig_right_key = SDLK_LALT;
  snprintf(set_file_names[0], sizeof set_file_names[0], "redbrick.lbm");
  snprintf(set_file_names[1], sizeof set_file_names[1], "regularguy.lbm");
  snprintf(set_file_names[2], sizeof set_file_names[2], "badguy.lbm");
  snprintf(set_file_names[3], sizeof set_file_names[3], "spiral.lbm");
}

void read_config() {
  char path[PATH_SIZE];
  config_path(path, sizeof path);
  int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  char text[CONFIG_READ_MAX + 1];
  int length = 0;
  while (length < CONFIG_READ_MAX) {
    ssize_t got = read(fd, text + length, size_t(CONFIG_READ_MAX - length));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      length = 0;
      break;
    }
    if (got == 0) break;
    length += int(got);
  }
  close(fd);
  text[length] = 0;

  enum { LINE_START, SKIP_LINE, KEYWORD, VALUE } state = LINE_START;
  char keyword[KEYWORD_MAX + 1];
  int keyword_length = 0;
  char value[CONFIG_READ_MAX + 1];
  int value_length = 0;
  const ConfigKey* found = nullptr;
  for (const char* p = text; *p; p++) {
    char c = *p;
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
          state = VALUE;
        } else {
          state = LINE_START;
        }
        break;
      case VALUE:
        if (c == '\n') {
          value[value_length] = 0;
          if (found) apply_value(*found, value);
          state = LINE_START;
        } else {
          value[value_length++] = c;   // the text is at most as long as value
        }
        break;
    }
  }
}

bool write_config(const char* path) {
  FILE* f = fopen(path, "w");
  if (!f) return false;
  for (int k = 6; k < CONFIG_KEY_COUNT; k++)
    fprintf(f, "%s=%s\n", config_keys[k].keyword, config_keys[k].text);
  for (int k = 0; k < 6; k++) fprintf(f, "%s=%x\n", config_keys[k].keyword, unsigned(*config_keys[k].key));
  bool ok = !ferror(f);
  if (fclose(f) != 0) ok = false;
  note_file_written();
  return ok;
}

// --- Player name -------------------------------------------------------------------

void load_player_name() {
  char path[PATH_SIZE];
  if (!build_path(path, sizeof path, "player.nam", 0)) return;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  ssize_t got = read(fd, player_name, PLAYER_NAME_LEN);
  (void)got;   // a short file replaces only what it has
  close(fd);
  player_name[PLAYER_NAME_LEN] = 0;
}

void save_player_name() {
  char path[PATH_SIZE];
  if (!build_path(path, sizeof path, "player.nam", 0)) return;
  // Zero bytes after the name, whatever the buffer held before.
  char name[PLAYER_NAME_LEN] = {};
  memcpy(name, player_name, strnlen(player_name, PLAYER_NAME_LEN));
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  ssize_t put = write(fd, name, PLAYER_NAME_LEN);
  (void)put;
  close(fd);
  note_file_written();
}

// --- Start-up --------------------------------------------------------------------

void set_up_user_files() {
  char user_dir[PATH_SIZE];
  snprintf(user_dir, sizeof user_dir, "%s/%s", user_base, user_sub);
  struct stat st;
  if (stat(user_dir, &st) != 0) {
    log_message("No directory %s/!!! Setting one up...\n", user_dir);
    // Only the player's own files live there.
    if (mkdir(user_dir, 0700) != 0) {
      log_message("Failed to create directory %s, exiting\n", user_dir);
      fatal_exit(1);
    }
  }

  if (!build_path(levels_path, sizeof levels_path, levels_file_name, 0) ||
      !build_path(levels_temp_path, sizeof levels_temp_path, "levels.new", 0)) {
    log_message("failed to copy\n");
    fatal_exit(1);
  }

  int fd = open(levels_path, O_RDONLY);
  if (fd < 0) {
    log_message("No %s, setting one up...\n", levels_path);
    log_message("Trying to copy %s...", user_dir);
    char source[PATH_SIZE];
    bool half_copied = false;
    for (int n = 0;; n++) {
      if (!build_path(source, sizeof source, levels_file_name, n)) {
        log_message("failed to copy\n");
        // A half-copied store would pass for a real one at the next start.
        // Only our own copy goes: a store we merely could not open (a link
        // to a disk not mounted, no read permission) is the player's.
        if (half_copied) unlink(levels_path);
        fatal_exit(1);
      }
      int result = copy_file(source, levels_path);
      if (result == 0) break;
      if (result == -3 || result == COPY_READ_ERROR) half_copied = true;
    }
    log_message("...copied.\n");
    note_file_written();
  } else {
    close(fd);
  }

  char path[PATH_SIZE];
  config_path(path, sizeof path);
  fd = open(path, O_RDONLY);
  if (fd < 0) {
    log_message("No %s, setting one up...\n", path);
    set_default_config();
    if (!write_config(path)) {
      log_message("Couldn't create %s\n", path);
      fatal_exit(1);
    }
  } else {
    close(fd);
  }
}
