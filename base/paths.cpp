// SPDX-License-Identifier: GPL-2.0-or-later
// Where the game's files are: the user directory and the data search path.
#include "base/paths.h"

#include <cstdio>
#include <cstring>

static const char* data_path = "data:/usr/local/games/burrowkin";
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

