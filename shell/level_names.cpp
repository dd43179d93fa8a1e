// SPDX-License-Identifier: GPL-2.0-or-later
// Level names and hints from levelnames.txt.
#include "shell/level_names.h"

#include "play/field.h"
#include "base/safe_files.h"
#include "shell/user_files.h"
#include "shell/level_store.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WORDS_LINE_MAX = 512;   // LINE_MAX is a <limits.h> name on some systems

struct LevelWords {
  bool present;
  bool any_layout;
  uint32_t layout;
  char name[LEVEL_NAME_MAX + 1];
  char hint[LEVEL_HINT_MAX + 1];
};
std::array<LevelWords, LEVEL_COUNT + 1> words_by_level;

bool hex_digit(char c, uint32_t* v) {
  if (c >= '0' && c <= '9') *v = uint32_t(c - '0');
  else if (c >= 'a' && c <= 'f') *v = uint32_t(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') *v = uint32_t(c - 'A' + 10);
  else return false;
  return true;
}

// Copies at most max characters of [from, to) without blanks at either end.
void copy_trimmed(char* out, int max, const char* from, const char* to) {
  while (from < to && *from == ' ') ++from;
  while (to > from && (to[-1] == ' ' || to[-1] == '\t')) --to;
  int n = int(to - from);
  if (n > max) n = max;
  memcpy(out, from, size_t(n));
  out[n] = 0;
}

// The whole file into text; 0 bytes when there is none. -1 with *status
// set when it is there but no file we may read whole (a FIFO, a device, a
// read error, or larger than any names file we keep).
long load_file(const char* path, char* text, size_t size, FileStatus* status) {
  int fd = open_regular(path, status);
  if (fd < 0) return *status == FileStatus::MISSING ? 0 : -1;
  long got = read_all(fd, text, size);
  uint8_t more;
  if (got < 0 || (got == long(size) && read_all(fd, &more, 1) != 0)) {
    *status = FileStatus::IO_ERROR;
    got = -1;
  }
  close(fd);
  return got;
}

// Calls line(start, length, ended) for each line of text[0, n), the line
// feed not counted; every byte is read through its length, NULs included.
template <typename F>
void each_line(const char* text, size_t n, F line) {
  size_t at = 0;
  while (at < n) {
    const void* feed = memchr(text + at, '\n', n - at);
    size_t end = feed ? size_t(static_cast<const char*>(feed) - text) : n;
    line(text + at, end - at, feed != nullptr);
    at = feed ? end + 1 : n;
  }
}

// One line as the parser takes it: cut to WORDS_LINE_MAX, and none that
// holds a zero byte (no text file has one).
bool add_line(const char* from, size_t length) {
  if (length >= WORDS_LINE_MAX || memchr(from, 0, length)) return false;
  char line[WORDS_LINE_MAX];
  memcpy(line, from, length);
  line[length] = 0;
  return add_level_name_line(line);
}

// Every line the file may hold, plus one.
char file_text[(LEVEL_COUNT + 64) * WORDS_LINE_MAX];

// The files the names were last read from, as they were then, so that a
// change made meanwhile (the tool's import) is seen.
struct SeenFile {
  char path[PATH_SIZE];
  bool present;
  struct stat st;
};
SeenFile seen[2];
int seen_count;

bool same_file(const SeenFile& f) {
  struct stat now;
  const bool present = stat(f.path, &now) == 0;
  if (present != f.present) return false;
  return !present || (now.st_size == f.st.st_size && now.st_ino == f.st.st_ino &&
                      now.st_mtim.tv_sec == f.st.st_mtim.tv_sec && now.st_mtim.tv_nsec == f.st.st_mtim.tv_nsec);
}

int read_file(const char* path) {
  if (seen_count < 2) {
    SeenFile& f = seen[seen_count++];
    snprintf(f.path, sizeof f.path, "%s", path);
    f.present = stat(path, &f.st) == 0;
  }
  FileStatus status = FileStatus::OK;
  long n = load_file(path, file_text, sizeof file_text, &status);
  if (n < 0) {
    report_refused_file(path, status);
    return 0;
  }
  int count = 0;
  each_line(file_text, size_t(n), [&](const char* line, size_t length, bool) { count += add_line(line, length); });
  return count;
}

const LevelWords* words_for(int level, const uint8_t* packed) {
  if (level < 1 || level > LEVEL_COUNT) return nullptr;
  const LevelWords& w = words_by_level[size_t(level)];
  if (!w.present) return nullptr;
  if (!w.any_layout && (!packed || layout_fingerprint(packed) != w.layout)) return nullptr;
  return &w;
}

}  // namespace

uint32_t layout_fingerprint(const uint8_t* packed) {
  // The results are stored in names files, so a change to the constants or the order of the two
  // steps would orphan every line written with a fingerprint. The product wraps at 32 bits by
  // design.
  uint32_t h = 2166136261u;
  for (int i = 0; i < PACKED_LEVEL_SIZE; ++i) {
    h ^= packed[i];
    h *= 16777619u;
  }
  return h;
}

void clear_level_names() {
  for (LevelWords& w : words_by_level) w = LevelWords{};
  seen_count = 0;
}

void forget_level_name(int level) {
  if (level >= 1 && level <= LEVEL_COUNT) words_by_level[size_t(level)] = LevelWords{};
}

bool refresh_level_names() {
  if (seen_count == 0) return false;
  for (int i = 0; i < seen_count; ++i)
    if (!same_file(seen[i])) {
      read_level_names();
      return true;
    }
  return false;
}

bool add_level_name_line(const char* line) {
  if (!line) return false;
  const char* p = line;
  int level = 0, digits = 0;
  while (*p >= '0' && *p <= '9' && digits < 3) {
    level = 10 * level + (*p++ - '0');
    ++digits;
  }
  if (digits == 0 || *p != ' ' || level < 1 || level > LEVEL_COUNT) return false;
  ++p;
  LevelWords w{};
  if (p[0] == '-' && p[1] == ' ') {
    w.any_layout = true;
    p += 2;
  } else {
    for (int k = 0; k < 8; ++k) {
      uint32_t v;
      if (!hex_digit(p[k], &v)) return false;
      w.layout = (w.layout << 4) | v;
    }
    if (p[8] != ' ') return false;
    p += 9;
  }
  const char* end = p + strcspn(p, "\r\n");
  const char* colon = static_cast<const char*>(memchr(p, ':', size_t(end - p)));
  copy_trimmed(w.name, LEVEL_NAME_MAX, p, colon ? colon : end);
  if (colon) copy_trimmed(w.hint, LEVEL_HINT_MAX, colon + 1, end);
  if (!w.name[0]) return false;
  w.present = true;
  words_by_level[size_t(level)] = w;
  return true;
}

static char names_source[PATH_SIZE];   // empty: the game's and the player's files

void set_level_names_source(const char* store_path) {
  snprintf(names_source, sizeof names_source, "%s", store_path ? store_path : "");
}

int read_level_names() {
  if (!names_source[0]) return read_level_names_beside(nullptr);
  clear_level_names();
  char path[PATH_SIZE];
  if (names_path_beside(names_source, path, sizeof path)) read_file(path);
  int count = 0;
  for (const LevelWords& w : words_by_level) count += w.present ? 1 : 0;
  return count;
}

bool names_path_beside(const char* store_path, char* out, size_t out_size) {
  const char* slash = strrchr(store_path, '/');
  int dir = slash ? int(slash - store_path + 1) : 0;
  int n = snprintf(out, out_size, "%.*s%s", dir, store_path, LEVEL_NAMES_FILE);
  return n >= 0 && size_t(n) < out_size;
}

int read_level_names_beside(const char* store_path) {
  clear_level_names();
  char path[PATH_SIZE];
  // The game's own list from the first data directory that has one, then
  // the player's own over it.
  for (int n = 1; build_path(path, sizeof path, LEVEL_NAMES_FILE, n); ++n) {
    if (access(path, F_OK) != 0) continue;
    read_file(path);
    break;
  }
  if (store_path ? names_path_beside(store_path, path, sizeof path) : build_path(path, sizeof path, LEVEL_NAMES_FILE, 0))
    read_file(path);
  int count = 0;
  for (const LevelWords& w : words_by_level) count += w.present ? 1 : 0;
  return count;
}

const char* level_name(int level, const uint8_t* packed) {
  const LevelWords* w = words_for(level, packed);
  return w ? w->name : nullptr;
}

const char* level_hint(int level, const uint8_t* packed) {
  const LevelWords* w = words_for(level, packed);
  return w && w->hint[0] ? w->hint : nullptr;
}

int level_text_words(const char* text, char* out, size_t out_size, const char** why) {
  if (out_size) out[0] = 0;
  if (!text || text[0] != ';' || text[1] != ' ') return 0;
  const char* from = text + 2;
  const char* end = from + strcspn(from, "\r\n");
  const char* colon = static_cast<const char*>(memchr(from, ':', size_t(end - from)));
  if (!colon) return 0;   // a plain comment
  const char* name = from;
  while (name < colon && (*name == ' ' || *name == '\t')) ++name;
  // Blanks alone would be written and never read back as a name.
  if (name == colon || colon - from > LEVEL_NAME_MAX) {
    if (why) *why = "a level name has 1 to 31 characters before its ':', not only blanks";
    return -1;
  }
  const char* hint = colon + 1;
  while (hint < end && *hint == ' ') ++hint;
  if (end - hint > LEVEL_HINT_MAX) {
    if (why) *why = "a level hint has at most 239 characters";
    return -1;
  }
  if (size_t(end - from) + 1 > out_size) {
    if (why) *why = "the words do not fit";
    return -1;
  }
  memcpy(out, from, size_t(end - from));
  out[end - from] = 0;
  return 1;
}

bool write_level_name(const char* path, int level, const uint8_t* packed, const char* words) {
  if (level < 1 || level > LEVEL_COUNT || !words || strchr(words, '\n')) return false;
  static char text[sizeof file_text + WORDS_LINE_MAX];
  FileStatus status = FileStatus::OK;
  long n = load_file(path, file_text, sizeof file_text, &status);
  if (n < 0) return false;   // rather than lose lines we could not keep
  size_t used = 0;
  each_line(file_text, size_t(n), [&](const char* line, size_t length, bool) {
    int number = 0;
    size_t digits = 0;
    while (digits < 3 && digits < length && line[digits] >= '0' && line[digits] <= '9')
      number = 10 * number + (line[digits++] - '0');
    if (digits > 0 && digits < length && line[digits] == ' ' && number == level) return;   // the old words go
    // Kept byte for byte, each ended by a line feed.
    memcpy(text + used, line, length);
    used += length;
    text[used++] = '\n';
  });
  if (words[0]) {   // no words: the level's line only goes
    int w = snprintf(text + used, sizeof text - used, "%03d %08x %s\n", level, unsigned(layout_fingerprint(packed)),
                     words);
    if (w < 0 || size_t(w) >= sizeof text - used) return false;
    used += size_t(w);
  }
  return replace_file(path, text, used);
}
