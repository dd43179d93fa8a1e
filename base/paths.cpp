// SPDX-License-Identifier: GPL-2.0-or-later
// Where the game's files are: the user directory and the data search path.
#include "base/paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The installed data, searched after ./data. The build sets it
// (BURK_SYSTEM_DATA_DIR); tests put their own in its place through
// BURK_TEST_DATA_DIR (empty: none), so nothing they run finds an installed copy.
#ifndef BURK_SYSTEM_DATA_DIR
#define BURK_SYSTEM_DATA_DIR "/usr/local/share/games/burrowkin"
#endif
static const char* system_data_dir() {
  const char* test_dir = getenv("BURK_TEST_DATA_DIR");
  return test_dir ? test_dir : BURK_SYSTEM_DATA_DIR;
}
// Room for the subdirectory and any file name after it in a PATH_SIZE path.
static char user_base[PATH_SIZE / 2] = ".";
static const char* user_sub = "burk";

// --- Paths -------------------------------------------------------------------

static bool fits(int written, size_t out_size) { return written >= 0 && size_t(written) < out_size; }

int user_dir_path(char* out, size_t out_size) { return snprintf(out, out_size, "%s/%s", user_base, user_sub); }

int user_path(char* out, size_t out_size, const char* name) {
  return snprintf(out, out_size, "%s/%s/%s", user_base, user_sub, name);
}

bool build_path(char* out, size_t out_size, const char* name, int n) {
  if (out_size == 0 || n < 0) return false;
  out[0] = 0;
  if (n == 0) return fits(user_path(out, out_size, name), out_size);
  const char* const data_dirs[] = {"data", system_data_dir()};
  if (n > int(sizeof data_dirs / sizeof data_dirs[0])) return false;
  const char* dir = data_dirs[n - 1];
  int len = int(strlen(dir));
  if (len == 0) return false;
  const char* slash = dir[len - 1] == '/' ? "" : "/";
  bool ok = fits(snprintf(out, out_size, "%s%s%s", dir, slash, name), out_size);
  if (!ok) out[0] = 0;
  return ok;
}

bool set_user_base(const char* base) {
  if (strlen(base) >= sizeof user_base) return false;
  memcpy(user_base, base, strlen(base) + 1);
  return true;
}

void describe_search(const char* name, int first, char* out, size_t out_size) {
  if (out_size == 0) return;
  out[0] = 0;
  size_t used = 0;
  char path[PATH_SIZE];
  for (int n = first; build_path(path, sizeof path, name, n); n++) {
    int w = snprintf(out + used, out_size - used, "%s%s", n > first ? ", " : "", path);
    if (w < 0 || size_t(w) >= out_size - used) return;   // cut, still a string
    used += size_t(w);
  }
}


const char* name_fault_text(NameFault fault) {
  switch (fault) {
    case NameFault::NONE: return "is a plain file name";
    case NameFault::EMPTY: return "is empty";
    case NameFault::TOO_LONG: return "is too long";
    case NameFault::LEADING_DOT: return "begins with a dot";
    case NameFault::HAS_SLASH: return "has a '/' in it";
    case NameFault::CONTROL_CHARACTER: return "has a control character in it";
  }
  return "is not a plain file name";
}

NameFault plain_file_name_fault(const char* name, size_t max_length) {
  size_t n = strnlen(name, max_length + 1);
  if (n == 0) return NameFault::EMPTY;
  if (n > max_length) return NameFault::TOO_LONG;
  if (name[0] == '.') return NameFault::LEADING_DOT;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '/') return NameFault::HAS_SLASH;
    if (c < 0x20 || c == 0x7f) return NameFault::CONTROL_CHARACTER;
  }
  return NameFault::NONE;
}
